#pragma once

#include <QStringList>

class RowSet;

// The to-do listing of every option (fields firm, syst, opcja, todo of each row, in the rows'
// order): for an option with notes, a heading of the option's names between rules, then each
// non-empty line of the notes as plain text after " \u0004 "; two blank lines close the listing.
QStringList TodoListingLines(RowSet& options);
