/*
 * Each edit opens a Transaction, takes the renumbering lock, reads both current positions by id
 * through positionOf, writes them back with SetPosition and the shift statements, and commits only
 * after every statement has run.
 */
#include "FileOrder.h"

#include "ConsoleEditSql.h"
#include "DbConnection.h"
#include "FileRowEdits.h"
#include "Transaction.h"

namespace {

qint64 positionOf(DbConnection& connection, qint64 id)
{
    // A row that no longer exists and a row whose position is NULL are both refused as gone.
    const QueryResult r = connection.query(ConsoleEditSql::PositionOf(), {id});
    if (r.rows.isEmpty() || !r.rows.first().value(0).isValid())
        throw RowGoneRefusal();
    return r.rows.first().value(0).toLongLong();
}

}

void SwapPositions(DbConnection& connection, qint64 a, qint64 b)
{
    Transaction tx(connection);
    connection.query(ConsoleEditSql::LockRenumbering());
    const qint64 lpkA = positionOf(connection, a);
    const qint64 lpkB = positionOf(connection, b);
    connection.execute(ConsoleEditSql::SetPosition(), {a, lpkB});
    connection.execute(ConsoleEditSql::SetPosition(), {b, lpkA});
    tx.commit();
}

void DropRow(DbConnection& connection, qint64 moved, qint64 target)
{
    Transaction tx(connection);
    connection.query(ConsoleEditSql::LockRenumbering());
    const qint64 lpka = positionOf(connection, moved);
    const qint64 lpkm = positionOf(connection, target);
    // Parking moved at -1 frees its position before the shift, since positions are unique. With
    // moved at 5 and target at 2, ShiftDown gets (2, 5); with moved at 2 and target at 5, ShiftUp
    // gets (2, 5). Onto itself, ShiftUp gets the same value twice and the row is set back to its
    // own position.
    connection.execute(ConsoleEditSql::SetPosition(), {moved, -1});
    if (lpka > lpkm)
        connection.execute(ConsoleEditSql::ShiftDown(), {lpkm, lpka});
    else
        connection.execute(ConsoleEditSql::ShiftUp(), {lpka, lpkm});
    connection.execute(ConsoleEditSql::SetPosition(), {moved, lpkm});
    tx.commit();
}
