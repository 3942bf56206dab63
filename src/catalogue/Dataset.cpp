/*
 * Implements Dataset, a RowSet that loads its rows through a DbConnection from a SQL text and
 * bound parameters. It writes edited rows back to one table with generated UPDATE, INSERT and
 * DELETE statements. open and refresh fetch with select and hand fields and rows to openWith.
 * setSql and setConnection close first, so rows never outlive the text or connection they came
 * from. writeRow and removeRow find the target table from m_updateTable or by parsing the select,
 * address rows by m_keyField, and fail when an UPDATE or DELETE touches no row.
 */
#include "Dataset.h"

#include "DbError.h"

#include <QRegularExpression>

namespace {

const QString kRecordChanged = QStringLiteral("Record not found or changed by another user");

// The value of a field as a bind parameter: dates and times as what the column holds.
QVariant paramFor(const FieldDef& def, const QVariant& v)
{
    // An invalid value stays invalid and so binds as NULL. Date and Time fields bind only the date
    // or time part of the value.
    if (!v.isValid())
        return v;
    if (def.type == FieldType::Date)
        return QVariant(v.toDateTime().date());
    if (def.type == FieldType::Time)
        return QVariant(v.toDateTime().time());
    return v;
}

} // namespace

Dataset::Dataset(DbConnection* connection, QString name) : RowSet(std::move(name)), m_connection(connection) {}

Dataset::~Dataset() = default;

void Dataset::setConnection(DbConnection* connection)
{
    close();
    m_connection = connection;
}

void Dataset::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    // Parameters are dropped with the old text, so they never reach a new statement.
    m_params.clear();
}

DbConnection& Dataset::requireConnection() const
{
    if (!m_connection)
        fail(QStringLiteral("Connection is not defined"));
    if (m_sql.trimmed().isEmpty())
        fail(QStringLiteral("Command text must not be empty"));
    return *m_connection;
}

void Dataset::open()
{
    // Opening an open dataset does nothing; refresh re-reads.
    if (isOpen())
        return;
    DbConnection& c = requireConnection();
    SourcedResult r = c.select(m_sql, m_params);
    openWith(std::move(r.fields), std::move(r.rows));
}

void Dataset::close()
{
    closeRows();
}

qint64 Dataset::execSql()
{
    // An open result is discarded before the statement runs; the returned count comes from
    // execute.
    close();
    DbConnection& c = requireConnection();
    return c.execute(m_sql, m_params);
}

void Dataset::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    // Pending edits are posted before the re-read, so the fetched rows include them.
    post();
    const int keyIndex = findField(m_keyField);
    // The key is read before the re-read so the cursor can return to the same row afterwards.
    const QVariant key = keyIndex >= 0 && !isEmpty() ? fieldByName(m_keyField).value() : QVariant();
    const int pos = recNo();
    DbConnection& c = requireConnection();
    SourcedResult r = c.select(m_sql, m_params);
    openWith(std::move(r.fields), std::move(r.rows));
    // With a key field, the cursor goes back to the row with the same key value. Without one it
    // goes back to the same record number, e.g. record 5 stays record 5. A key field that is
    // present but empty or NULL restores neither.
    if (key.isValid()) {
        locate(m_keyField, key);
    } else if (keyIndex < 0 && pos > 0) {
        setRecNo(pos);
    }
}

