/*
 * Holds one libpq connection in non-blocking mode and runs every statement through it. run,
 * queryInTransaction or copyIn sends; flush and awaitServer wait on the socket under a silence
 * limit; collect and nextResult take results off until none is left, so the connection is idle
 * before the next call. Values are turned into QVariants by binaryValue or textValue, either all
 * at once (decode) or as they are read (PgResultRows). A lost connection drops the handle, the
 * attribute name cache and the transaction depth together, so the next call reconnects through
 * open().
 */
#include "PgConnection.h"

#include "DateTimeText.h"
#include "DbError.h"
#include "SocketWait.h"

#include <QDate>
#include <QLocale>
#include <QTimeZone>
#include <QtEndian>

#include <openssl/ssl.h>

#include <exception>
#include <thread>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// Type oids of the PostgreSQL catalogue (pg_type.h).
enum : Oid {
    BOOLOID = 16, BYTEAOID = 17, CHAROID = 18, NAMEOID = 19, INT8OID = 20, INT2OID = 21, INT4OID = 23,
    TEXTOID = 25, OIDOID = 26, JSONOID = 114, XMLOID = 142, FLOAT4OID = 700, FLOAT8OID = 701,
    UNKNOWNOID = 705, BPCHAROID = 1042, VARCHAROID = 1043, DATEOID = 1082, TIMEOID = 1083,
    TIMESTAMPOID = 1114, TIMESTAMPTZOID = 1184, NUMERICOID = 1700, UUIDOID = 2950, JSONBOID = 3802,
};

// Binary dates and timestamps count from this day; kZeroDate is the date given to TIME values,
// which have none.
const QDate kPgEpoch(2000, 1, 1);
const QDate kZeroDate(1899, 12, 30);
constexpr qint64 kUsecPerDay = 86400LL * 1000000LL;
constexpr qint64 kPgEpochUnixSecs = 946684800LL;

// Any oid not listed, such as char, text, uuid or json, is handled as Text.
FieldType typeOfOid(Oid oid)
{
    switch (oid) {
    case BOOLOID: return FieldType::Boolean;
    case BYTEAOID: return FieldType::Bytes;
    case INT2OID: case INT4OID: return FieldType::Int32;
    case INT8OID: case OIDOID: return FieldType::Int64;
    case FLOAT4OID: case FLOAT8OID: return FieldType::Double;
    case NUMERICOID: return FieldType::Numeric;
    case DATEOID: return FieldType::Date;
    case TIMEOID: return FieldType::Time;
    case TIMESTAMPOID: case TIMESTAMPTZOID: return FieldType::DateTime;
    default: return FieldType::Text;
    }
}

quint16 be16(const char* p) { return qFromBigEndian<quint16>(p); }
quint32 be32(const char* p) { return qFromBigEndian<quint32>(p); }
quint64 be64(const char* p) { return qFromBigEndian<quint64>(p); }

// Binary numeric: ndigits, weight, sign, dscale, then base-10000 digits.
QString numericText(const char* p, int len)
{
    if (len < 8)
        return {};
    const int ndigits = qint16(be16(p));
    const int weight = qint16(be16(p + 2));
    const quint16 sign = be16(p + 4);
    const int dscale = qint16(be16(p + 6));
    if (sign == 0xC000)
        return QStringLiteral("NaN");
    if (sign == 0xD000)
        return QStringLiteral("Infinity");
    if (sign == 0xF000)
        return QStringLiteral("-Infinity");
    // A length too short for the announced groups gives an empty text rather than reading past the
    // value.
    if (len < 8 + 2 * ndigits)
        return {};
    auto digit = [&](int i) { return (i >= 0 && i < ndigits) ? int(be16(p + 8 + 2 * i)) : 0; };
    QString out;
    if (sign == 0x4000)
        out += u'-';
    // A weight below 0 means no integer digits: 0.0005 comes as weight -1 and group 5, so the
    // fraction loop starts at group 0 and gives "0.0005".
    if (weight < 0) {
        out += u'0';
    } else {
        out += QString::number(digit(0));
        for (int i = 1; i <= weight; ++i)
            out += QStringLiteral("%1").arg(digit(i), 4, 10, QLatin1Char('0'));
    }
    if (dscale > 0) {
        QString frac;
        for (int i = weight + 1; frac.size() < dscale; ++i)
            frac += QStringLiteral("%1").arg(digit(i), 4, 10, QLatin1Char('0'));
        out += u'.' + frac.left(dscale);
    }
    // A negative value that prints as zero loses its sign: "-0" and "-0.00" become "0" and "0.00".
    if (out == u"-0" || (out.startsWith(u"-0.") && out.mid(3).count(u'0') == out.size() - 3))
        out.remove(0, 1);
    return out;
}

