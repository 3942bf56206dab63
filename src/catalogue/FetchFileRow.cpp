/*
 * Streams one row's body into a file staged in a FileBatch. The batch is committed only when the
 * length is acceptable and any existing target has first received a numbered backup name.
 */
#include "FetchFileRow.h"

#include "BusyCursor.h"
#include "FileBatch.h"
#include "FileCalls.h"
#include "FileError.h"
#include "NumberedCopies.h"

#include <QDir>

FetchedFile FetchFileRow(DbConnection& connection, qint64 id, const QString& target, const QDateTime& date,
                         bool program, const BodyProgress& progress, qint64 expectedBytes)
{
    BusyCursor busy;
    FileBatch batch;
    StagedFile& out = batch.stage(target);
    out.setModified(date);
    out.setProgram(program);
    FetchedFile fetched;
    fetched.bytes = fetchBodyInto(connection, id, out.device(), target, {}, progress);
    // An empty body, or a length that differs from a non-negative expectedBytes, returns with
    // placed false before written() or commit().
    if (fetched.bytes == 0 || (expectedBytes >= 0 && fetched.bytes != expectedBytes))
        return fetched;
    out.written();
    if (FileCalls::Lstat(target).exists) {
        QString cause;
        // The old file gets its backup name before the batch commits. When none can be made, the
        // throw comes before commit().
        fetched.backup = BackupLink(target, cause);
        if (fetched.backup.isEmpty())
            throw FileError(QDir::toNativeSeparators(target), cause);
    }
    batch.commit();
    fetched.placed = true;
    return fetched;
}
