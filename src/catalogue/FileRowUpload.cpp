/*
 * Writes one local file into env."PLKS0000" as a single row inside one transaction. It checks the
 * name, the file and the declared text widths, and may carry crtdat and crtinf over from a
 * replaced row. It then deletes the old rows, reserves the new id from the id column's sequence,
 * and streams the row through PgConnection::copyIn in PostgreSQL's binary COPY format. CopyRow
 * builds the big-endian bytes; the copy callback hands out the header with every field but the
 * body, then the file in slices, then the trailer. The option's versd is stored and the
 * transaction committed only after the server reports exactly one copied row.
 */
#include "FileRowUpload.h"

#include "ConsoleEditSql.h"
#include "DbError.h"
#include "FileError.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <limits>

namespace {

// The table name is quoted because it is upper-case; unquoted, PostgreSQL would fold it to lower
// case and look for a different table.
const QString Plks = QStringLiteral("env.\"PLKS0000\"");
// Day zero of PostgreSQL's binary timestamps; timestamp() counts its microseconds from here.
const QDate PgEpoch(2000, 1, 1);

// The fields of PostgreSQL's binary COPY format, big-endian.
class CopyRow {
public:
    // Grows field by field; every field but a NULL is an int32 byte length followed by that many
    // payload bytes.
    QByteArray bytes;

    // Appends the raw big-endian bytes of value with no length prefix, as the format wants for the
    // header words, the field count and the body's length; number<qint32>(4) appends 00 00 00 04.
    template<typename T> void number(T value)
    {
        char b[sizeof(T)];
        qToBigEndian(value, b);
        bytes.append(b, qsizetype(sizeof(T)));
    }
    // A length of -1 with no payload is how binary COPY marks NULL.
    void null() { number<qint32>(-1); }
    void integer(qint32 value)
    {
        number<qint32>(4);
        number<qint32>(value);
    }
    // A null QString becomes NULL, while an empty but non-null one becomes a zero-length text. The
    // length counts UTF-8 bytes, not characters: "żółw" has 4 characters and is sent with length
    // 7.
    void text(const QString& value)
    {
        if (value.isNull())
            return null();
        const QByteArray utf8 = value.toUtf8();
        number<qint32>(qint32(utf8.size()));
        bytes.append(utf8);
    }
    // timestamp without time zone: microseconds from 2000-01-01 of the wall-clock value.
    void timestamp(const QDateTime& value)
    {
        if (!value.isValid())
            return null();
        number<qint32>(8);
        // Example: 2000-01-02 00:00:01.500 gives 1 day * 86400000000 + 1500 ms * 1000 =
        // 86400001500000. Only milliseconds reach the server, and the time zone of value is not
        // applied.
        number<qint64>(PgEpoch.daysTo(value.date()) * 86400000000LL + qint64(value.time().msecsSinceStartOfDay()) * 1000);
    }
};

// The declared width of each text column the upload writes, as this catalogue has them.
void CheckWidths(PgConnection& connection, const UploadedFileRow& row)
{
    // Only columns with a character_maximum_length come back, so columns without a limit are never
    // checked. The limits are read on each upload, inside its transaction.
    const QueryResult widths = connection.query(
        QStringLiteral("SELECT column_name::text, character_maximum_length FROM information_schema.columns "
                       "WHERE table_schema='env' AND table_name='PLKS0000' AND character_maximum_length IS NOT NULL"));
    for (const Row& w : widths.rows) {
        const QString column = w.value(0).toString();
        const int width = w.value(1).toInt();
        // A limited column that is none of these four leaves value empty, so it can never refuse
        // the row.
        QString value;
        if (column == QLatin1String("naz"))
            value = row.naz;
        else if (column == QLatin1String("katsrc"))
            value = row.katsrc;
        else if (column == QLatin1String("kattar"))
            value = row.kattar;
        else if (column == QLatin1String("oper"))
            value = row.oper;
        // QString sizes are compared, so a width of 8 refuses naz "setup.exe" (9 characters), and
        // this happens before anything is deleted.
        if (value.size() > width)
            throw UploadRefused(QStringLiteral("Tekst \"") + value + QStringLiteral("\" jest dłuższy niż ") + QString::number(width)
                                + QStringLiteral(" znaków, które mieści kolumna ") + column + QStringLiteral(" katalogu."));
    }
}

}