QDateTime timestampValue(qint64 usec, bool withZone)
{
    // The int64 extremes are PostgreSQL's infinity and -infinity; both give an invalid QDateTime.
    if (usec == std::numeric_limits<qint64>::max() || usec == std::numeric_limits<qint64>::min())
        return {}; // infinity
    qint64 days = usec / kUsecPerDay;
    qint64 rem = usec % kUsecPerDay;
    // Integer division rounds toward zero, so a negative remainder is moved into the previous day:
    // -1 µs gives days -1 and rem 86399999999, which is 1999-12-31 23:59:59.999.
    if (rem < 0) {
        rem += kUsecPerDay;
        --days;
    }
    // A timestamptz is an instant: it becomes Unix milliseconds, floored the same way, shown in
    // WorkstationZone. A plain timestamp keeps its wall-clock date and time and is only labelled
    // with WorkstationZone.
    if (withZone) {
        const qint64 ms = (usec >= 0 ? usec / 1000 : (usec - 999) / 1000) + kPgEpochUnixSecs * 1000;
        return QDateTime::fromMSecsSinceEpoch(ms, WorkstationZone());
    }
    return QDateTime(kPgEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rem / 1000)), WorkstationZone());
}

// INT2 is sign-extended to qint32, an OID is unsigned and so kept in qint64, and the float types
// are reinterpreted from their big-endian bits.
QVariant binaryValue(Oid oid, const char* p, int len)
{
    switch (oid) {
    case BOOLOID:
        return QVariant(len > 0 && p[0] != 0);
    case BYTEAOID:
        return QVariant(QByteArray(p, len));
    case INT2OID:
        return QVariant(qint32(qint16(be16(p))));
    case INT4OID:
        return QVariant(qint32(be32(p)));
    case INT8OID:
        return QVariant(qint64(be64(p)));
    case OIDOID:
        return QVariant(qint64(be32(p)));
    case FLOAT4OID: {
        const quint32 u = be32(p);
        float f;
        std::memcpy(&f, &u, sizeof f);
        return QVariant(double(f));
    }
    case FLOAT8OID: {
        const quint64 u = be64(p);
        double d;
        std::memcpy(&d, &u, sizeof d);
        return QVariant(d);
    }
    case NUMERICOID:
        return QVariant(numericText(p, len));
    case DATEOID: {
        // A date of int32 max or min is infinity and gives an invalid QDateTime; any other date is
        // midnight of that day in WorkstationZone.
        const qint32 days = qint32(be32(p));
        if (days == std::numeric_limits<qint32>::max() || days == std::numeric_limits<qint32>::min())
            return QVariant(QDateTime());
        return QVariant(QDateTime(kPgEpoch.addDays(days), QTime(0, 0), WorkstationZone()));
    }
    case TIMEOID:
        // TIME arrives as microseconds since midnight; only whole milliseconds are kept.
        return QVariant(QDateTime(kZeroDate, QTime::fromMSecsSinceStartOfDay(int(qint64(be64(p)) / 1000)), WorkstationZone()));
    case TIMESTAMPOID:
        return QVariant(timestampValue(qint64(be64(p)), false));
    case TIMESTAMPTZOID:
        return QVariant(timestampValue(qint64(be64(p)), true));
    // The 16 bytes are printed as 32 hex digits in groups of 8, 4, 4, 4 and 12; any other length
    // falls through to the text path.
    case UUIDOID: {
        if (len != 16)
            break;
        const QByteArray hex = QByteArray(p, 16).toHex();
        return QVariant(QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-'
                                            + hex.mid(16, 4) + '-' + hex.mid(20)));
    }
    // jsonb's binary form starts with a version byte; only version 1 is stripped, anything else is
    // read as text unchanged.
    case JSONBOID:
        if (len > 0 && p[0] == 1)
            return QVariant(QString::fromUtf8(p + 1, len - 1));
        break;
    default:
        break;
    }
    // char, name, text, varchar, bpchar, json, xml, enums, unknown: the binary form is the text.
    return QVariant(QString::fromUtf8(p, len));
}

