#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

// An option's notes (opis, todo) are stored as RTF; notes of earlier consoles may be HTML or plain
// text, and are read all the same.

// Replaces the document's content with the stored note, with no undo step to go back to.
void ReadNote(const QString& stored, QTextDocument& document);
// The note as it is stored from now on: RTF.
QString StoredNote(const QTextDocument& document);
// The text a reader sees: formatting left out, a list item after its marker and a tab, line
// breaks as "\n", non-breaking spaces as blanks.
QString NotePlainText(const QString& note);
// The plain text's lines: line breaks of any kind, a final line break ends the last line (it does
// not start an empty one), an empty note has no lines.
QStringList NoteLines(const QString& note);
