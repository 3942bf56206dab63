/*
 * Installs catalogue file rows onto the disk in batches. add() checks a row: a directory row is
 * made at once, an unsafe name throws, a file whose local copy is as new is skipped, and the rest
 * are queued. commit() stages each queued file, reads the bodies in one snapshot transaction,
 * small ones through one call and longer ones singly, then places all files together.
 * InstallFileRow and InstallFileRows each drive one batch and end with commit().
 */
#include "FileInstall.h"

#include "BodyStream.h"
#include "BusyCursor.h"
#include "CatalogueOps.h"
#include "Dataset.h"
#include "DateTimeText.h"
#include "DbError.h"
#include "FileBatch.h"
#include "FileCalls.h"
#include "FileDates.h"
#include "FileError.h"
#include "QueryHelpers.h"
#include "Transaction.h"

#include <QDir>
#include <QHash>

#include <exception>
#include <utility>
#include <vector>

namespace {

// A catalogue date as files carry it: to the whole second.
QDateTime WholeSecond(const QDateTime& dt) { return QDateTime::fromSecsSinceEpoch(dt.toSecsSinceEpoch()); }

}

// Only the dot names are compared after trimming, so " .. " is refused too; separators are sought
// anywhere in the name, while "a..b" passes.
bool IsUnsafeFileName(const QString& naz)
{
    const QString name = naz.trimmed();
    return name == QLatin1String(".") || name == QLatin1String("..") || naz.contains(QLatin1Char('/'))
           || naz.contains(QLatin1Char('\\'));
}

FileRowBatch::FileRowBatch(DbConnection& connection, const QString& progDir, const QString& programFile)
    : m_connection(connection), m_progDir(progDir), m_programFile(programFile.trimmed())
{
}

void FileRowBatch::pump() const
{
    if (m_pump)
        m_pump();
}

FileRowResult FileRowBatch::add(qint64 id, const QString& kat, const QString& naz, const QDateTime& data)
{
    try {
        return stage(id, kat, naz, data);
    } catch (...) {
        // The rows before stay installed. The row's own error is the one reported: files that
        // cannot be placed now stay as they were.
        try {
            commit();
        } catch (const std::exception&) {
        }
        throw;
    }
}

FileRowResult FileRowBatch::stage(qint64 id, const QString& kat, const QString& naz, const QDateTime& data)
{
    const QString target = TargetDirectory(kat, m_progDir);
    if (IsDirectoryRow(naz)) {
        // mkpath also succeeds when the directory already exists, so a repeated directory row does
        // not fail.
        if (!QDir().mkpath(target))
            throw InstallError(QStringLiteral("Nie można utworzyć katalogu ") + target);
        return FileRowResult::DirectoryMade;
    }
    if (IsUnsafeFileName(naz))
        throw InstallError(QStringLiteral("Odrzucono nazwę pliku \"") + naz + QStringLiteral("\" (katalog ") + kat
                           + QStringLiteral("): nazwa pliku nie może zawierać katalogu ani \"..\""));

    const QString path = target + naz;
    if (m_targets.contains(path))
        commit(); // a second row for the same file is judged against what the first one wrote
    // Fractions are dropped: a catalogue date of 12:00:00.700 becomes 12:00:00, so a local file
    // dated 12:00:00 counts as up to date below.
    const QDateTime date = WholeSecond(data);
    // The entry itself is judged, never what a link there points to: a link is replaced.
    if (FileCalls::Lstat(path).isFile && !(FileDateText(path) < DateTimeText(date)))
        return FileRowResult::UpToDate;
    m_pending.append({id, path, date});
    m_targets.insert(path);
    if (m_pending.size() >= MaxFiles)
        commit();
    return FileRowResult::Written;
}

