#include "TodoListing.h"

#include "NoteText.h"
#include "QueryHelpers.h"

QStringList TodoListingLines(RowSet& options)
{
    QStringList out;
    if (!options.isOpen()) // the statement failed: an empty listing
        return out << QStringLiteral("  ") << QStringLiteral("  ");
    for (options.first(); !options.eof(); options.next()) {
        const QStringList lines = NoteLines(FieldStr(options, QStringLiteral("todo")));
        // A row whose notes give no lines gets no heading at all.
        if (!lines.isEmpty()) {
            out << QStringLiteral("  ") << QString(32, QLatin1Char('='))
                << QLatin1Char(' ') + FieldStr(options, QStringLiteral("firm")) + QLatin1Char('.')
                       + FieldStr(options, QStringLiteral("syst")) + QLatin1Char('.')
                       + FieldStr(options, QStringLiteral("opcja"))
                << QString(32, QLatin1Char('.'));
        }
        for (const QString& line : lines) {
            if (!line.isEmpty())
                out << QStringLiteral(" \u0004 ") + line;
        }
    }
    out << QStringLiteral("  ") << QStringLiteral("  ");
    return out;
}
