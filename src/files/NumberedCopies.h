#pragma once

#include <QString>

// Renames file to the first free "<name without extension>.001" ... ".999" beside it and returns
// that name; empty when file is missing (reported with report), the rename fails or every number
// is taken.
QString BackupRename(const QString& file, bool report);
// Gives file a second name, the first free "<name without extension>.001" ... ".999" beside it
// (a copy with its date where the file system has no hard links), and returns that name: the file
// itself stays, so that it can be replaced whole afterwards. Empty with cause set when every
// number is taken or neither link nor copy can be made.
QString BackupLink(const QString& file, QString& cause);
// The numbered copy of file with the highest number ("prog.007" for "prog.exe"); the folder alone
// when there is none, empty when file is missing (reported with report).
QString LastNumberedCopy(const QString& file, bool report);
