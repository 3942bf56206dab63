#pragma once

// One interface for the two databases: the PostgreSQL catalogue (PgConnection) and the local
// SQLite comparison store (SqliteConnection). All errors are thrown as EDatabaseError.
//
// Statements take bind parameters written $1, $2, ... (in both databases) given as a QVariantList:
//   invalid QVariant -> NULL; QByteArray -> binary (bytea / BLOB), never copied by us (a
//   QByteArray::fromRawData over a mapped file goes to the server as it is); bool; any integer;
//   double; QString; QDate / QTime / QDateTime -> "yyyy-MM-dd hh:mm:ss.zzz" text (the local
//   wall-clock value, no time zone). PostgreSQL infers each parameter's type from the statement
//   (typed "unknown"), so "where id=$1" takes an integer or a text alike.

#include "RowSet.h"

#include <QString>
#include <QVariantList>

#include <memory>

// The rows of one executed statement.
struct QueryResult {
    QList<FieldDef> fields;
    QList<Row> rows;
    qint64 affectedRows = 0; // INSERT/UPDATE/DELETE count (also with RETURNING); 0 otherwise
};

// One statement with its bind parameters, for queryInTransaction().
struct BoundStatement {
    QString sql;
    QVariantList params;
};

// The rows of one executed statement, read through a source (see RowSource.h).
struct SourcedResult {
    QList<FieldDef> fields;
    std::unique_ptr<RowSource> rows;
};

class DbConnection;

// One statement parsed once and run many times with new bind parameters (the rows of an insert).
// Usable while the connection that made it stays open; after a reconnect execute() throws.
class PreparedStatement {
public:
    virtual ~PreparedStatement();
    // Runs the statement with params; returns the number of rows it changed.
    virtual qint64 execute(const QVariantList& params) = 0;

protected:
    // A statement of the session connection has open now.
    explicit PreparedStatement(const DbConnection& connection);
    // Whether that session is still open.
    bool sameSession() const;
    // Throws EDatabaseError when that session has ended.
    void requireSession() const;

private:
    const DbConnection& m_owner;
    quint64 m_session;
};

class DbConnection {
public:
    virtual ~DbConnection();

    // The exception class name of this driver's errors: "EPgError" or "ESQLiteError".
    virtual QString errorClassName() const = 0;

    // Connects; throws on failure (connection stays closed). Open already: nothing.
    virtual void open() = 0;
    // Disconnects; closed already: nothing. An open transaction is rolled back by the server.
    virtual void close() noexcept = 0;
    virtual bool isOpen() const = 0;
    // Connects when closed (and stays connected on success), then checks that the database
    // answers. false on any error, silently (never throws); after a failed ping the connection
    // is closed.
    virtual bool ping() noexcept = 0;

    // Runs one statement (connecting first when closed) and returns all its rows in memory.
    virtual QueryResult query(const QString& sql, const QVariantList& params = {}) = 0;
    // The same, its rows read through a source that may decode a value only when it is read.
    // By default the rows of query(), decoded already.
    virtual SourcedResult select(const QString& sql, const QVariantList& params = {});
    // Runs one statement without keeping rows; returns the number of rows it changed.
    virtual qint64 execute(const QString& sql, const QVariantList& params = {}) = 0;
    // Runs statements in order as one transaction and returns each one's rows. Each statement
    // sees what the ones before it did and the locks they took. The first failure rolls the whole
    // transaction back and is thrown. By default a Transaction around query(); a driver may send
    // them together (PostgreSQL, outside a transaction: one round trip).
    virtual QList<QueryResult> queryInTransaction(const QList<BoundStatement>& statements);
    // Parses one statement (connecting first when closed) for many runs.
    virtual std::unique_ptr<PreparedStatement> prepare(const QString& sql) = 0;

    // The name of the table column a result column comes from (an alias "naz as n" gives "naz"),
    // empty when it is computed. Used by Dataset to write rows back.
    virtual QString originColumnName(const FieldDef& field);

    // "name" with embedded double quotes doubled, for column names written into statements.
    static QString quoteIdentifier(const QString& name);

    // Transactions (prefer the RAII Transaction of Transaction.h). Nested begins use savepoints.
    // Closing the connection forgets them. A snapshot is read-only and sees one state of the
    // database for all its statements (inside a caller's transaction: that transaction's).
    void beginTransaction(bool snapshot = false);
    void commitTransaction();
    void rollbackTransaction();
    int transactionDepth() const { return m_txDepth; }
    // The statement that begins a snapshot transaction.
    virtual QString snapshotBeginStatement() const { return QStringLiteral("BEGIN"); }

    // Counts the connections made: a prepared statement belongs to one of them.
    quint64 session() const { return m_session; }

protected:
    // For close(): the server dropped the transaction with the session.
    void resetTransactionDepth() { m_txDepth = 0; }
    // For open(): a new session has begun.
    void sessionStarted() { ++m_session; }

private:
    int m_txDepth = 0;
    quint64 m_session = 0;
};