// Text-format values: libpq unescapes bytea into raw bytes, a boolean is true only for 't', and
// the rest goes through convertFieldValue for the oid's FieldType, keeping the plain text when
// that conversion fails.
QVariant textValue(Oid oid, const char* p, int len)
{
    switch (oid) {
    case BYTEAOID: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
        QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    case BOOLOID:
        return QVariant(len > 0 && p[0] == 't');
    default: {
        const QVariant text(QString::fromUtf8(p, len));
        try {
            return convertFieldValue(typeOfOid(oid), text);
        } catch (const EDatabaseError&) {
            return text;
        }
    }
    }
}

// Bind parameters as libpq wants them; the byte arrays are kept alive here.
struct PgParams {
    std::vector<QByteArray> store;
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit PgParams(const QVariantList& params)
    {
        const size_t n = size_t(params.size());
        store.resize(n);
        types.assign(n, 0);
        values.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const QVariant& v = params.at(qsizetype(i));
            const int id = v.metaType().id();
            if (!v.isValid() || id == QMetaType::Nullptr)
                continue;
            if (id == QMetaType::QByteArray) {
                store[i] = v.toByteArray(); // shares the data, no copy (also fromRawData)
                // libpq takes lengths as int, so a larger array cannot be described to it.
                if (store[i].size() > std::numeric_limits<int>::max())
                    throw EDatabaseError(QStringLiteral("EPgError"),
                                         QStringLiteral("A binary value of %1 bytes is too large").arg(store[i].size()));
                // Byte arrays go in binary format as bytea, so they need no escaping.
                types[i] = BYTEAOID;
                formats[i] = 1;
                lengths[i] = int(store[i].size());
                // An empty array still needs a non-null pointer, since a null one would make the
                // parameter NULL.
                static const char empty = 0;
                values[i] = store[i].isEmpty() ? &empty : store[i].constData();
                continue;
            }
            QString text;
            switch (id) {
            case QMetaType::Bool:
                text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // 17 significant digits let any double read back as the same value.
                text = QString::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QDateTime:
                // Dates and times are sent without a zone, as their wall-clock text.
                text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
                break;
            case QMetaType::QDate:
                text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
                break;
            case QMetaType::QTime:
                text = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
                break;
            default:
                text = v.toString();
                break;
            }
            store[i] = text.toUtf8();
            values[i] = store[i].constData();
        }
    }
};

// libpq keyword for a parameter name; empty: the parameter is ignored.
QString libpqKeyword(const QString& key)
{
    const QString k = key.trimmed();
    static const QList<QPair<QString, QString>> fireDac = {
        {QStringLiteral("Server"), QStringLiteral("host")},       {QStringLiteral("Database"), QStringLiteral("dbname")},
        {QStringLiteral("Port"), QStringLiteral("port")},         {QStringLiteral("User_Name"), QStringLiteral("user")},
        {QStringLiteral("Password"), QStringLiteral("password")}, {QStringLiteral("DriverID"), QString()},
        {QStringLiteral("CharacterSet"), QString()},              {QStringLiteral("client_encoding"), QString()},
    };
    for (const auto& [name, keyword] : fireDac)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return keyword;
    return k;
}

QString trimmedMessage(const char* m)
{
    return QString::fromUtf8(m ? m : "").trimmed();
}

// The row count of an INSERT/UPDATE/DELETE (also with RETURNING); 0 for anything else.
qint64 affectedRows(const PGresult* result)
{
    const char* tuples = PQcmdTuples(const_cast<PGresult*>(result));
    return (tuples && *tuples) ? QByteArray(tuples).toLongLong() : 0;
}

// Asks the server to stop the running statement of conn. The server may be as silent to the
// request as it is to the statement, so nobody waits for its answer.
void cancelWithoutWaiting(PGconn* conn)
{
    // PQgetCancel gives a separate object holding what a cancel needs, so the detached thread may
    // run after the connection was closed; the thread frees the object itself.
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }).detach();
}

// Bytes the TLS layer has decrypted and libpq not taken yet: the socket shows them no more.
bool tlsHoldsBytes(PGconn* conn)
{
    // Without this check awaitServer could wait on a socket that shows nothing while the TLS layer
    // already holds the rest of the answer, and run into the silence limit.
    const auto* ssl = static_cast<const SSL*>(PQsslStruct(conn, "OpenSSL"));
    return ssl && SSL_pending(ssl) > 0;
}

} // namespace