void FileRowBatch::commit()
{
    // Queue and target set are emptied first, so a commit that throws leaves nothing for a later
    // commit to place again.
    const QList<Pending> pending = std::exchange(m_pending, {});
    m_targets.clear();
    if (pending.isEmpty())
        return;

    FileBatch files;
    std::vector<StagedFile*> staged;
    QHash<qint64, qsizetype> rowOfId;
    // A file that cannot be staged fails its row: the rows before it are still read and placed.
    std::exception_ptr stageFailure;
    // Staging stops at the first failure: later rows are never staged, and that failure is
    // rethrown only once the earlier rows are placed.
    for (qsizetype i = 0; i < pending.size() && !stageFailure; ++i) {
        const Pending& p = pending.at(i);
        try {
            StagedFile& file = files.stage(p.path);
            file.setModified(p.data);
            file.setProgram(!m_programFile.isEmpty() && QDir(p.path).dirName() == m_programFile);
            staged.push_back(&file);
            // Because staging stops at the first failure, index i is the same in pending, staged
            // and complete; rowOfId leads from a body's id back to it.
            rowOfId.insert(p.id, i);
        } catch (...) {
            stageFailure = std::current_exception();
        }
    }

    std::vector<bool> complete(staged.size(), false);
    const auto finished = [&](qsizetype row) {
        staged[size_t(row)]->written();
        complete[size_t(row)] = true;
        pump();
    };
    try {
        BusyCursor busy;
        // One state of the catalogue for every body of the batch: another session replacing a
        // body meanwhile gives the old or the new one whole.
        Transaction snapshot(m_connection, Transaction::Snapshot);
        const QList<qint64> ids = rowOfId.keys();
        // Bodies up to InlineBytes reach the callback here; the ids returned are read one by one
        // in the loop below.
        const QList<qint64> longer = fetchSmallBodies(m_connection, ids, InlineBytes,
                                                      [&](qint64 id, const char* data, qint64 size) {
            const qsizetype row = rowOfId.value(id, -1);
            if (row < 0 || complete[size_t(row)])
                return;
            QIODevice& out = staged[size_t(row)]->device();
            if (out.write(data, size) != size)
                throw FileError(pending.at(row).path, out.errorString());
            finished(row);
        });
        for (qsizetype i = 0; i < qsizetype(staged.size()); ++i) {
            if (complete[size_t(i)])
                continue;
            const Pending& p = pending.at(i);
            // A row neither delivered inline nor returned as longer is reported as not found, and
            // the whole commit fails.
            if (!longer.contains(p.id))
                throw EDatabaseError(QStringLiteral("EDatabaseError"),
                                     QStringLiteral("Row id=%1 not found in %2").arg(p.id).arg(BodyColumn().table));
            fetchBodyInto(m_connection, p.id, staged[size_t(i)]->device(), p.path, {}, [this](qint64, qint64) { pump(); });
            finished(i);
        }
        snapshot.commit();
    } catch (...) {
        // Only the unbroken run of complete rows from the start is placed: complete = {true, true,
        // false, true} places two files, and the fourth stays unplaced.
        qsizetype ready = 0;
        while (ready < qsizetype(staged.size()) && complete[size_t(ready)])
            ++ready;
        try {
            files.commitFirst(ready);
        } catch (const std::exception&) {
        }
        throw;
    }
    files.commit();
    if (stageFailure)
        std::rethrow_exception(stageFailure);
}

FileRowResult InstallFileRow(DbConnection& connection, qint64 id, const QString& kat, const QString& naz,
                             const QDateTime& data, const QString& progDir, const QString& programFile)
{
    FileRowBatch batch(connection, progDir, programFile);
    // add() may already have committed; this commit places a row that add() left queued.
    const FileRowResult result = batch.add(id, kat, naz, data);
    batch.commit();
    return result;
}

void InstallFileRows(Dataset& files, const QString& progDir, const QString& programFile,
                     const std::function<void(const QString& kattar, const QString& naz)>& rowStarted,
                     const std::function<void()>& pump)
{
    FileRowBatch batch(*files.connection(), progDir, programFile);
    batch.setPump(pump);
    // Rows are taken from the dataset's first to its last, with rowStarted called before add() so
    // the caller can show a row that then fails.
    for (files.first(); !files.eof(); files.next()) {
        const QString kattar = FieldStr(files, QStringLiteral("kattar"));
        const QString naz = FieldStr(files, QStringLiteral("naz"));
        rowStarted(kattar, naz);
        batch.add(files.fieldByName(QStringLiteral("id")).asLargeInt(), kattar, naz,
                  FieldDate(files, QStringLiteral("data")));
    }
    batch.commit();
}
