#pragma once

// Connection to an SQLite database file (created when missing), with the interface of
// DbConnection. Parameters are written $1, $2, ... (or ?). Column types follow each column's
// declared type (INT* -> Int64, CHAR/CLOB/TEXT -> Text, BLOB -> Bytes, REAL/FLOA/DOUB -> Double,
// BOOL -> Boolean, DATE/TIME -> DateTime when the value is a date text, NUMERIC/DECIMAL -> Double)
// and, for expressions without one, the type of the first non-NULL value. Errors: "ESQLiteError".
// query() and execute() run every statement of a text of several (separated by ";"); query()
// returns the rows of the last one that has result columns. Waits up to 5 s for a locked file.

#include "DbConnection.h"
#include "DbHandles.h"

class SqliteConnection : public DbConnection {
public:
    SqliteConnection() = default;
    explicit SqliteConnection(QString path);
    ~SqliteConnection() override;

    const QString& path() const { return m_path; }

    QString errorClassName() const override { return QStringLiteral("ESQLiteError"); }
    void open() override;
    void close() noexcept override;
    bool isOpen() const override { return bool(m_db); }
    bool ping() noexcept override;
    QueryResult query(const QString& sql, const QVariantList& params = {}) override;
    qint64 execute(const QString& sql, const QVariantList& params = {}) override;
    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;

    sqlite3* handle() const { return m_db.get(); }

private:
    QueryResult run(const QString& sql, const QVariantList& params, bool keepRows);
    QString m_path;
    SqlitePtr m_db;
};
