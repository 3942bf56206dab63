#pragma once

// Statements the server ran for the current database since the last reset, counted by
// pg_stat_statements; not available when the cluster does not preload it (scripts/bench does).
// The counter's own statements name pg_stat_statements and are never counted.

#include "PgConnection.h"

class StatementCount {
public:
    explicit StatementCount(PgConnection& pg);

    bool available() const { return m_available; }
    void reset();
    // Statements that read a body (a select naming the body column); -1 when not counted.
    qint64 bodyStatements() const { return calls(QStringLiteral("select%body%")); }
    // Calls of the statements whose text matches pattern (ILIKE; "%" for all); -1 when not counted.
    qint64 calls(const QString& pattern = QStringLiteral("%")) const;

private:
    QVariant ask(const QString& sql, const QVariantList& params = {}) const;

    PgConnection& m_pg;
    bool m_available = false;
};
