#pragma once

// Moving a file's bytes between a binary column (PostgreSQL bytea, SQLite BLOB) of one row,
// found by its key, and a file on disk, without holding the value twice.
//
// fetchBodyToFile writes the target through the file layer (a staged file in the target's folder,
// put in place when complete and on the disk): a failed read leaves the old file as it was and no
// staged file behind; fetchBodyInto leaves placing and flushing to its caller. The value is
// fetched in slices ("select length(<col>), substr(<col>, 1, $2) ... where <key>=$1", then
// "select substr(<col>, $2, $3) ..."), so memory stays at about one slice however large the body,
// and a body of one slice takes one statement. All slices of a body are read in one read-only
// snapshot, so a body replaced meanwhile by another session arrives whole, old or new.
// Writing maps the file (QFile::map) and sends it as one binary bind parameter, no copy of ours;
// a zero-byte file writes an empty value (not NULL).
// Failures throw EDatabaseError for the database (the connection's class; a missing row:
// "EDatabaseError" "Row <key>=<id> not found in <table>") and FileError for the file, naming the
// path and the cause.

#include "DbConnection.h"

#include <functional>

class QIODevice;

// Where the bytes are: table as written in statements, binary column, key column.
struct BodyColumn {
    QString table = QStringLiteral("env.\"PLKS0000\"");
    QString column = QStringLiteral("body");
    QString keyField = QStringLiteral("id");
};

// Progress of a transfer: bytes done of total; called after every slice.
using BodyProgress = std::function<void(qint64 done, qint64 total)>;

constexpr qint64 DefaultBodySlice = 4 * 1024 * 1024;

// Writes the body of row id into path (created or replaced; a NULL body gives a 0-byte file).
// Returns the number of bytes written.
qint64 fetchBodyToFile(DbConnection& connection, qint64 id, const QString& path,
                      const BodyColumn& where = {}, const BodyProgress& progress = {},
                      qint64 sliceBytes = DefaultBodySlice);

// Writes the body of row id into out (open for writing) as it comes, nothing synced; path names
// the file in errors. For callers that place and flush the file themselves. Returns the bytes written.
qint64 fetchBodyInto(DbConnection& connection, qint64 id, QIODevice& out, const QString& path,
                    const BodyColumn& where = {}, const BodyProgress& progress = {},
                    qint64 sliceBytes = DefaultBodySlice);

// A whole body as it arrives: its row and its bytes, valid during the call.
using BodyArrived = std::function<void(qint64 id, const char* data, qint64 size)>;

// The bodies of the rows ids by one statement, for many small files: each body of at most
// inlineBytes goes whole to arrived as it comes (one row in memory at a time). Returns the ids of
// the longer bodies, left to fetchBodyInto; an id neither passed nor returned has no row. Off
// PostgreSQL every id is returned.
QList<qint64> fetchSmallBodies(DbConnection& connection, const QList<qint64>& ids, qint64 inlineBytes,
                               const BodyArrived& arrived, const BodyColumn& where = {});

// The body of row id in memory (small values: icons); NULL -> empty.
QByteArray readBody(DbConnection& connection, qint64 id, const BodyColumn& where = {});

// Stores the file's bytes into the body of row id (the row must exist). Returns the file's size.
qint64 storeBodyFromFile(DbConnection& connection, qint64 id, const QString& path,
                         const BodyColumn& where = {});

// Stores bytes into the body of row id (the row must exist).
void writeBody(DbConnection& connection, qint64 id, const QByteArray& bytes,
               const BodyColumn& where = {});