QString Dataset::tableFromSelect(const QString& sql)
{
    // Matches only "select ... from name" or "schema.name", each part plain or double-quoted with
    // "" escapes, followed by the end, ";" or one of the listed clause keywords. A comma or join
    // after the name does not fit that pattern.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s.+?\sfrom\s+((?:"(?:[^"]|"")+"|[A-Za-z_][\w$]*)(?:\s*\.\s*(?:"(?:[^"]|"")+"|[A-Za-z_][\w$]*))?))"
                       R"(\s*(?:$|;|(?:where|order|group|limit|offset|for|having|window|union|except|intersect)\b))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(sql);
    if (!m.hasMatch())
        return {};
    QString table = m.captured(1);
    // "env . x" -> "env.x" (blanks around the dot only; quoted names are kept as written)
    static const QRegularExpression dot(QStringLiteral(R"(^((?:"(?:[^"]|"")+"|[^\s."]+))\s*\.\s*)"));
    // Example: 'env . "STMS0000"' becomes 'env."STMS0000"'.
    table.replace(dot, QStringLiteral("\\1."));
    if (table.compare(u"select", Qt::CaseInsensitive) == 0)
        return {};
    return table;
}

QString Dataset::updateTable() const
{
    // An explicit m_updateTable wins. Otherwise the table is parsed from the current text on every
    // call.
    return m_updateTable.isEmpty() ? tableFromSelect(m_sql) : m_updateTable;
}

QString Dataset::requireTable() const
{
    const QString t = updateTable();
    if (t.isEmpty())
        fail(QStringLiteral("No table to write: the statement is not a simple select from one table"));
    return t;
}

int Dataset::requireKeyIndex() const
{
    const int k = findField(m_keyField);
    if (k < 0)
        fail(QStringLiteral("Key field '%1' not found").arg(m_keyField));
    return k;
}

void Dataset::writeRow(Row& row, const QList<bool>& changed, bool inserted, const Row& oldRow)
{
    if (!m_connection)
        fail(QStringLiteral("Connection is not defined"));
    DbConnection& c = *m_connection;
    const QString table = requireTable();
    const QList<FieldDef>& defs = fieldDefs();
    // When originColumnName is empty, the field's own name is used; the name is quoted either way.
    auto columnOf = [&](int i) {
        const QString origin = c.originColumnName(defs.at(i));
        return DbConnection::quoteIdentifier(origin.isEmpty() ? defs.at(i).name : origin);
    };

    if (!inserted) {
        QStringList sets;
        QVariantList params;
        for (int i = 0; i < defs.size(); ++i) {
            if (!changed.value(i))
                continue;
            // Only changed fields are written, each taking the next $n. Changes to fields 2 and 5
            // give "c2=$1,c5=$2", and the key then becomes $3.
            params << paramFor(defs.at(i), row.at(i));
            sets << columnOf(i) + QStringLiteral("=$%1").arg(params.size());
        }
        if (sets.isEmpty())
            return;
        const int k = requireKeyIndex();
        // The key comes from oldRow, so a row whose key was edited is still found by its stored
        // key.
        const QVariant key = oldRow.value(k);
        if (!key.isValid())
            fail(QStringLiteral("Key field '%1' is NULL").arg(m_keyField));
        params << key;
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=$%4")
                                .arg(table, sets.join(u','), columnOf(k))
                                .arg(params.size());
        // Zero affected rows means the row is gone or its key no longer matches.
        if (c.execute(sql, params) == 0)
            fail(kRecordChanged);
        return;
    }

    QStringList cols, marks;
    QVariantList params;
    for (int i = 0; i < defs.size(); ++i) {
        if (!changed.value(i))
            continue;
        params << paramFor(defs.at(i), row.at(i));
        cols << columnOf(i);
        marks << QStringLiteral("$%1").arg(params.size());
    }
    // Read back: the key and every unwritten plain column of the same table.
    const int k = findField(m_keyField);
    QList<int> back;
    QStringList returning;
    if (k >= 0 && !changed.value(k)) {
        back << k;
        returning << columnOf(k);
    }
    for (int i = 0; i < defs.size(); ++i) {
        if (i == k || changed.value(i) || defs.at(i).tableColumn <= 0)
            continue;
        // Only columns of the key's table are read back. Without a key field, only fields with
        // tableOid 0 qualify.
        if (k >= 0 && defs.at(i).tableOid != defs.at(k).tableOid)
            continue;
        if (k < 0 && defs.at(i).tableOid != 0)
            continue; // PostgreSQL without the key: the source table cannot be told
        const QString origin = c.originColumnName(defs.at(i));
        if (origin.isEmpty())
            continue;
        back << i;
        returning << DbConnection::quoteIdentifier(origin);
    }
    // With no changed field the insert uses DEFAULT VALUES, since an empty column list is not
    // valid SQL.
    QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u','));
    if (!returning.isEmpty())
        sql += QStringLiteral(" RETURNING ") + returning.join(u',');
    const QueryResult r = c.query(sql, params);
    if (!r.rows.isEmpty()) {
        const Row& got = r.rows.first();
        // j walks the RETURNING columns in the same order as back, which maps each one to its
        // field.
        for (int j = 0; j < back.size() && j < got.size(); ++j) {
            const int i = back.at(j);
            // A returned value that does not convert to the field's type is kept as returned,
            // instead of failing an insert that already happened.
            try {
                row[i] = convertFieldValue(defs.at(i).type, got.at(j));
            } catch (const EDatabaseError&) {
                row[i] = got.at(j);
            }
        }
    }
}

void Dataset::removeRow(const Row& row)
{
    if (!m_connection)
        fail(QStringLiteral("Connection is not defined"));
    DbConnection& c = *m_connection;
    const QString table = requireTable();
    const int k = requireKeyIndex();
    // The key comes from the row itself. Zero deleted rows means the row was already gone or its
    // key had changed.
    const QVariant key = row.value(k);
    if (!key.isValid())
        fail(QStringLiteral("Key field '%1' is NULL").arg(m_keyField));
    const QString origin = c.originColumnName(fieldDef(k));
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2=$1")
                            .arg(table, DbConnection::quoteIdentifier(origin.isEmpty() ? fieldDef(k).name : origin));
    if (c.execute(sql, {key}) == 0)
        fail(kRecordChanged);
}
