#pragma once

// The order of an option's file rows (lpk), changed without widgets. Each change is one
// transaction that first takes the catalogue-wide renumbering lock and then reads the rows'
// positions again by id, so that positions the list showed before another console moved rows
// never renumber the wrong rows. lpk is unique across the whole table: a move shifts every row of
// the table in its range, other options' rows too. Errors: EditRefused (a row is gone), EDatabaseError.

#include <QtGlobal>

class DbConnection;

// Rows a and b exchange their positions.
void SwapPositions(DbConnection& connection, qint64 a, qint64 b);

// Row moved goes to the position of row target; the rows between shift by one towards the place
// it left. Onto itself nothing changes.
void DropRow(DbConnection& connection, qint64 moved, qint64 target);
