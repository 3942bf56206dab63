/*
 * Prints plain lines from the top of the page down using the printer's font metrics, and starts a
 * new page when the next line's descent would pass the page height.
 */
#include "TextPrinting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

bool PrintLines(QPrinter& printer, const QFont& font, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(QFont(font, &printer));
    const QFontMetrics fm = painter.fontMetrics();
    const int pageHeight = printer.height();
    int baseline = fm.ascent();
    for (const QString& line : lines) {
        // Never breaks before a page's first line, so a line taller than the page cannot produce
        // empty pages.
        if (baseline + fm.descent() > pageHeight && baseline > fm.ascent()) {
            if (!printer.newPage())
                return false;
            baseline = fm.ascent();
        }
        painter.drawText(0, baseline, QStringLiteral("   ") + line);
        baseline += fm.lineSpacing();
    }
    return painter.end();
}
