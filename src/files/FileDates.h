#pragma once

// Sizes and last-write times of files on this workstation, to the whole second (local time). A
// symbolic link is described itself: its target is never read or changed.

#include <QDateTime>
#include <QString>

// Size and last-write time of file; a missing file gives 0 and 1900-01-01 00:00. false when the
// date cannot be represented.
bool GetFileSizeDate(const QString& file, qint64& size, QDateTime& date);
// Size of a file that can be opened for reading; -1 otherwise.
qint64 FileSizeOpen(const QString& file);
// Size of file; -1 when there is none.
qint64 FileSize64(const QString& file);
// The program's date-time text of file's last write. Throws FileError when there is no such entry.
QString FileDateText(const QString& file);
// Sets the last-write time of an existing regular file (not through a link); false otherwise.
bool SetFileDate(const QString& file, const QDateTime& date);
