/*
 * Counts the statements run against the current database with the pg_stat_statements extension
 * when the server preloads it. The constructor checks shared_preload_libraries, creates the
 * extension and records whether counting works. reset clears the counters, and calls sums the
 * calls of statements whose text matches a pattern. Both go through ask, which runs one query on
 * the shared connection and ends the benchmark on a database error.
 */
#include "StatementCount.h"

#include "BenchProcess.h"
#include "DbError.h"

StatementCount::StatementCount(PgConnection& pg) : m_pg(pg)
{
    try {
        m_available = pg.query(QStringLiteral("select current_setting('shared_preload_libraries') ~ "
                                              "'pg_stat_statements'"))
                          .rows.at(0)
                          .at(0)
                          .toBool();
        if (m_available)
            pg.execute(QStringLiteral("create extension if not exists pg_stat_statements"));
    } catch (const EDatabaseError&) {
        m_available = false;
    }
}

void StatementCount::reset()
{
    if (m_available)
        ask(QStringLiteral("select pg_stat_statements_reset()"));
}

qint64 StatementCount::calls(const QString& pattern) const
{
    if (!m_available)
        return -1;
    return ask(QStringLiteral("select coalesce(sum(calls), 0)::int8 from pg_stat_statements "
                              "where dbid = (select oid from pg_database where datname = current_database()) "
                              "and query ilike $1 and query not ilike '%pg_stat_statements%'"),
               {pattern})
        .toLongLong();
}

QVariant StatementCount::ask(const QString& sql, const QVariantList& params) const
{
    try {
        return m_pg.query(sql, params).rows.value(0).value(0);
    } catch (const EDatabaseError& e) {
        die(QStringLiteral("pg_stat_statements: ") + e.message());
    }
}
