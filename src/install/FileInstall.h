#pragma once

// Writing the file rows of an option onto this workstation: the row's target directory with the
// first "<prg>" standing for the installer's folder, the body read from the catalogue only when the
// local copy is missing or older, the file replaced as a whole and dated with the catalogue date.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

class DbConnection;
class StagedFile;

// A file row that cannot be installed; the text names the path (or the name) and the cause.
class InstallError : public std::runtime_error {
public:
    explicit InstallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class FileRowResult {
    DirectoryMade, // a directory row: the directory exists now
    UpToDate,      // the local copy is as new as the catalogue's or newer: nothing read
    Written,       // the body was written and dated (placed by the batch's next commit)
};

// A name from the catalogue that would leave its target directory ("..", ".", a separator).
bool IsUnsafeFileName(const QString& naz);

// File rows written together, so that the disk is waited for once per batch, not once per file.
// A body goes into a temporary file beside its target (its write-back started at once) and is
// dated there; commit() waits until the data of every staged file is on the disk, renames each
// over its target and syncs each folder once. So a target is only ever replaced by a complete,
// flushed, dated file, and a failure or a kill leaves older files as they were. Staged files not
// committed are removed.
class FileRowBatch {
public:
    // add() commits on its own after this many staged files or bytes, so that a large option
    // keeps neither thousands of files open nor gigabytes unflushed.
    static constexpr int MaxFiles = 128;
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    FileRowBatch(DbConnection& connection, const QString& progDir);
    ~FileRowBatch();
    FileRowBatch(const FileRowBatch&) = delete;
    FileRowBatch& operator=(const FileRowBatch&) = delete;

    // The file row id (kattar kat, naz naz, catalogue date data) under progDir. A blank naz makes
    // the directory with its missing parents at once. An existing file is replaced only when its
    // date text sorts before the catalogue's (dates to the whole second). Throws InstallError for
    // an unsafe name or a directory or temporary file that cannot be made, FileError when the
    // local file's date cannot be read and EDatabaseError when the body cannot be read or written;
    // the files staged before the row are committed first, the row's target stays as it was.
    FileRowResult add(qint64 id, const QString& kat, const QString& naz, const QDateTime& data);

    // Puts every staged file in place. Throws InstallError when one cannot be flushed or renamed;
    // the files renamed before it stay, the others are removed.
    void commit();

private:
    FileRowResult stage(qint64 id, const QString& kat, const QString& naz, const QDateTime& data);

    DbConnection& m_connection;
    QString m_progDir;
    std::vector<std::unique_ptr<StagedFile>> m_staged;
    QSet<QString> m_targets;
    qint64 m_bytes = 0;
};

// One file row through a batch of its own, committed before it returns (see FileRowBatch::add).
FileRowResult InstallFileRow(DbConnection& connection, qint64 id, const QString& kat, const QString& naz,
                             const QDateTime& data, const QString& progDir);
