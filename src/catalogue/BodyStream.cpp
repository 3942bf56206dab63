/*
 * Streams one row's binary column to a device or file in substr slices inside one snapshot
 * transaction, and stores it from a file in one UPDATE. BodySlice runs a single slice statement
 * and reads its one row, straight from libpq's result on a PgConnection or from the decoded row
 * elsewhere. fetchBodyInto drives it: first the length with the first slice, then each remaining
 * slice, checking every slice's size against that length. fetchSmallBodies is a PostgreSQL-only
 * batch that delivers short bodies inline and returns the ids of the long ones.
 */
#include "BodyStream.h"

#include "DbError.h"
#include "FileBatch.h"
#include "FileError.h"
#include "PgConnection.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <limits>

namespace {

QString rowNotFound(const BodyColumn& where, qint64 id)
{
    return QStringLiteral("Row %1=%2 not found in %3").arg(where.keyField).arg(id).arg(where.table);
}

QString keyColumn(const BodyColumn& where)
{
    return DbConnection::quoteIdentifier(where.keyField);
}

QString bodyColumn(const BodyColumn& where)
{
    return DbConnection::quoteIdentifier(where.column);
}

// Loops because a device may accept fewer bytes than asked; a zero or negative count is a failure
// and becomes a FileError carrying the device's message.
void writeAll(QIODevice& out, const char* data, qint64 size, const QString& path)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = out.write(data + done, size - done);
        if (n <= 0)
            throw FileError(QDir::toNativeSeparators(path), out.errorString());
        done += n;
    }
}


// The one row of a body statement, its values read where they lie: libpq's binary result on
// PostgreSQL (no copy of ours), the decoded row elsewhere.
class BodySlice {
public:
    BodySlice(DbConnection& connection, const QString& sql, const QVariantList& params, const BodyColumn& where,
              qint64 id)
        : m_where(where), m_id(id)
    {
        if (auto* pg = dynamic_cast<PgConnection*>(&connection)) {
            // The result is kept in m_pg because writeTo hands libpq's own bytes to the device, so
            // the slice must outlive that write; integer() reads these values as big-endian
            // binary.
            m_pg = pg->exec(sql, params, 1);
            if (PQntuples(m_pg.get()) < 1)
                throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
        } else {
            const QueryResult r = connection.query(sql, params);
            if (r.rows.isEmpty())
                throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
            m_row = r.rows.first();
        }
    }

    // An integer column; NULL -> 0.
    qint64 integer(int column) const
    {
        if (!m_pg)
            return m_row.value(column).toLongLong();
        if (PQgetisnull(m_pg.get(), 0, column))
            return 0;
        const char* v = PQgetvalue(m_pg.get(), 0, column);
        // length() yields a 4-byte integer and a bigint key yields 8 bytes; any other width is
        // read as 4 bytes.
        return PQgetlength(m_pg.get(), 0, column) == 8 ? qFromBigEndian<qint64>(v) : qFromBigEndian<qint32>(v);
    }

    // Writes the bytes of column to out; they must be expected bytes long (NULL: 0), else the body
    // changed between two statements.
    void writeTo(QIODevice& out, const QString& path, int column, qint64 expected) const
    {
        QByteArray value; // off PostgreSQL: the decoded value (shared, not copied)
        const char* data = nullptr;
        qint64 size = 0;
        if (m_pg) {
            data = PQgetvalue(m_pg.get(), 0, column);
            // libpq gives an empty string for NULL, so the size is forced to 0 to match
            // integer()'s NULL -> 0 length.
            size = PQgetisnull(m_pg.get(), 0, column) ? 0 : PQgetlength(m_pg.get(), 0, column);
        } else {
            value = m_row.value(column).toByteArray();
            data = value.constData();
            size = value.size();
        }
        // Ties each slice to the length read by the first statement; a body that shrank would
        // deliver fewer bytes than asked.
        if (size != expected)
            throw EDatabaseError(QStringLiteral("EDatabaseError"),
                                 QStringLiteral("The body of row %1=%2 in %3 changed while it was read")
                                     .arg(m_where.keyField).arg(m_id).arg(m_where.table));
        writeAll(out, data, size, path);
    }

private:
    // Held by reference: the BodyColumn must outlive the slice, as the caller's parameter does
    // here.
    const BodyColumn& m_where;
    qint64 m_id;
    PgResultPtr m_pg;
    Row m_row;
};

} // namespace


qint64 fetchBodyInto(DbConnection& connection, qint64 id, QIODevice& out, const QString& path,
                     const BodyColumn& where, const BodyProgress& progress, qint64 sliceBytes)
{
    // All slice statements run in this one snapshot, so every substr reads the same value; it is
    // committed only after the last slice.
    Transaction snapshot(connection, Transaction::Snapshot);
    // A zero or negative slice size falls back to DefaultBodySlice (4 MiB).
    if (sliceBytes <= 0)
        sliceBytes = DefaultBodySlice;
    const QString body = bodyColumn(where);
    const QString row = QStringLiteral(" FROM %1 WHERE %2=$1").arg(where.table, keyColumn(where));
    qint64 total = 0;
    qint64 done = 0;
    const auto wrote = [&](qint64 n) {
        done += n;
        if (progress)
            progress(done, total);
    };
    {
        // The length comes with the first slice: a body of one slice takes one statement. The
        // slice is let go before the next one comes.
        const BodySlice first(connection, QStringLiteral("SELECT length(%1), substr(%1, 1, $2)").arg(body) + row,
                              {QVariant(id), QVariant(sliceBytes)}, where, id);
        // A NULL or empty body gives total 0: nothing is written and the loop below does not run.
        total = first.integer(0); // NULL -> 0
        if (total > 0) {
            first.writeTo(out, path, 1, std::min(sliceBytes, total));
            wrote(std::min(sliceBytes, total));
        }
    }
    const QString sliceSql = QStringLiteral("SELECT substr(%1, $2, $3)").arg(body) + row;
    // E.g. with 4 MiB slices and a 10 MiB body, after the first slice this asks substr(body,
    // 4194305, 4194304) and then substr(body, 8388609, 2097152).
    while (done < total) {
        const qint64 n = std::min(sliceBytes, total - done);
        // substr counts from 1, hence done + 1 as the start.
        const BodySlice next(connection, sliceSql, {QVariant(id), QVariant(done + 1), QVariant(n)}, where, id);
        next.writeTo(out, path, 0, n);
        wrote(n);
    }
    snapshot.commit();
    // With no slice written, progress was never called; this reports the empty body once.
    if (progress && total == 0)
        progress(0, 0);
    return total;
}

