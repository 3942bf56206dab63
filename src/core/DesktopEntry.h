#pragma once

#include <QString>

// Writes a freedesktop launcher (Type=Application) that starts target with the argument tail in
// workDir, and makes it executable. The name shown is the link file's name without ".desktop".
bool WriteDesktopEntry(const QString& linkFile, const QString& target, const QString& arguments,
                       const QString& workDir);