PgConnection::PgConnection(Parameters parameters) : m_parameters(std::move(parameters)) {}

PgConnection::~PgConnection() = default;

void PgConnection::setParameters(const Parameters& parameters)
{
    m_parameters = parameters;
}

// Keys compare case-insensitively: setting "password" replaces an existing "Password" entry in
// place; a new key is appended.
void PgConnection::setParameter(const QString& key, const QString& value)
{
    for (auto& p : m_parameters)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_parameters.append({key, value});
}

// libpq's error text is freed unseen; only options that carry a value are returned, under their
// libpq keywords.
PgConnection::Parameters PgConnection::parseConnectionString(const QString& conninfo)
{
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    if (err)
        PQfreemem(err); // libpq's text may quote a part of the string: never shown
    if (!opts)
        throw EDatabaseError(QStringLiteral("EPgError"), QStringLiteral("invalid connection string"));
    Parameters out;
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val)
            out.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    PQconninfoFree(opts);
    return out;
}

// Every value given under a key that maps to password, and the PGPASSWORD environment value, is
// replaced by asterisks in message. Values under 3 characters are left alone, so a password like
// "a" does not mask every "a" of the text.
QString PgConnection::scrub(QString message) const
{
    QStringList secrets;
    for (const auto& [key, value] : m_parameters)
        if (libpqKeyword(key) == u"password")
            secrets << value;
    secrets << QString::fromLocal8Bit(qgetenv("PGPASSWORD"));
    for (const QString& s : secrets)
        if (s.size() >= 3)
            message.replace(s, QStringLiteral("********"));
    return message;
}

// Drops the handle with the name cache and transaction depth, so isOpen() turns false and the next
// run() connects anew.
void PgConnection::throwConnError(const QString& prefix)
{
    const QString msg = scrub(trimmedMessage(m_conn ? PQerrorMessage(m_conn.get()) : "out of memory"));
    m_conn.reset();
    m_attributeNames.clear();
    resetTransactionDepth();
    throw EDatabaseError(errorClassName(), prefix + msg);
}

// SingleAttempt scopes nest by a counter. While any is alive, a failed connect is kept and each
// later open() rethrows it instead of trying again; when the last scope ends the failure is
// forgotten. With the server down, 100 queries in one scope wait through one connect_timeout
// rather than 100.
PgConnection::SingleAttempt::SingleAttempt(PgConnection& connection) : m_connection(connection)
{
    ++m_connection.m_attemptScopes;
}

PgConnection::SingleAttempt::~SingleAttempt()
{
    if (--m_connection.m_attemptScopes == 0)
        m_connection.m_failedAttempt = nullptr;
}

void PgConnection::open()
{
    if (isOpen())
        return;
    if (m_failedAttempt)
        std::rethrow_exception(m_failedAttempt);
    try {
        connect();
    } catch (const EDatabaseError&) {
        if (m_attemptScopes > 0)
            m_failedAttempt = std::current_exception();
        throw;
    }
}

// Parameters are mapped to libpq keywords; empty values and ignored keys are skipped, and a later
// duplicate replaces the earlier value. Defaults fill only keywords not given, while
// client_encoding is always forced to UTF8. Both arrays end with nullptr as PQconnectdbParams
// needs.
void PgConnection::connect()
{
    m_conn.reset();
    resetTransactionDepth();
    m_attributeNames.clear();

    QList<QByteArray> keys, values;
    auto add = [&](const QString& k, const QString& v) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys.at(i) == k.toUtf8()) {
                values[i] = v.toUtf8();
                return;
            }
        keys << k.toUtf8();
        values << v.toUtf8();
    };
    for (const auto& [key, value] : m_parameters) {
        const QString keyword = libpqKeyword(key);
        if (keyword.isEmpty() || value.isEmpty())
            continue;
        add(keyword, value);
    }
    auto addDefault = [&](const char* k, const char* v) {
        if (!keys.contains(QByteArray(k))) {
            keys << QByteArray(k);
            values << QByteArray(v);
        }
    };
    addDefault("connect_timeout", "5");
    addDefault("keepalives", "1");
    addDefault("keepalives_idle", "30");
    addDefault("keepalives_interval", "10");
    addDefault("keepalives_count", "3");
    addDefault("application_name", "Kor5100");
    add(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));

    std::vector<const char*> k, v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k.push_back(keys.at(i).constData());
        v.push_back(values.at(i).constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    m_conn.reset(PQconnectdbParams(k.data(), v.data(), 0));
    // Non-blocking mode is needed because every later send and receive waits through flush() and
    // awaitServer() under the silence limit.
    if (!m_conn || PQstatus(m_conn.get()) != CONNECTION_OK || PQsetnonblocking(m_conn.get(), 1) != 0)
        throwConnError(QString());
    sessionStarted();
    // Makes backslashes in ordinary string literals plain characters for the whole session.
    execute(QStringLiteral("SET standard_conforming_strings = on"));
}

