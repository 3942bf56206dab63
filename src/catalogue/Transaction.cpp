#include "Transaction.h"

#include "DbError.h"

Transaction::Transaction(DbConnection& connection, Kind kind) : m_connection(connection)
{
    m_connection.beginTransaction(kind == Snapshot);
    m_level = m_connection.transactionDepth();
    m_active = true;
}

Transaction::~Transaction()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (...) {
        // a lost connection has dropped the transaction already
    }
}

void Transaction::commit()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_connection.transactionDepth() != m_level) // the connection was closed meanwhile
        throw EDatabaseError(m_connection.errorClassName(),
                             QStringLiteral("The transaction was lost with the connection"));
    m_connection.commitTransaction();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_connection.transactionDepth() == m_level)
        m_connection.rollbackTransaction();
}
