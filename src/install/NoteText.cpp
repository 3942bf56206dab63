#include "NoteText.h"

#include "RtfText.h"

#include <QRegularExpression>
#include <QTextDocument>

QString NotePlainText(const QString& note)
{
    if (IsRtfText(note))
        return RtfToPlainText(note);
    if (Qt::mightBeRichText(note)) {
        QTextDocument document;
        document.setHtml(note);
        return document.toPlainText();
    }
    return note;
}

QStringList NoteLines(const QString& note)
{
    const QString text = NotePlainText(note);
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