void PgConnection::close() noexcept
{
    m_conn.reset();
    m_attributeNames.clear();
    resetTransactionDepth();
}

bool PgConnection::isOpen() const
{
    return m_conn && PQstatus(m_conn.get()) == CONNECTION_OK;
}

// A connection that was open but fails the query is closed and tried once more, which makes run()
// connect afresh; one that had to be opened for this call gets no second try. Any exception
// becomes false.
bool PgConnection::ping() noexcept
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool wasOpen = isOpen();
        try {
            exec(QStringLiteral("SELECT 1"), {});
            return true;
        } catch (...) {
            close();
            if (!wasOpen)
                return false; // a fresh connection that does not answer: no second try
        }
    }
    return false;
}

PgResultPtr PgConnection::exec(const QString& sql, const QVariantList& params, int resultFormat)
{
    return run(sql, &params, resultFormat, nullptr);
}

void PgConnection::execRows(const QString& sql, const QVariantList& params, const RowHandler& onRow)
{
    run(sql, &params, 1, &onRow);
}

// Opens the connection on first use. Without params the simple protocol runs the text as it is;
// with them the extended protocol binds them and resultFormat applies.
PgResultPtr PgConnection::run(const QString& sql, const QVariantList* params, int resultFormat, const RowHandler* onRow)
{
    if (!isOpen())
        open();
    const bool sent = params ? sendParams(sql, *params, resultFormat) : PQsendQuery(m_conn.get(), sql.toUtf8().constData()) != 0;
    return collect(sent, params != nullptr, onRow);
}

bool PgConnection::sendParams(const QString& sql, const QVariantList& params, int resultFormat)
{
    const QByteArray text = sql.toUtf8();
    const PgParams p(params);
    const int sent = PQsendQueryParams(m_conn.get(), text.constData(), int(params.size()), p.types.data(),
                                       p.values.data(), p.lengths.data(), p.formats.data(), resultFormat);
    return sent != 0;
}

// Waits on the socket until libpq holds one complete result; a null result means the current
// statement has no more.
PgResultPtr PgConnection::nextResult()
{
    PGconn* conn = m_conn.get();
    while (PQisBusy(conn))
        awaitServer(false);
    return PgResultPtr(PQgetResult(conn));
}

// Takes every result of the statement off the connection so it is idle for the next call.
// Single-row results go to onRow; of the others the latest is kept until one fails, and then that
// failure stays. An empty query is accepted only on the simple protocol.
PgResultPtr PgConnection::collect(bool sent, bool extended, const RowHandler* onRow)
{
    PGconn* conn = m_conn.get();
    if (!sent || (onRow && !PQsetSingleRowMode(conn)))
        throwConnError(QString());
    // An exception from onRow cancels the statement; the results are still taken off, and then it
    // passes on, before any failure of the statement itself.
    std::exception_ptr thrown;
    PgResultPtr last;
    bool failed = false;
    try {
        flush();
        for (;;) {
            PgResultPtr r = nextResult();
            if (!r)
                break;
            const ExecStatusType st = PQresultStatus(r.get());
            if (st == PGRES_SINGLE_TUPLE) {
                if (thrown)
                    continue;
                try {
                    (*onRow)(r.get());
                } catch (...) {
                    thrown = std::current_exception();
                    cancelWithoutWaiting(conn);
                }
            } else if (!failed) {
                failed = st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && !(st == PGRES_EMPTY_QUERY && !extended);
                last = std::move(r);
            }
        }
    } catch (const EDatabaseError&) {
        if (thrown)
            std::rethrow_exception(thrown);
        throw;
    }
    if (thrown)
        std::rethrow_exception(thrown);
    if (!last || failed)
        throwResultError(last.get(), last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR);
    return last;
}

