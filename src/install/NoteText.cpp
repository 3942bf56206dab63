/*
 * Converts option notes between stored text and a QTextDocument, and flattens them to plain text
 * and lines. ReadNote picks RTF, HTML or plain text by content, StoredNote always writes RTF, and
 * NotePlainText loads non-plain notes through ReadNote before walking the document's blocks.
 */
#include "NoteText.h"

#include "RtfReader.h"
#include "RtfWriter.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace {

QString listMarker(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return {};
    // Qt names the marker of numbered styles only.
    const bool numbered = list->format().style() <= QTextListFormat::ListDecimal;
    return (numbered ? list->itemText(block) : QStringLiteral("\u2022")) + QLatin1Char('\t');
}

}

void ReadNote(const QString& stored, QTextDocument& document)
{
    // The undo setting is restored afterwards, so loading the note is never an undo step.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    if (IsRtfText(stored))
        ReadRtf(stored, document);
    else if (Qt::mightBeRichText(stored))
        document.setHtml(stored);
    else
        document.setPlainText(stored);
    document.setUndoRedoEnabled(undo);
}

QString StoredNote(const QTextDocument& document) { return WriteRtf(document); }

QString NotePlainText(const QString& note)
{
    // A plain note is returned as stored, its line breaks untouched; NoteLines splits those.
    if (!IsRtfText(note) && !Qt::mightBeRichText(note))
        return note;
    QTextDocument document;
    ReadNote(note, document);
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines << listMarker(block) + block.text();
    QString text = lines.join(QLatin1Char('\n'));
    // LineSeparator comes from soft breaks inside a block.
    text.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

QStringList NoteLines(const QString& note)
{
    const QString text = NotePlainText(note);
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // "a\n" gives ["a"], and a note that is only "\n" gives one empty line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
