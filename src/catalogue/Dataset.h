#pragma once

// A query bound to a connection (the design's FireDAC query): statement text, open (all rows kept
// in memory), navigation and field access (RowSet), and writing of edited, appended and deleted
// rows back to one table by its key field.
//
//   Dataset q(&pg, "QPlks_");
//   q.setSql("Select id,naz,lpk From env.\"PLKS0000\" Where stms_id=7 Order by lpk");
//   q.open();
//   for (q.first(); !q.eof(); q.next()) use(q.fieldByName("naz").asString());
//   q.append(); q.fieldByName("naz").setString("a.txt"); q.post();   // id read back
//   int id = q.fieldByName("id").asInteger();
//
// Writing (post, deleteRecord) needs the table (updateTable(): set by the caller, or derived from
// a simple statement "select <list> from <table> [where|order|group|limit|;|end]" with a single
// table name, schema-qualified and quoted names kept as written) and the key field (default "id",
// a field of the row set when a row is edited or deleted). Without them post/delete of an edited
// row throw EDatabaseError.
//   Edit row:   UPDATE <table> SET "<f>"=$1,... WHERE "<key>"=$n, only the fields written since
//               edit(); nothing written -> no statement. The key value is the one the row had
//               before edit(). Zero rows changed -> EDatabaseError "Record not found or changed".
//   Append row: INSERT INTO <table> ("<f>",...) VALUES ($1,...) RETURNING "<key>" plus every
//               field of the row set that was not written and is a plain column of the same table
//               (PostgreSQL: same source table as the key), so database defaults (a generated id,
//               lpk from a sequence) are read back into the row. Nothing written -> DEFAULT VALUES.
//   Delete:     DELETE FROM <table> WHERE "<key>"=$1.
// Field names are written quoted as the database reported them. All values go as bind parameters.

#include "DbConnection.h"
#include "RowSet.h"

class Dataset : public RowSet {
public:
    explicit Dataset(DbConnection* connection = nullptr, QString name = QStringLiteral("Query"));
    ~Dataset() override;

    DbConnection* connection() const { return m_connection; }
    // Another connection for the next statements; the dataset is closed first.
    void setConnection(DbConnection* connection);

    // Statement text; setting it closes the dataset (as the design's layer does) and clears the
    // parameters.
    const QString& sql() const { return m_sql; }
    void setSql(const QString& sql);
    // Bind parameters $1, $2, ... of the statement (see DbConnection.h).
    void setParams(const QVariantList& params) { m_params = params; }
    const QVariantList& params() const { return m_params; }

    // Runs the statement (connecting the connection when closed) and keeps all rows; the first
    // row becomes current. Open already: nothing. No connection or an empty statement:
    // EDatabaseError ("<name>: Connection is not defined" / "<name>: Command text must not be
    // empty"); a database error: the connection's EDatabaseError ("EPgError"...), the dataset
    // stays closed. A statement without a result set (UPDATE ...) opens an empty dataset with
    // no fields.
    void open();
    // Closes (an Edit/Insert row is dropped, not posted); field definitions stay readable.
    void close();
    // Runs the statement without opening the dataset (the dataset is closed first); returns the
    // number of rows it changed. Errors as open().
    qint64 execSql();
    // Re-runs the statement; the current row stays current when its key value is found again
    // (else the first row). An Edit/Insert row is posted first. Closed: opens.
    void refresh();

    // Key field for post/delete/refresh: "id" by default (name compared without case).
    const QString& keyField() const { return m_keyField; }
    void setKeyField(const QString& field) { m_keyField = field; }
    // Table written by post/delete, as written in statements (env."PLKS0000"); empty: derived
    // from the statement each time it is needed.
    QString updateTable() const;
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    // The single table of a simple "select ... from <table> ..." statement; empty when the
    // statement is not one (a join, a comma list, a sub-select after from, not a select).
    static QString tableFromSelect(const QString& sql);

protected:
    void writeRow(Row& row, const QList<bool>& changed, bool inserted, const Row& oldRow) override;
    void removeRow(const Row& row) override;

private:
    DbConnection& requireConnection() const;
    int requireKeyIndex() const;
    QString requireTable() const;

    DbConnection* m_connection;
    QString m_sql;
    QVariantList m_params;
    QString m_keyField = QStringLiteral("id");
    QString m_updateTable;
};
