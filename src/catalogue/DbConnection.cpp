/*
 * Holds the parts every driver shares. select and queryInTransaction are built on the driver's own
 * query(). quoteIdentifier quotes column names. A depth counter maps nested transaction calls onto
 * BEGIN/COMMIT/ROLLBACK at the outer level and on savepoints named by depth inside. A
 * PreparedStatement records the connection's session number when it is made, and requireSession
 * refuses it once the connection is closed or has since reconnected.
 */
#include "DbConnection.h"

#include "DbError.h"
#include "Transaction.h"

PreparedStatement::PreparedStatement(const DbConnection& connection)
    : m_owner(connection), m_session(connection.session())
{
}

PreparedStatement::~PreparedStatement() = default;

// A closed connection fails the check, and so does a reopened one, because open() has since raised
// the session number.
bool PreparedStatement::sameSession() const { return m_owner.isOpen() && m_owner.session() == m_session; }

void PreparedStatement::requireSession() const
{
    if (!sameSession())
        throw EDatabaseError(m_owner.errorClassName(), QStringLiteral("The prepared statement was lost with the connection"));
}

DbConnection::~DbConnection() = default;

SourcedResult DbConnection::select(const QString& sql, const QVariantList& params)
{
    QueryResult r = query(sql, params);
    // query() has already decoded the rows, so the DecodedRows source only hands them out.
    return {std::move(r.fields), std::make_unique<DecodedRows>(std::move(r.rows))};
}

QList<QueryResult> DbConnection::queryInTransaction(const QList<BoundStatement>& statements)
{
    // If query() throws, commit() is skipped and the results gathered so far are dropped with the
    // exception.
    Transaction tx(*this);
    QList<QueryResult> results;
    for (const BoundStatement& s : statements)
        results.append(query(s.sql, s.params));
    tx.commit();
    return results;
}

QString DbConnection::originColumnName(const FieldDef& field)
{
    return field.originName;
}

QString DbConnection::quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

void DbConnection::beginTransaction(bool snapshot)
{
    // Trace: the first begin sends BEGIN and raises the depth to 1. A nested begin sends SAVEPOINT
    // kor_sp_1 and raises it to 2.
    if (m_txDepth == 0)
        execute(snapshot ? snapshotBeginStatement() : QStringLiteral("BEGIN"));
    else
        execute(QStringLiteral("SAVEPOINT kor_sp_%1").arg(m_txDepth));
    // The depth is raised only after execute() succeeds, so a failed BEGIN leaves the count
    // unchanged.
    ++m_txDepth;
}

void DbConnection::commitTransaction()
{
    if (m_txDepth <= 0)
        return;
    // Lowering the depth before building the statement makes the name match its begin: depth 2
    // releases kor_sp_1.
    --m_txDepth;
    if (m_txDepth == 0)
        execute(QStringLiteral("COMMIT"));
    else
        execute(QStringLiteral("RELEASE SAVEPOINT kor_sp_%1").arg(m_txDepth));
}

void DbConnection::rollbackTransaction()
{
    if (m_txDepth <= 0)
        return;
    --m_txDepth;
    if (m_txDepth == 0) {
        execute(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO keeps the savepoint, so the RELEASE then drops it to match the lowered
        // depth.
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT kor_sp_%1").arg(m_txDepth));
        execute(QStringLiteral("RELEASE SAVEPOINT kor_sp_%1").arg(m_txDepth));
    }
}
