#pragma once

// Connection to a PostgreSQL server through libpq.
//
// Parameters are keyword/value pairs given to PQconnectdbParams. Keys may be libpq keywords
// (host, hostaddr, port, dbname, user, password, sslmode, connect_timeout, ...) or the design's
// FireDAC names, translated: Server -> host, Database -> dbname, Port -> port, User_Name -> user,
// Password -> password; DriverID and CharacterSet are accepted and ignored (the client encoding is
// always UTF8). Keys with empty values are left out, so libpq's environment (PGHOST, PGPORT,
// PGUSER, PGPASSWORD, PGDATABASE, ...) and ~/.pgpass apply to them.
// Always added: connect_timeout=5 (unless given), keepalives=1, keepalives_idle=30,
// keepalives_interval=10, keepalives_count=3, client_encoding=UTF8, application_name=Kor5100.
// After connecting, "SET standard_conforming_strings = on" runs (so Quoted texts with doubled
// apostrophes and backslashes are exact).
// Results come in libpq's binary format and are decoded to QVariants: bool, bytea, char, name,
// int2/int4 (Int32), int8/oid (Int64), text, varchar, bpchar, float4/float8, numeric (decimal
// text, FieldType::Numeric), date, time, timestamp (local QDateTime, no time zone), timestamptz
// (converted to local time); any other type is fetched as text (FieldType::Text).
// Error messages are libpq's and the server's; they may name the host, database and user, never
// the password; the connection string is never echoed.
// Every statement waits for the server at most the silence limit (30 s unless set) without a byte:
// a server that stays connected and stops answering, before or in the middle of a result, gets a
// cancel request, the connection is closed and EPgError "serwer <host> nie odpowiada od <n> s"
// is thrown. The connection is in libpq's non-blocking mode, so sending waits the same way.

#include "DbConnection.h"
#include "DbHandles.h"

#include <QHash>
#include <QPair>

#include <exception>
#include <functional>

class PgPrepared;

class PgConnection : public DbConnection {
public:
    using Parameters = QList<QPair<QString, QString>>;

    PgConnection() = default;
    explicit PgConnection(Parameters parameters);
    ~PgConnection() override;

    // Parameters take effect at the next open().
    void setParameters(const Parameters& parameters);
    // Sets (replacing a key already present, names compared without case) one parameter.
    void setParameter(const QString& key, const QString& value);
    const Parameters& parameters() const { return m_parameters; }

    // While a SingleAttempt lives, a connection attempt that failed is not made again: open()
    // throws its error at once. For the steps of one task that each would connect, so that a
    // server that does not answer costs the task one time-out, not one per step. Scopes nest.
    class SingleAttempt {
    public:
        explicit SingleAttempt(PgConnection& connection);
        ~SingleAttempt();
        SingleAttempt(const SingleAttempt&) = delete;
        SingleAttempt& operator=(const SingleAttempt&) = delete;

    private:
        PgConnection& m_connection;
    };

    // How long a statement waits for the next byte from the server, in seconds.
    void setSilenceLimit(int seconds) { m_silenceSeconds = seconds; }
    int silenceLimit() const { return m_silenceSeconds; }

    // Splits a libpq connection string ("host=h port=5432 dbname=d ..." or a postgresql:// URI)
    // into pairs with libpq's own parser, in libpq's order of keywords; a key the text gives empty
    // (host='') is kept, empty. A text libpq refuses throws EPgError "invalid connection string"
    // without any part of the text.
    static Parameters parseConnectionString(const QString& conninfo);

