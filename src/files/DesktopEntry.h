#pragma once

#include <QString>

// Writes a freedesktop launcher (Type=Application) that starts target with the arguments of the
// command tail (split as SplitCommandTail does) in workDir, and makes it executable. The name shown
// is the link file's name without ".desktop". Values are escaped so that a launcher reads them back
// exactly: Exec quotes every argument that holds a reserved character and doubles "%" (a target
// that holds "%" is started through /usr/bin/env); every string value keeps backslashes, line
// breaks, tabs and blanks at its ends.
bool WriteDesktopEntry(const QString& linkFile, const QString& target, const QString& arguments,
                       const QString& workDir);
