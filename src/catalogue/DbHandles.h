/*
 * Each deleter accepts a null pointer, so resetting or destroying an empty handle does nothing.
 */
#pragma once

// Owning handles of the C libraries: move-only, the library's release function as deleter.

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

struct PgConnCloser {
    void operator()(PGconn* c) const noexcept { if (c) PQfinish(c); }
};
struct PgResultCloser {
    void operator()(PGresult* r) const noexcept { if (r) PQclear(r); }
};
struct SqliteCloser {
    // sqlite3_close_v2 defers the close while statements are still unfinalized.
    void operator()(sqlite3* db) const noexcept { if (db) sqlite3_close_v2(db); }
};
struct SqliteStmtCloser {
    void operator()(sqlite3_stmt* s) const noexcept { if (s) sqlite3_finalize(s); }
};

using PgConnPtr = std::unique_ptr<PGconn, PgConnCloser>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultCloser>;
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStmtPtr = std::unique_ptr<sqlite3_stmt, SqliteStmtCloser>;