// Sends BEGIN, the statements and COMMIT as one pipeline, so the transaction takes one round trip;
// inside an already open transaction the base class runs them instead.
QList<QueryResult> PgConnection::queryInTransaction(const QList<BoundStatement>& statements)
{
    if (transactionDepth() > 0)
        return DbConnection::queryInTransaction(statements);
    if (!isOpen())
        open();
    PGconn* conn = m_conn.get();
    if (!PQenterPipelineMode(conn))
        throwConnError(QString());
    QList<BoundStatement> all;
    all.reserve(statements.size() + 2);
    all << BoundStatement{QStringLiteral("BEGIN"), {}} << statements << BoundStatement{QStringLiteral("COMMIT"), {}};
    for (const BoundStatement& s : all)
        if (!sendParams(s.sql, s.params, 1))
            throwConnError(QString());
    if (!PQpipelineSync(conn))
        throwConnError(QString());
    flush();
    // Each statement's results end with a null result; the sync's own result closes the pipeline.
    QList<QueryResult> results;
    PgResultPtr failure;
    // One pass per sent statement plus one for the sync: two statements make four sent and five
    // passes. Results of BEGIN and COMMIT are not returned, so the list has one entry per
    // statement.
    for (qsizetype i = 0; i <= all.size(); ++i) {
        for (;;) {
            PgResultPtr r = nextResult();
            if (!r)
                break;
            const ExecStatusType st = PQresultStatus(r.get());
            if (st == PGRES_PIPELINE_SYNC)
                break;
            if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
                if (i > 0 && i <= statements.size())
                    results.append(decode(r.get()));
            } else if (!failure && st != PGRES_PIPELINE_ABORTED) {
                failure = std::move(r);
            }
        }
    }
    if (!PQexitPipelineMode(conn))
        throwConnError(QString());
    if (failure) {
        // A failure after BEGIN leaves the transaction aborted, not ended.
        if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE) {
            try {
                execute(QStringLiteral("ROLLBACK"));
            } catch (const EDatabaseError&) {
                // the connection is gone, and the transaction with it; the failure is what counts
            }
        }
        throwResultError(failure.get(), PQresultStatus(failure.get()));
    }
    return results;
}

// A named statement of one session, run with the extended protocol, results in binary.
class PgPrepared final : public PreparedStatement {
public:
    PgPrepared(PgConnection& connection, QByteArray name)
        : PreparedStatement(connection), m_connection(connection), m_name(std::move(name))
    {
    }

    // The name is released only when sameSession() holds, since another session never had it.
    ~PgPrepared() override
    {
        if (!sameSession())
            return;
        try {
            m_connection.execute(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(m_name));
        } catch (const EDatabaseError&) {
            // an aborted transaction refuses it; the session ends with the statement anyway
        }
    }

    // Parameters are bound as for exec, results come in binary, and the command tag's row count is
    // returned.
    qint64 execute(const QVariantList& params) override
    {
        requireSession();
        const PgParams p(params);
        const int sent = PQsendQueryPrepared(m_connection.handle(), m_name.constData(), int(params.size()),
                                             p.values.data(), p.lengths.data(), p.formats.data(), 1);
        return affectedRows(m_connection.collect(sent != 0, true, nullptr).get());
    }

private:
    PgConnection& m_connection;
    QByteArray m_name;
};

std::unique_ptr<PreparedStatement> PgConnection::prepare(const QString& sql)
{
    if (!isOpen())
        open();
    // Names count up per connection object, so each prepare gets a name not used before in this
    // session.
    const QByteArray name = "kor_ps_" + QByteArray::number(++m_preparedCount);
    const int sent = PQsendPrepare(m_conn.get(), name.constData(), sql.toUtf8().constData(), 0, nullptr);
    // collect() throws when the server refuses the statement, so no object is made for a failed
    // prepare.
    collect(sent != 0, true, nullptr);
    return std::make_unique<PgPrepared>(*this, name);
}

