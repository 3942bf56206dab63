#pragma once

// Moving a file's bytes between a binary column (PostgreSQL bytea, SQLite BLOB) of one row,
// found by its key, and a file on disk, without holding the value twice.
//
// readBodyToFile writes the target through QSaveFile (a temporary file in the target's folder,
// renamed over the target when complete, then an fsync of the folder): a failed read leaves the
// old file as it was and no temporary file behind; readBodyInto leaves placing and flushing to
// its caller. The value is fetched in slices ("select length(<col>),
// substr(<col>, 1, $2) ... where <key>=$1", then "select substr(<col>, $2, $3) ..."), so memory
// stays at about one slice however large the body, and a body of one slice takes one statement.
// Writing maps the file (QFile::map) and sends it as one binary bind parameter, no copy of ours;
// a zero-byte file writes an empty value (not NULL).
// Failures throw EDatabaseError: the connection's class for database errors; "EFCreateError",
// "EWriteError" or "EReadError" for files, the message naming the path and the cause; a missing
// row: "EDatabaseError" "Row <key>=<id> not found in <table>".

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
qint64 readBodyToFile(DbConnection& connection, qint64 id, const QString& path,
                      const BodyColumn& where = {}, const BodyProgress& progress = {},
                      qint64 sliceBytes = DefaultBodySlice);

// Writes the body of row id into out (open for writing) as it comes, nothing synced; path names
// the file in errors. For callers that place and flush the file themselves. Returns the bytes written.
qint64 readBodyInto(DbConnection& connection, qint64 id, QIODevice& out, const QString& path,
                    const BodyColumn& where = {}, const BodyProgress& progress = {},
                    qint64 sliceBytes = DefaultBodySlice);

// The body of row id in memory (small values: icons); NULL -> empty.
QByteArray readBody(DbConnection& connection, qint64 id, const BodyColumn& where = {});

// Stores the file's bytes into the body of row id (the row must exist). Returns the file's size.
qint64 writeBodyFromFile(DbConnection& connection, qint64 id, const QString& path,
                         const BodyColumn& where = {});

// Stores bytes into the body of row id (the row must exist).
void writeBody(DbConnection& connection, qint64 id, const QByteArray& bytes,
               const BodyColumn& where = {});