    QString errorClassName() const override { return QStringLiteral("EPgError"); }
    QString snapshotBeginStatement() const override
    {
        return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    void open() override;
    void close() noexcept override;
    bool isOpen() const override;
    bool ping() noexcept override;
    QueryResult query(const QString& sql, const QVariantList& params = {}) override;
    // Keeps the PGresult and decodes a value when it is read.
    SourcedResult select(const QString& sql, const QVariantList& params = {}) override;
    qint64 execute(const QString& sql, const QVariantList& params = {}) override;
    // Outside a transaction: BEGIN, the statements and COMMIT sent together in libpq's pipeline
    // mode and their results read afterwards, so the server is waited for once; after a failure
    // the rest is skipped by the server and the transaction rolled back. Inside one: the default.
    QList<QueryResult> queryInTransaction(const QList<BoundStatement>& statements) override;
    // A named statement of this session; a binary (QByteArray) value needs a statement that
    // types its parameter as bytea.
    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;

    // From pg_attribute, cached per connection (one statement per table at most).
    QString originColumnName(const FieldDef& field) override;

    // The libpq handle while open (nullptr when closed, in non-blocking mode), for code that drives
    // libpq itself.
    PGconn* handle() const { return m_conn.get(); }
    // Runs a statement with binary results and returns the checked PGresult (status TUPLES_OK or
    // COMMAND_OK); throws EPgError otherwise. Connects first when closed.
    PgResultPtr exec(const QString& sql, const QVariantList& params, int resultFormat = 1);
    // Runs a statement in single-row mode: onRow gets each row's result (binary format) as it
    // arrives, so memory holds one row at a time. An exception from onRow cancels the statement
    // and passes on; a failed statement throws EPgError.
    using RowHandler = std::function<void(const PGresult*)>;
    void execRows(const QString& sql, const QVariantList& params, const RowHandler& onRow);
    // Runs a "COPY ... FROM STDIN" statement and sends what next() gives, slice after slice, until
    // it gives an empty slice; each slice is on its way to the server before the next is asked
    // for, so memory holds about one slice. An exception from next() ends the COPY as failed
    // (nothing is copied) and passes on. Returns the number of rows copied; a failed statement
    // throws EPgError.
    using CopySource = std::function<QByteArray()>;
    qint64 copyIn(const QString& sql, const CopySource& next);
    // Decodes a PGresult (binary or text format) into fields and rows.
    static QueryResult decode(const PGresult* result);

private:
    friend class PgPrepared;
    // Connects, whatever failed before.
    void connect();
    // The one way a statement runs: sends sql (params given: the extended protocol with results
    // in resultFormat; none: the simple protocol, so a text of several statements runs), then
    // takes every result off the connection, so that the next statement finds it idle. With onRow
    // the rows come one at a time (single-row mode). Returns the last result that is no single
    // row; the first failed one is thrown as EPgError.
    PgResultPtr run(const QString& sql, const QVariantList* params, int resultFormat, const RowHandler* onRow);
    // Sends sql with params by the extended protocol, results in resultFormat; false when libpq
    // refused it.
    bool sendParams(const QString& sql, const QVariantList& params, int resultFormat);
    // The second half of run(): after a statement was sent (sent false: libpq refused it), takes
    // its results off the connection. extended: the statement went by the extended protocol.
    PgResultPtr collect(bool sent, bool extended, const RowHandler* onRow);
    // Sends what libpq still holds of the statement.
    void flush();
    // Waits for the statement's next result and takes it; null when it has no more.
    PgResultPtr nextResult();
    // Waits until every result of the statement has come, dropping them.
    void drainResults();
    // Waits for the server (to read, or with sending also to write) and reads what came.
    void awaitServer(bool sending);
    [[noreturn]] void throwSilence();
    [[noreturn]] void throwConnError(const QString& prefix);
    // The error of a failed statement result (r may be null), closing a connection that was lost.
    [[noreturn]] void throwResultError(const PGresult* r, ExecStatusType st);
    QString scrub(QString message) const;
    Parameters m_parameters;
    int m_silenceSeconds = 30;
    int m_attemptScopes = 0;
    std::exception_ptr m_failedAttempt;
    PgConnPtr m_conn;
    QHash<quint64, QString> m_attributeNames;
    quint64 m_preparedCount = 0;
};