// Sends the COPY, expects the server to switch to COPY IN, then calls next for slices until it
// returns an empty array; any other first result is drained and thrown.
qint64 PgConnection::copyIn(const QString& sql, const CopySource& next)
{
    if (!isOpen())
        open();
    PGconn* conn = m_conn.get();
    if (!PQsendQuery(conn, sql.toUtf8().constData()))
        throwConnError(QString());
    flush();
    PgResultPtr start = nextResult();
    const ExecStatusType st = start ? PQresultStatus(start.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COPY_IN) {
        drainResults();
        throwResultError(start.get(), st);
    }
    start.reset();
    std::exception_ptr thrown;
    for (;;) {
        QByteArray slice;
        try {
            // If next throws, nothing more is sent; the COPY is ended with an error message so the
            // server fails it, and once that result is taken the source's exception is passed on
            // instead of the server's.
            slice = next();
        } catch (...) {
            thrown = std::current_exception();
            break;
        }
        if (slice.isEmpty())
            break;
        // libpq grows its buffer rather than refuse a slice: each one is sent before the next.
        if (PQputCopyData(conn, slice.constData(), int(slice.size())) != 1)
            throwConnError(QString());
        // Flushing after each slice keeps at most one slice in libpq's buffer.
        flush();
    }
    try {
        int ended = 0;
        // In non-blocking mode PQputCopyEnd returns 0 when it cannot queue the end yet; the loop
        // waits until the socket takes more.
        while ((ended = PQputCopyEnd(conn, thrown ? "przerwano przesyłanie danych" : nullptr)) == 0)
            awaitServer(true);
        if (ended < 0)
            throwConnError(QString());
        // Takes the COPY's final result; its command tag carries the number of rows copied.
        PgResultPtr done = collect(true, false, nullptr);
        if (thrown)
            std::rethrow_exception(thrown);
        return affectedRows(done.get());
    } catch (const EDatabaseError&) {
        if (thrown)
            std::rethrow_exception(thrown);
        throw;
    }
}

// Takes off and discards every remaining result, so a refused statement does not leave the
// connection busy.
void PgConnection::drainResults()
{
    while (nextResult()) {
    }
}

// PQflush returns 1 while data is still queued, so the socket is awaited for writing until all has
// gone; -1 means the connection failed.
void PgConnection::flush()
{
    for (;;) {
        const int left = PQflush(m_conn.get());
        if (left == 0)
            return;
        if (left < 0)
            throwConnError(QString());
        awaitServer(true);
    }
}

// No socket wait when TLS already holds decrypted bytes. Otherwise waits up to m_silenceSeconds
// for the socket, readable or writable as sending says; a timeout throws through throwSilence.
// PQconsumeInput then reads what arrived.
void PgConnection::awaitServer(bool sending)
{
    PGconn* conn = m_conn.get();
    if (!tlsHoldsBytes(conn)
        && SocketWait::Wait(PQsocket(conn), sending, m_silenceSeconds * 1000) == SocketWait::Outcome::TimedOut)
        throwSilence();
    if (!PQconsumeInput(conn))
        throwConnError(QString());
}

void PgConnection::throwSilence()
{
    // The host is read before close() drops the handle it comes from.
    const QString host = QString::fromUtf8(PQhost(m_conn.get()));
    cancelWithoutWaiting(m_conn.get());
    close();
    throw EDatabaseError(errorClassName(),
                         QStringLiteral("serwer %1 nie odpowiada od %2 s").arg(host, QString::number(m_silenceSeconds)));
}

// The message comes from the result, then the connection, then the status name, whichever is first
// non-empty; SQLSTATE is kept when there is a result. A broken connection is closed, so the next
// call reconnects.
void PgConnection::throwResultError(const PGresult* r, ExecStatusType st)
{
    QString msg = trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn.get()));
    if (msg.isEmpty())
        msg = trimmedMessage(PQerrorMessage(m_conn.get()));
    if (msg.isEmpty())
        msg = QString::fromUtf8(PQresStatus(st));
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        close();
    throw EDatabaseError(errorClassName(), scrub(msg), state);
}

