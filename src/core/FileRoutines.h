#pragma once

#include <QString>

// Paths: the native separator stands for the design's backslash.
QString WithBackslash(const QString& path);
QString NoBackslash(const QString& path);
// A directory text from the catalogue (may hold backslashes written by other workstations) as a local path.
QString LocalPath(const QString& text);

void CreateShortcut(const QString& linkFile, const QString& target, const QString& arguments, const QString& workDir);
