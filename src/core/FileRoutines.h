#pragma once

#include <QDateTime>
#include <QString>
#include <stdexcept>

// Raised by FileDateText for a file it cannot open; carries the path and the cause.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Paths: the native separator stands for the design's backslash.
QString WithBackslash(const QString& path);
QString NoBackslash(const QString& path);
// A directory text from the catalogue (may hold backslashes written by other workstations) as a local path.
QString LocalPath(const QString& text);

bool GetFileSizeDate(const QString& file, qint64& size, QDateTime& date);
qint64 FileSizeOpen(const QString& file);
qint64 FileSize64(const QString& file);
QString FileDateText(const QString& file); // throws FileError
bool SetFileDate(const QString& file, const QDateTime& date);
QString BackupRename(const QString& file, bool report);
QString LastNumberedCopy(const QString& file, bool report);
void CreateShortcut(const QString& linkFile, const QString& target, const QString& arguments, const QString& workDir);