namespace {

// Besides name and type, the source table oid and column number are kept for originColumnName();
// libpq gives 0 for columns that are not plain table columns.
QList<FieldDef> resultFields(const PGresult* result)
{
    QList<FieldDef> fields;
    const int nf = PQnfields(result);
    fields.reserve(nf);
    for (int c = 0; c < nf; ++c) {
        FieldDef f;
        f.name = QString::fromUtf8(PQfname(result, c));
        f.typeOid = PQftype(result, c);
        f.type = typeOfOid(f.typeOid);
        f.tableOid = PQftable(result, c);
        f.tableColumn = PQftablecol(result, c);
        fields.append(f);
    }
    return fields;
}

// NULL gives an invalid QVariant; the format is checked per column, since simple-protocol results
// come as text.
QVariant resultValue(const PGresult* result, int r, int c)
{
    if (PQgetisnull(result, r, c))
        return {};
    const char* p = PQgetvalue(result, r, c);
    const int len = PQgetlength(result, r, c);
    const Oid oid = PQftype(result, c);
    return PQfformat(result, c) == 1 ? binaryValue(oid, p, len) : textValue(oid, p, len);
}

// The result as the server sent it, each value decoded when it is read.
class PgResultRows final : public RowSource {
public:
    // Keeps the PGresult alive and decodes a value only when it is read, so select() returns
    // without converting the whole result.
    explicit PgResultRows(PgResultPtr result) : m_result(std::move(result)) {}
    int rowCount() const override { return PQntuples(m_result.get()); }
    QVariant value(int row, int column) const override { return resultValue(m_result.get(), row, column); }

private:
    PgResultPtr m_result;
};

}

QueryResult PgConnection::decode(const PGresult* result)
{
    QueryResult out;
    out.fields = resultFields(result);
    const int nf = int(out.fields.size());
    const int nr = PQntuples(result);
    out.rows.reserve(nr);
    for (int r = 0; r < nr; ++r) {
        Row row;
        row.reserve(nf);
        for (int c = 0; c < nf; ++c) {
            // Sorted results repeat values row after row (company, system): the row before's value
            // is shared instead of decoded and held once more.
            const int len = PQgetlength(result, r, c);
            // NULL flags and byte lengths must match before bytes are compared; two NULLs both
            // have length 0 and reuse the earlier invalid value. 1000 rows of one company name
            // thus decode it once.
            if (r > 0 && PQgetisnull(result, r, c) == PQgetisnull(result, r - 1, c)
                && PQgetlength(result, r - 1, c) == len
                && std::memcmp(PQgetvalue(result, r - 1, c), PQgetvalue(result, r, c), size_t(len)) == 0) {
                row.append(out.rows.last().at(c));
                continue;
            }
            row.append(resultValue(result, r, c));
        }
        out.rows.append(std::move(row));
    }
    out.affectedRows = affectedRows(result);
    return out;
}

QueryResult PgConnection::query(const QString& sql, const QVariantList& params)
{
    PgResultPtr r = exec(sql, params, 1);
    return decode(r.get());
}

SourcedResult PgConnection::select(const QString& sql, const QVariantList& params)
{
    PgResultPtr r = exec(sql, params, 1);
    QList<FieldDef> fields = resultFields(r.get());
    return {std::move(fields), std::make_unique<PgResultRows>(std::move(r))};
}

qint64 PgConnection::execute(const QString& sql, const QVariantList& params)
{
    // Without parameters: the simple protocol, so a text of several statements runs as one.
    return affectedRows(run(sql, params.isEmpty() ? nullptr : &params, 1, nullptr).get());
}

// The key holds the table oid in the upper 32 bits and the column number in the lower: oid 16384
// and column 3 give 16384 * 2^32 + 3. The cache is cleared whenever the connection is opened,
// closed or lost.
QString PgConnection::originColumnName(const FieldDef& field)
{
    if (field.tableOid == 0 || field.tableColumn <= 0)
        return {};
    const quint64 key = (quint64(field.tableOid) << 32) | quint32(field.tableColumn);
    const auto it = m_attributeNames.constFind(key);
    if (it != m_attributeNames.constEnd())
        return *it;
    // One statement per table: all its columns at once.
    const QueryResult r = query(QStringLiteral("SELECT attnum, attname::text FROM pg_catalog.pg_attribute "
                                               "WHERE attrelid = $1 AND attnum > 0 AND NOT attisdropped"),
                                {QVariant(qint64(field.tableOid))});
    for (const Row& row : r.rows)
        m_attributeNames.insert((quint64(field.tableOid) << 32) | quint32(row.at(0).toInt()), row.at(1).toString());
    // A column the query did not return, such as a dropped one, gives an empty name.
    return m_attributeNames.value(key);
}
