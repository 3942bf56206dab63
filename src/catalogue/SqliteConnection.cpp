/*
 * Runs SQL on an SQLite database file and turns the results into field definitions and rows. The
 * connection opens on first use. run() prepares each statement of the text in turn, binds the same
 * parameter list to each by $n or ? position, and steps it to the end. For statements with columns
 * it takes types from the declared types, or failing that from the first stored value, then
 * converts the values into those types. prepare() gives a single-statement object that execute()
 * resets, rebinds and runs again. SQLite errors are thrown as EDatabaseError with the connection's
 * error class name and SQLite's message.
 */
#include "SqliteConnection.h"

#include "DbError.h"

#include <QDateTime>

namespace {

// First match wins in this order. A declaration with INT anywhere, such as BIGINT, gives Int64
// before the date, text and real checks are tried. "TIMESTAMP" gives DateTime, "VARCHAR(20)" Text,
// "DOUBLE PRECISION" Double, and an unmatched one such as "JSON" Text. A missing declaration, as
// for an expression column, is Unknown and is decided later from the values.
FieldType typeOfDecl(const char* decl)
{
    const QByteArray d = QByteArray(decl ? decl : "").toUpper();
    if (d.isEmpty())
        return FieldType::Unknown;
    if (d.contains("BOOL"))
        return FieldType::Boolean;
    if (d.contains("INT"))
        return FieldType::Int64;
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return FieldType::Text;
    if (d.contains("BLOB"))
        return FieldType::Bytes;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC") || d.contains("DECIMAL"))
        return FieldType::Double;
    return FieldType::Text;
}

// Used only for columns with no declared type, from the first non-NULL value; SQLITE_TEXT and
// anything else give Text.
FieldType typeOfStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return FieldType::Int64;
    case SQLITE_FLOAT: return FieldType::Double;
    case SQLITE_BLOB: return FieldType::Bytes;
    default: return FieldType::Text;
    }
}

QVariant rawValue(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, c);
        const int n = sqlite3_column_bytes(st, c);
        return QVariant(QByteArray(static_cast<const char*>(p), n));
    }
    default: {
        // sqlite3_column_bytes is read after sqlite3_column_text, so it gives the byte length of
        // that UTF-8 text.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const int n = sqlite3_column_bytes(st, c);
        return QVariant(QString::fromUtf8(p, n));
    }
    }
}

// Whether v is stored as a field of type holds it already (integers and texts as SQLite gives them).
bool holdsType(const QVariant& v, FieldType type)
{
    const int id = v.metaType().id();
    // A value that already has the column's type skips convertFieldValue in run().
    return (type == FieldType::Int64 && id == QMetaType::LongLong) || (type == FieldType::Text && id == QMetaType::QString)
           || (type == FieldType::Double && id == QMetaType::Double) || (type == FieldType::Bytes && id == QMetaType::QByteArray);
}

// The statement's parameter index of $1, $2, ... (or of an anonymous "?") for count values; 0
// where the statement has none.
std::vector<int> parameterIndexes(sqlite3_stmt* st, qsizetype count)
{
    std::vector<int> indexes(size_t(count), 0);
    // Example: "a = ? AND b = ?" with two values gives [1, 2]. "a = $2" with two values gives [0,
    // 1]: $1 is absent and position 1 is the named $2, so the first value is not bound.
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray name = "$" + QByteArray::number(i + 1);
        int idx = sqlite3_bind_parameter_index(st, name.constData());
        if (idx == 0 && i + 1 <= sqlite3_bind_parameter_count(st) && sqlite3_bind_parameter_name(st, int(i + 1)) == nullptr)
            idx = int(i + 1); // an anonymous "?"
        indexes[size_t(i)] = idx;
    }
    return indexes;
}

