#include "BodyStream.h"

#include "DbError.h"
#include "PgConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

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

[[noreturn]] void fileError(const char* cls, const QString& what, const QString& path, const QString& cause)
{
    throw EDatabaseError(QString::fromLatin1(cls),
                         QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), cause));
}

void writeAll(QSaveFile& out, const char* data, qint64 size, const QString& path)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = out.write(data + done, size - done);
        if (n <= 0)
            fileError("EWriteError", QStringLiteral("Cannot write file"), path, out.errorString());
        done += n;
    }
}

} // namespace

bool syncParentFolder(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

qint64 readBodyToFile(DbConnection& connection, qint64 id, const QString& path, const BodyColumn& where,
                      const BodyProgress& progress, qint64 sliceBytes)
{
    if (sliceBytes <= 0)
        sliceBytes = DefaultBodySlice;
    const QVariantList key{QVariant(id)};
    const QueryResult head = connection.query(QStringLiteral("SELECT length(%1) FROM %2 WHERE %3=$1")
                                                  .arg(bodyColumn(where), where.table, keyColumn(where)),
                                              key);
    if (head.rows.isEmpty())
        throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
    const qint64 total = head.rows.first().value(0).toLongLong(); // NULL -> 0

    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        fileError("EFCreateError", QStringLiteral("Cannot create file"), path, out.errorString());

    auto* pg = dynamic_cast<PgConnection*>(&connection);
    const QString sliceSql = QStringLiteral("SELECT substr(%1, $2, $3) FROM %2 WHERE %3=$1")
                                 .arg(bodyColumn(where), where.table, keyColumn(where));
    const QString wholeSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3=$1").arg(bodyColumn(where), where.table, keyColumn(where));
    qint64 done = 0;
    while (done < total) {
        const qint64 n = std::min(sliceBytes, total - done);
        const bool whole = done == 0 && n == total; // one piece: no substr needed
        const QString& sql = whole ? wholeSql : sliceSql;
        const QVariantList params = whole ? key : QVariantList{QVariant(id), QVariant(done + 1), QVariant(n)};
        qint64 got = 0;
        if (pg) {
            // Straight from libpq's result into the file: no copy of ours.
            PgResultPtr r = pg->exec(sql, params, 1);
            if (PQntuples(r.get()) < 1)
                throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
            got = PQgetisnull(r.get(), 0, 0) ? 0 : PQgetlength(r.get(), 0, 0);
            if (got == n)
                writeAll(out, PQgetvalue(r.get(), 0, 0), got, path);
        } else {
            const QueryResult r = connection.query(sql, params);
            if (r.rows.isEmpty())
                throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
            const QByteArray bytes = r.rows.first().value(0).toByteArray();
            got = bytes.size();
            if (got == n)
                writeAll(out, bytes.constData(), got, path);
        }
        if (got != n)
            throw EDatabaseError(QStringLiteral("EDatabaseError"),
                                 QStringLiteral("The body of row %1=%2 in %3 changed while it was read")
                                     .arg(where.keyField).arg(id).arg(where.table));
        done += n;
        if (progress)
            progress(done, total);
    }
    if (!out.commit())
        fileError("EWriteError", QStringLiteral("Cannot write file"), path, out.errorString());
    syncParentFolder(path);
    if (progress && total == 0)
        progress(0, 0);
    return total;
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
    if (n == 0)
        throw EDatabaseError(QStringLiteral("EDatabaseError"), rowNotFound(where, id));
}

qint64 writeBodyFromFile(DbConnection& connection, qint64 id, const QString& path, const BodyColumn& where)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fileError("EReadError", QStringLiteral("Cannot open file"), path, file.errorString());
    const qint64 size = file.size();
    if (size > qint64(std::numeric_limits<int>::max()))
        fileError("EReadError", QStringLiteral("Cannot load file"), path,
                  QStringLiteral("%1 bytes is more than a catalogue body can hold").arg(size));
    QByteArray data;
    if (size > 0) {
        uchar* p = file.map(0, size);
        if (p) {
            data = QByteArray::fromRawData(reinterpret_cast<const char*>(p), size);
        } else {
            data = file.readAll(); // not mappable (a pipe, a special file system)
            if (data.size() != size)
                fileError("EReadError", QStringLiteral("Cannot read file"), path, file.errorString());
        }
    }
    writeBody(connection, id, data, where);
    return size;
}
