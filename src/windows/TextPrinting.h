#pragma once

#include <QStringList>

class QFont;
class QPrinter;

// Prints the lines in the font, each after three blanks, going on to a new page whenever one is
// full. False when the printer cannot be opened or the job fails.
bool PrintLines(QPrinter& printer, const QFont& font, const QStringList& lines);