// Binds params at indexes (parameterIndexes) of st; blobs stay in keep, which must outlive the
// statement's run. The first failing SQLite result code, else SQLITE_OK.
int bindParams(sqlite3_stmt* st, const std::vector<int>& indexes, const QVariantList& params,
               std::vector<QByteArray>& keep)
{
    keep.assign(size_t(params.size()), QByteArray());
    for (qsizetype i = 0; i < params.size(); ++i) {
        // A value with no index in this statement is skipped, so one list can feed several
        // statements that each use a different subset.
        const int idx = size_t(i) < indexes.size() ? indexes[size_t(i)] : 0;
        if (idx == 0)
            continue;
        const QVariant& v = params.at(i);
        const int id = v.metaType().id();
        int rc = SQLITE_OK;
        if (!v.isValid() || id == QMetaType::Nullptr) {
            rc = sqlite3_bind_null(st, idx);
        } else if (id == QMetaType::QByteArray) {
            // Blobs are bound SQLITE_STATIC, so their bytes must stay alive in keep until the
            // statement has run.
            keep[size_t(i)] = v.toByteArray(); // shares the data
            static const char empty = 0;
            const QByteArray& b = keep[size_t(i)];
            // An empty array gets a pointer to a static byte, because binding a null pointer would
            // give NULL rather than a zero-length blob.
            rc = sqlite3_bind_blob64(st, idx, b.isEmpty() ? &empty : b.constData(), sqlite3_uint64(b.size()),
                                     SQLITE_STATIC);
        } else if (id == QMetaType::Bool) {
            rc = sqlite3_bind_int(st, idx, v.toBool() ? 1 : 0);
        } else if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::Short
                   || id == QMetaType::UShort || id == QMetaType::Long || id == QMetaType::ULong
                   || id == QMetaType::ULongLong) {
            rc = sqlite3_bind_int64(st, idx, v.toLongLong());
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            rc = sqlite3_bind_double(st, idx, v.toDouble());
        } else {
            QString s;
            if (id == QMetaType::QDateTime) {
                const QDateTime dt = v.toDateTime();
                // Dates and times go in as text; the milliseconds part is written only when it is
                // non-zero.
                s = dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                 : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            } else if (id == QMetaType::QDate) {
                s = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            } else if (id == QMetaType::QTime) {
                s = v.toTime().toString(QStringLiteral("hh:mm:ss"));
            } else {
                s = v.toString();
            }
            const QByteArray u = s.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because u is destroyed at the end of
            // this block.
            rc = sqlite3_bind_text64(st, idx, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// A statement of this connection run again and again; reset before each run.
class SqlitePrepared final : public PreparedStatement {
public:
    SqlitePrepared(SqliteConnection& connection, SqliteStmtPtr st)
        : PreparedStatement(connection), m_connection(connection), m_db(connection.handle()), m_st(std::move(st))
    {
    }

    qint64 execute(const QVariantList& params) override
    {
        requireSession();
        sqlite3_stmt* st = m_st.get();
        // Resetting and clearing the bindings starts each run fresh: a parameter not given this
        // time reads NULL instead of the previous run's value.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        // Indexes are worked out on the first run, and again only when more values arrive than
        // ever before.
        if (m_indexes.size() < size_t(params.size()))
            m_indexes = parameterIndexes(st, params.size());
        std::vector<QByteArray> keep;
        if (bindParams(st, m_indexes, params, keep) != SQLITE_OK)
            fail();
        int rc;
        // Rows are stepped through and dropped; here only running the statement to completion
        // matters.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            fail();
        // sqlite3_changes64 gives the rows changed by the latest completed INSERT, UPDATE or
        // DELETE on this connection.
        return sqlite3_changes64(m_db);
    }

private:
    [[noreturn]] void fail() const
    {
        throw EDatabaseError(m_connection.errorClassName(), QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    SqliteConnection& m_connection;
    sqlite3* m_db;
    SqliteStmtPtr m_st;
    std::vector<int> m_indexes;
};

} // namespace

SqliteConnection::SqliteConnection(QString path) : m_path(std::move(path)) {}

SqliteConnection::~SqliteConnection() = default;

void SqliteConnection::open()
{
    // Opening an open connection does nothing, so every entry point can call open() first.
    if (m_db)
        return;
    resetTransactionDepth();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The holder takes the handle even on failure, because SQLite can return one together with an
    // error and it must still be closed. A null handle means allocation failed.
    SqlitePtr holder(db);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        throw EDatabaseError(errorClassName(), msg + QStringLiteral(": ") + m_path);
    }
    // A locked database is retried for up to 5000 ms before SQLITE_BUSY is returned, and errors
    // carry extended result codes.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    m_db = std::move(holder);
    sessionStarted();
}

void SqliteConnection::close() noexcept
{
    m_db.reset();
    resetTransactionDepth();
}

bool SqliteConnection::ping() noexcept
{
    // Any failure, including opening, closes the connection and returns false; the next call opens
    // it again.
    try {
        open();
        run(QStringLiteral("SELECT 1"), {}, true);
        return true;
    } catch (...) {
        close();
        return false;
    }
}

QueryResult SqliteConnection::query(const QString& sql, const QVariantList& params)
{
    return run(sql, params, true);
}

qint64 SqliteConnection::execute(const QString& sql, const QVariantList& params)
{
    // execute also steps every statement to the end but keeps no rows, so writes happen and
    // affectedRows is filled.
    return run(sql, params, false).affectedRows;
}

std::unique_ptr<PreparedStatement> SqliteConnection::prepare(const QString& sql)
{
    open();
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* raw = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused.
    if (sqlite3_prepare_v3(m_db.get(), text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail)
        != SQLITE_OK)
        throw EDatabaseError(errorClassName(), QString::fromUtf8(sqlite3_errmsg(m_db.get())));
    SqliteStmtPtr st(raw);
    // Text after the first statement is refused, as in "SELECT 1; SELECT 2". Text holding only
    // blanks or a comment is refused too, since it yields no statement.
    if (!st || !QByteArray(tail).trimmed().isEmpty())
        throw EDatabaseError(errorClassName(), QStringLiteral("Only one statement can be prepared: ") + sql);
    return std::make_unique<SqlitePrepared>(*this, std::move(st));
}

QueryResult SqliteConnection::run(const QString& sql, const QVariantList& params, bool keepRows)
{
    open();
    sqlite3* db = m_db.get();
    auto fail = [&]() -> void {
        throw EDatabaseError(errorClassName(), QString::fromUtf8(sqlite3_errmsg(db)));
    };
    QueryResult out;
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    // One keep vector serves all statements. Each bindParams call refills it only after the
    // previous statement has been finalised at the end of its iteration.
    std::vector<QByteArray> texts(size_t(params.size()));
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        // prepare_v2 moves tail past the statement it compiled, so the loop walks "UPDATE ...;
        // SELECT ..." one statement at a time. A null statement still advances tail.
        if (sqlite3_prepare_v2(db, tail, int(end - tail), &raw, &tail) != SQLITE_OK)
            fail();
        SqliteStmtPtr st(raw);
        if (!st)
            continue; // blanks or a comment
        if (bindParams(st.get(), parameterIndexes(st.get(), params.size()), params, texts) != SQLITE_OK)
            fail();

        // Changes are counted as the difference in the connection's total change count around the
        // run.
        const sqlite3_int64 before = sqlite3_total_changes64(db);
        const int nf = sqlite3_column_count(st.get());
        QList<FieldDef> fields;
        QList<Row> rows;
        if (nf > 0) {
            for (int c = 0; c < nf; ++c) {
                FieldDef f;
                f.name = QString::fromUtf8(sqlite3_column_name(st.get(), c));
                f.type = typeOfDecl(sqlite3_column_decltype(st.get(), c));
                const char* origin = sqlite3_column_origin_name(st.get(), c);
                // An origin exists only for columns taken straight from a table. tableColumn is
                // then set to the result position c + 1, so it is non-zero exactly when originName
                // is set.
                if (origin) {
                    f.originName = QString::fromUtf8(origin);
                    f.tableColumn = c + 1;
                }
                fields.append(f);
            }
        }
        for (;;) {
            const int rc = sqlite3_step(st.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail();
            // Without keepRows each step still runs, so the statement does its work.
            if (!keepRows)
                continue;
            Row row;
            row.reserve(nf);
            for (int c = 0; c < nf; ++c) {
                QVariant v = rawValue(st.get(), c);
                FieldDef& f = fields[c];
                // A column without a declared type takes its type from the storage class of its
                // first non-NULL value.
                if (f.type == FieldType::Unknown && v.isValid())
                    f.type = typeOfStorage(sqlite3_column_type(st.get(), c));
                row.append(std::move(v));
            }
            rows.append(std::move(row));
        }
        const sqlite3_int64 changed = sqlite3_total_changes64(db) - before;
        // Read-only statements leave affectedRows alone, so in "UPDATE ...; SELECT changes()" the
        // count comes from the UPDATE.
        if (!sqlite3_stmt_readonly(st.get()))
            out.affectedRows = changed;
        if (nf > 0) {
            // A column with no declared type that held only NULLs ends as Text.
            for (FieldDef& f : fields)
                if (f.type == FieldType::Unknown)
                    f.type = FieldType::Text;
            // Values into the column types; a value the type cannot take stays as stored.
            for (Row& row : rows)
                for (int c = 0; c < nf; ++c) {
                    // A failing conversion, such as "abc" in an INTEGER column, keeps the value as
                    // SQLite stored it.
                    if (!row.at(c).isValid() || holdsType(row.at(c), fields.at(c).type))
                        continue;
                    try {
                        row[c] = convertFieldValue(fields.at(c).type, row.at(c));
                    } catch (const EDatabaseError&) {
                    }
                }
            // Each statement with columns replaces the fields and rows, so the last such statement
            // in the text gives the result.
            out.fields = std::move(fields);
            out.rows = std::move(rows);
        }
    }
    return out;
}
