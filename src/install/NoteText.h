#pragma once

#include <QString>
#include <QStringList>

// An option's notes (opis, todo) are kept as the editor's rich text (HTML); older notes may be
// RTF or plain text.

// The text a reader sees: RTF and HTML reduced to their plain text, plain text as it is.
QString NotePlainText(const QString& note);
// The plain text's lines: line breaks of any kind, a final line break ends the last line (it does
// not start an empty one), an empty note has no lines.
QStringList NoteLines(const QString& note);
