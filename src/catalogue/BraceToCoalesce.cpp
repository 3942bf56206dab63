#include "BraceToCoalesce.h"

#include <QList>

namespace {

// Tracks whether a position of a statement lies inside a quoted text or identifier.
class QuoteScanner {
public:
    // Feeds the character at index i of sql; returns true when that character is part of a quoted
    // text or identifier (its quotes included).
    bool feed(const QString& sql, qsizetype i)
    {
        const QChar c = sql.at(i);
        if (m_quote != QChar()) {
            if (m_escapes && c == QLatin1Char('\\') && !m_skipNext) {
                m_skipNext = true;
                return true;
            }
            if (m_skipNext) {
                m_skipNext = false;
                return true;
            }
            if (c == m_quote) {
                m_quote = QChar();
                m_closed = c;
            }
            return true;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote stands for the quote itself: the same text goes on, with its escapes.
            if (c != m_closed) {
                // E'...' takes backslash escapes; a bare E, not the end of a longer word.
                m_escapes = c == QLatin1Char('\'') && i > 0
                            && (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e'))
                            && (i < 2 || !IsWordCharacter(sql.at(i - 2)));
            }
            m_quote = c;
            m_closed = QChar();
            return true;
        }
        m_closed = QChar();
        return false;
    }

private:
    // As the server reads words: letters, digits, "_", "$" and every character beyond ASCII.
    static bool IsWordCharacter(QChar c)
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
    }

    QChar m_quote;
    QChar m_closed; // the quote that closed a text at the character before, if any
    bool m_escapes = false;
    bool m_skipNext = false;
};

// Index of the first occurrence of text in sql that starts outside quotes; -1 when none.
qsizetype FindOutsideQuotes(const QString& sql, const QString& text)
{
    QuoteScanner scanner;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const bool quoted = scanner.feed(sql, i);
        if (!quoted && sql.at(i) == text.at(0) && QStringView(sql).mid(i).startsWith(text))
            return i;
    }
    return -1;
}

}

QString BraceToCoalesce(const QString& sql)
{
    if (!sql.contains(QLatin1Char('{')))
        return sql;

    QList<QString> placeholders;
    QuoteScanner scanner;
    bool open = false;
    QString current;
    for (qsizetype i = 0; i < sql.size() && placeholders.size() < MaxBracePlaceholders; ++i) {
        const QChar c = sql.at(i);
        const bool quoted = scanner.feed(sql, i);
        if (!open) {
            if (!quoted && c == QLatin1Char('{')) {
                open = true;
                current = c;
            }
            continue;
        }
        if (quoted) {
            current += c; // a quoted text inside a placeholder belongs to its expression
        } else if (c == QLatin1Char('}')) {
            current += c;
            placeholders.append(current);
            open = false;
        } else if (c != QLatin1Char('{')) {
            current += c;
        }
    }

    QString out = sql;
    for (const QString& p : placeholders) {
        const qsizetype at = FindOutsideQuotes(out, p);
        if (at < 0)
            continue;
        const QString inner = p.mid(1, p.size() - 2);
        out.replace(at, p.size(), QLatin1String("Coalesce(") + inner + QLatin1String(",0)"));
    }
    return out;
}
