#pragma once

// The benchmarks' data: a database of their own with the catalogue schema (sql/catalogue.sql),
// reached through libpq's environment (pg_virtualenv or PG* variables), and random file contents.

#include "DbHandles.h"
#include "PgConnection.h"

#include <QByteArray>
#include <QString>

// Connection parameters of the benchmark database name.
PgConnection::Parameters benchDatabase(const QString& name);
// Points the program's catalogue (KOR5100_CATALOGUE) at the benchmark database name, every
// built-in value emptied so that libpq's environment applies.
void useBenchCatalogue(const QString& name);
// A plain libpq connection to the benchmark database name, for the baselines; a failure ends the
// benchmark.
PgConnPtr plainConnection(const QString& name);

// Drops name when it exists, creates it afresh and loads the catalogue schema into it.
void createCatalogueDatabase(const QString& name);
// Drops name; errors are ignored (the cluster is thrown away anyway).
void dropDatabase(const QString& name);

// size random bytes (seeded, so every run writes the same) into the file path.
void writeRandomFile(const QString& path, qint64 size, quint32 seed);
// Hex MD5 of the file path.
QByteArray md5OfFile(const QString& path);


// The baseline of every fetch: the body of the row named naz read whole by plain libpq (on the open
// connection c) in binary, written into path + ".new", fsync'ed and renamed over path. Returns the
// body's length; any failure ends the benchmark.
qint64 plainBodyRead(PGconn* c, const QString& naz, const QString& path);
// The baseline of every store: the file path read whole into memory and run as the binary
// parameter $1 of the statement sql (with text as $2 when given). Returns the body's length; any
// failure ends the benchmark.
qint64 plainBodyWrite(PGconn* c, const char* sql, const QString& path, const QByteArray& text = {});
