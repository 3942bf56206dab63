#pragma once

// Writing the file rows of an option onto this workstation: the row's target directory with the
// first "<prg>" standing for the installer's folder, the body read from the catalogue only when the
// local copy is missing or older, the file replaced as a whole and dated with the catalogue date.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <stdexcept>

class Dataset;
class DbConnection;

// A file row that cannot be installed; the text names the path (or the name) and the cause.
class InstallError : public std::runtime_error {
public:
    explicit InstallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

enum class FileRowResult {
    DirectoryMade, // a directory row: the directory exists now
    UpToDate,      // the local copy is as new as the catalogue's or newer: nothing read
    Written,       // the body is to be written and dated (by the batch's next commit)
};

// A name from the catalogue that would leave its target directory ("..", ".", a separator).
bool IsUnsafeFileName(const QString& naz);

// File rows written together: the bodies of a batch are read in one read-only snapshot, the small
// ones by one statement, into staged files beside their targets (see FileBatch), which are put in
// place together when all are complete and on the disk. So a target is only ever replaced by a
// complete, flushed, dated file, and a failure or a kill leaves older files as they were. A row
// that fails leaves the rows before it installed.
class FileRowBatch {
public:
    // commit() runs on its own after this many rows to write.
    static constexpr int MaxFiles = 128;
    // Bodies up to this size come with the batch's statement; longer ones are read in slices.
    static constexpr qint64 InlineBytes = 1024 * 1024;

    // programFile: the option's main file (plkexe), made executable when it is written anew.
    FileRowBatch(DbConnection& connection, const QString& progDir, const QString& programFile = {});
    FileRowBatch(const FileRowBatch&) = delete;
    FileRowBatch& operator=(const FileRowBatch&) = delete;

    // The file row id (kattar kat, naz naz, catalogue date data) under progDir. A blank naz makes
    // the directory with its missing parents at once. An existing file is replaced only when its
    // date text sorts before the catalogue's (dates to the whole second); a link there is replaced
    // itself, never followed. Throws InstallError for
    // an unsafe name or a directory that cannot be made, FileError when a file cannot be read,
    // staged or placed, EDatabaseError when a body cannot be read; the rows before it are
    // installed first, the row's target stays as it was.
    FileRowResult add(qint64 id, const QString& kat, const QString& naz, const QDateTime& data);

    // Reads and places the files of the rows added since the last commit. On a failure the files
    // of the rows before the failing one are placed, the others not.
    void commit();

    // Called while bodies arrive, so that the caller can keep its window alive.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

private:
    struct Pending {
        qint64 id;
        QString path;
        QDateTime data;
    };
    FileRowResult stage(qint64 id, const QString& kat, const QString& naz, const QDateTime& data);
    void pump() const;

    DbConnection& m_connection;
    QString m_progDir;
    QString m_programFile;
    QList<Pending> m_pending;
    QSet<QString> m_targets;
    std::function<void()> m_pump;
};

// One file row through a batch of its own, committed before it returns (see FileRowBatch::add).
FileRowResult InstallFileRow(DbConnection& connection, qint64 id, const QString& kat, const QString& naz,
                             const QDateTime& data, const QString& progDir, const QString& programFile = {});

// The program-files step: every row of files (id, kattar, naz, data), first to last, through one
// batch. rowStarted(kattar, naz) is called before each row, pump while bodies arrive; a failure
// ends the walk (see FileRowBatch::add()).
void InstallFileRows(Dataset& files, const QString& progDir, const QString& programFile,
                     const std::function<void(const QString& kattar, const QString& naz)>& rowStarted,
                     const std::function<void()>& pump);
