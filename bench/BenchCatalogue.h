#pragma once

// The benchmarks' data: a database of their own with the catalogue schema (sql/catalogue.sql),
// reached through libpq's environment (pg_virtualenv or PG* variables), and random file contents.

#include "PgConnection.h"

#include <QByteArray>
#include <QString>

// Connection parameters of the benchmark database name.
PgConnection::Parameters benchDatabase(const QString& name);

// Drops name when it exists, creates it afresh and loads the catalogue schema into it.
void createCatalogueDatabase(const QString& name);
// Drops name; errors are ignored (the cluster is thrown away anyway).
void dropDatabase(const QString& name);

// size random bytes (seeded, so every run writes the same) into the file path.
void writeRandomFile(const QString& path, qint64 size, quint32 seed);
// Hex MD5 of the file path.
QByteArray md5OfFile(const QString& path);

// Statements the server ran for the benchmark database since the last reset, counted by
// pg_stat_statements; not available when the cluster does not preload it.
class StatementCount {
public:
    explicit StatementCount(PgConnection& pg);

    bool available() const { return m_available; }
    void reset();
    // Statements that read a body (a select naming the body column); -1 when not counted.
    qint64 bodyStatements() const { return calls(QStringLiteral("select%body%")); }
    // Calls of the statements whose text matches pattern (ILIKE); -1 when not counted.
    qint64 calls(const QString& pattern) const;

private:
    QVariant ask(const QString& sql) const;

    PgConnection& m_pg;
    bool m_available = false;
};
