#pragma once

#include <QString>

// fsync of a folder, so that a rename into it survives a crash. Empty when done, else the cause.
QString SyncFolder(const QString& folder);

// SyncFolder of the folder that holds path.
QString SyncParentFolder(const QString& path);