qint64 fetchBodyToFile(DbConnection& connection, qint64 id, const QString& path, const BodyColumn& where,
                       const BodyProgress& progress, qint64 sliceBytes)
{
    FileBatch batch;
    StagedFile& out = batch.stage(path);
    const qint64 total = fetchBodyInto(connection, id, out.device(), path, where, progress, sliceBytes);
    // Marks the staged file as fully written before the batch commits it.
    out.written();
    batch.commit();
    return total;
}

QList<qint64> fetchSmallBodies(DbConnection& connection, const QList<qint64>& ids, qint64 inlineBytes,
                               const BodyArrived& arrived, const BodyColumn& where)
{
    auto* pg = dynamic_cast<PgConnection*>(&connection);
    if (!pg)
        return ids;
    // The ids travel as one PostgreSQL array literal, e.g. {3,17,42}, bound to $1 and matched by =
    // ANY($1).
    QStringList idTexts;
    idTexts.reserve(ids.size());
    for (const qint64 id : ids)
        idTexts << QString::number(id);
    const QString body = bodyColumn(where);
    // The CASE yields NULL for a body longer than $2, so long bodies cost only their key and
    // length in the result.
    const QString sql = QStringLiteral("SELECT %1, length(%2), CASE WHEN length(%2) <= $2 THEN %2 END FROM %3 "
                                       "WHERE %1 = ANY($1)")
                            .arg(keyColumn(where), body, where.table);
    QList<qint64> longer;
    // The callback always reads row 0: each call gets a result holding a single row.
    pg->execRows(sql, {QVariant(u'{' + idTexts.join(u',') + u'}'), QVariant(inlineBytes)}, [&](const PGresult* r) {
        const auto integer = [r](int column) -> qint64 {
            if (PQgetisnull(r, 0, column))
                return 0;
            const char* v = PQgetvalue(r, 0, column);
            return PQgetlength(r, 0, column) == 8 ? qFromBigEndian<qint64>(v) : qFromBigEndian<qint32>(v);
        };
        const qint64 id = integer(0);
        const qint64 length = integer(1);
        // Uses the same inlineBytes as the CASE, so every body passed to arrived was sent whole; a
        // NULL body arrives with size 0.
        if (length > inlineBytes)
            longer << id;
        else
            arrived(id, PQgetvalue(r, 0, 2), PQgetisnull(r, 0, 2) ? 0 : PQgetlength(r, 0, 2));
    });
    return longer;
}

QByteArray readBody(DbConnection& connection, qint64 id, const BodyColumn& where)
{
    const QueryResult r = connection.query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3=$1").arg(bodyColumn(where), where.table, keyColumn(where)),
        {QVariant(id)});
    if (r.rows.isEmpty())
        throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
    return r.rows.first().value(0).toByteArray();
}

void writeBody(DbConnection& connection, qint64 id, const QByteArray& bytes, const BodyColumn& where)
{
    const QByteArray value = bytes.isNull() ? QByteArray("") : bytes; // empty, not NULL
    const qint64 n = connection.execute(
        QStringLiteral("UPDATE %1 SET %2=$2 WHERE %3=$1").arg(where.table, bodyColumn(where), keyColumn(where)),
        {QVariant(id), QVariant(value)});
    // No affected row means no row has that key.
    if (n == 0)
        throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
}

qint64 storeBodyFromFile(DbConnection& connection, qint64 id, const QString& path, const BodyColumn& where)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QDir::toNativeSeparators(path), file.errorString());
    const qint64 size = file.size();
    // Files over INT_MAX bytes are refused before any mapping or reading.
    if (size > qint64(std::numeric_limits<int>::max()))
        throw FileError(QDir::toNativeSeparators(path),
                        QStringLiteral("%1 bajtów to więcej, niż pomieści plik w katalogu").arg(size));
    QByteArray data;
    // A zero-byte file skips mapping and leaves data null, which writeBody stores as an empty
    // value.
    if (size > 0) {
        uchar* p = file.map(0, size);
        if (p) {
            // fromRawData wraps the mapping without a copy; the mapping lasts while file stays
            // open, which is until this function returns, after writeBody.
            data = QByteArray::fromRawData(reinterpret_cast<const char*>(p), size);
        } else {
            data = file.readAll(); // not mappable (a pipe, a special file system)
            if (data.size() != size)
                throw FileError(QDir::toNativeSeparators(path), file.errorString());
        }
    }
    writeBody(connection, id, data, where);
    return size;
}
