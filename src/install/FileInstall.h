#pragma once

// Writing one file row of an option onto this workstation: the row's target directory with the
// first "<prg>" standing for the installer's folder, the body read from the catalogue only when the
// local copy is missing or older, the file replaced as a whole and dated with the catalogue date.

#include <QDateTime>
#include <QString>
#include <stdexcept>

class DbConnection;

// A file row that cannot be installed; the text names the path (or the name) and the cause.
class InstallError : public std::runtime_error {
public:
    explicit InstallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class FileRowResult {
    DirectoryMade, // a directory row: the directory exists now
    UpToDate,      // the local copy is as new as the catalogue's or newer: nothing read
    Written,       // the body was written and dated
};

// A name from the catalogue that would leave its target directory ("..", ".", a separator).
bool IsUnsafeFileName(const QString& naz);

// Installs the file row id (kattar kat, naz, catalogue date data) under progDir. A blank naz makes
// the directory with its missing parents. An existing file is replaced only when its date text
// sorts before the catalogue's (dates to the whole second). Throws InstallError for an unsafe name
// or a directory that cannot be made, FileError when the local file's date cannot be read and
// EDatabaseError when the body cannot be read or written; an older file stays as it was then.
FileRowResult InstallFileRow(DbConnection& connection, qint64 id, const QString& kat, const QString& naz,
                             const QDateTime& data, const QString& progDir);