qint64 UploadFileRow(PgConnection& connection, UploadedFileRow row, const QString& localPath, bool carryCritical,
                     const UploadProgress& progress, qint64 sliceBytes)
{
    const QString shown = QDir::toNativeSeparators(localPath);
    // Refused before the file or the database is touched: an empty or blank name, or one
    // containing either kind of slash.
    if (row.naz.trimmed().isEmpty() || row.naz.contains(QLatin1Char('/')) || row.naz.contains(QLatin1Char('\\')))
        throw UploadRefused(QStringLiteral("Nazwa pliku \"") + row.naz + QStringLiteral("\" nie może zawierać katalogu."));
    QFile file(localPath);
    // A directory or a missing path fails here with a plain message rather than with whatever
    // open() would report.
    if (!QFileInfo(localPath).isFile())
        throw FileError(shown, QStringLiteral("brak takiego pliku"));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(shown, file.errorString());
    const qint64 size = file.size();
    // The body's length and siz both go into the row as int32, so a larger file cannot be written.
    if (size > qint64(std::numeric_limits<qint32>::max()))
        throw FileError(shown, QStringLiteral("%1 bajtów to więcej, niż pomieści plik w katalogu").arg(size));

    // Every throw below leaves before tx.commit(), so the checks, the delete and the copy stand or
    // fall together.
    Transaction tx(connection);
    CheckWidths(connection, row);
    // Both the name as given and its trimmed form are matched, so rows stored with or without
    // surrounding spaces are replaced alike; the new row keeps row.naz untrimmed.
    const QString trimmed = row.naz.trimmed();
    // Only a row with neither crtdat nor crtinf inherits them, and then both come from one old
    // row: the one with the lowest id among those that have either value.
    if (carryCritical && !row.crtdat.isValid() && row.crtinf.isEmpty()) {
        const QueryResult old = connection.query(QStringLiteral("SELECT crtdat, crtinf FROM ") + Plks
                                                     + QStringLiteral(" WHERE stms_id=$1 AND (naz=$2 OR naz=$3) "
                                                                      "AND (crtdat IS NOT NULL OR crtinf<>'') ORDER BY id LIMIT 1"),
                                                 {row.stmsId, row.naz, trimmed});
        if (!old.rows.isEmpty()) {
            row.crtdat = old.rows.first().value(0).toDateTime();
            row.crtinf = old.rows.first().value(1).toString();
        }
    }
    // The delete must come after the critical values were read, since it removes the rows they are
    // read from.
    connection.execute(QStringLiteral("DELETE FROM ") + Plks + QStringLiteral(" WHERE stms_id=$1 AND (naz=$2 OR naz=$3)"),
                       {row.stmsId, row.naz, trimmed});
    // The id is drawn from the sequence first because a binary COPY must carry every value itself
    // and cannot return the id; the same number goes into the row and back to the caller.
    const qint64 id =
        connection.query(QStringLiteral("SELECT nextval(pg_get_serial_sequence('env.\"PLKS0000\"', 'id'))")).rows.first().value(0).toLongLong();

    CopyRow head;
    // The 11-byte signature that opens a binary COPY stream; the length is given explicitly
    // because the signature holds a zero byte that would end a C string.
    head.bytes = QByteArray("PGCOPY\n\xff\r\n\0", 11);
    head.number<qint32>(0); // flags
    head.number<qint32>(0); // header extension
    // Field count of the one tuple; it must match the 12 columns named in the COPY statement, in
    // the order of the calls below.
    head.number<qint16>(12);
    head.integer(qint32(id));
    head.integer(row.stmsId);
    head.text(row.oper);
    head.text(row.kattar);
    head.text(row.naz);
    head.timestamp(row.data);
    head.integer(qint32(size));
    head.text(row.katsrc);
    head.timestamp(row.dz);
    head.timestamp(row.crtdat);
    // An empty crtinf is written as NULL, not as an empty text.
    head.text(row.crtinf.isEmpty() ? QString() : row.crtinf);
    // The body's length prefix closes the header; the body's bytes come from the callback, so the
    // header ends inside the last field.
    head.number<qint32>(qint32(size));

    qint64 sent = 0;
    bool headSent = false;
    bool ended = false;
    const qint64 copied = connection.copyIn(
        QStringLiteral("COPY ") + Plks
            + QStringLiteral(" (id,stms_id,oper,kattar,naz,data,siz,katsrc,dz,crtdat,crtinf,body) FROM STDIN (FORMAT binary)"),
        [&]() -> QByteArray {
            // First call: the header. Then slices until size bytes were sent, then the trailer
            // once, then an empty array that ends copyIn's loop. A 2.5 MiB file with 1 MiB slices
            // goes as header, 1 MiB, 1 MiB, 0.5 MiB, trailer, empty, with progress called three
            // times; an empty file goes straight from header to trailer.
            if (!headSent) {
                headSent = true;
                return head.bytes;
            }
            if (sent < size) {
                const QByteArray slice = file.read(qMin(sliceBytes, size - sent));
                // An empty read before size bytes means a read error or a file that got shorter
                // after size was taken; either way the copy is aborted.
                if (slice.isEmpty())
                    throw FileError(shown, file.error() != QFileDevice::NoError ? file.errorString()
                                                                                 : QStringLiteral("plik skrócił się podczas wysyłania"));
                sent += slice.size();
                if (progress)
                    progress(sent, size);
                return slice;
            }
            if (ended)
                return {};
            ended = true;
            // Not at the end after size bytes: the file grew while it was sent, and the row would
            // hold only part of it.
            if (!file.atEnd())
                throw FileError(shown, QStringLiteral("plik wydłużył się podczas wysyłania"));
            CopyRow trailer;
            // A field count of -1 is the binary COPY trailer that ends the data.
            trailer.number<qint16>(-1);
            return trailer.bytes;
        });
    // copyIn returns the row count the server reported for the COPY; anything but one row is a
    // failure.
    if (copied != 1)
        throw EDatabaseError(connection.errorClassName(), QStringLiteral("The file row was not written"));

    // Runs in the same transaction, after the new row is in place, so versd is computed with the
    // new file's data.
    connection.execute(ConsoleEditSql::StoreVersd(), {row.stmsId});
    tx.commit();
    return id;
}
