/*
 * Text helpers for trimming, blank tests, replacing, masks, numeric checks, padding, separated
 * fields, quoting and the local time zone. Only the space character counts as padding when
 * trimming and testing for blanks.
 */
#include "TextRoutines.h"

#include "Platform.h"

#include <QDateTime>
#include <QLocale>

QString TrimSpaces(const QString& s)
{
    if (s.isEmpty())
        return s;
    qsizetype first = 0;
    while (first < s.size() && s.at(first) == QLatin1Char(' '))
        ++first;
    // A text of spaces only keeps one space: callers tell it from an empty text.
    if (first == s.size())
        return QStringLiteral(" ");
    qsizetype last = s.size() - 1;
    while (s.at(last) == QLatin1Char(' '))
        --last;
    return s.mid(first, last - first + 1);
}

bool IsBlank(const QString& s)
{
    if (s.isEmpty())
        return true;
    // A text of only spaces or only NULs is blank, so the single space that TrimSpaces returns is
    // blank too.
    return s == StringOfChars(QLatin1Char(' '), int(s.size())) || s == StringOfChars(QChar(0), int(s.size()));
}

QString StringOfChars(QChar ch, int n) { return n > 0 ? QString(n, ch) : QString(); }

bool HasText(const QString& s, const QString& sub) { return s.contains(sub, Qt::CaseSensitive); }

QString ReplaceFirst(const QString& s, const QString& oldText, const QString& newText)
{
    if (oldText.isEmpty())
        return s;
    const qsizetype at = s.indexOf(oldText, 0, Qt::CaseSensitive);
    if (at < 0)
        return s;
    QString r = s;
    r.replace(at, oldText.size(), newText);
    return r;
}

QString ReplaceAll(const QString& s, const QString& oldText, const QString& newText)
{
    if (oldText.isEmpty())
        return s;
    // Restarting from the beginning never ends when the new text holds the old one; one pass does.
    if (newText.contains(oldText)) {
        QString r = s;
        return r.replace(oldText, newText, Qt::CaseSensitive);
    }
    QString r = s;
    // Each search starts again from the beginning, so text formed by a replacement is replaced
    // too. For example, "aab" with "ab" to "b" gives "ab", then "b".
    for (qsizetype at = r.indexOf(oldText); at >= 0; at = r.indexOf(oldText))
        r.replace(at, oldText.size(), newText);
    return r;
}

QString ReplaceChar(const QString& s, QChar oldChar, QChar newChar)
{
    QString r = s;
    return r.replace(oldChar, newChar);
}

QString FormatMask(const QString& value, const QString& mask)
{
    QString out;
    qsizetype v = value.size();
    // Mask positions are filled from the right. "12345" with "##-##" gives "23-45", and the unused
    // "1" goes in front: "123-45". "12" gives "  -12".
    for (qsizetype m = mask.size() - 1; m >= 0; --m) {
        const QChar c = mask.at(m);
        if (c == QLatin1Char('#'))
            out.prepend(v > 0 ? value.at(--v) : QLatin1Char(' '));
        else
            out.prepend(c);
    }
    return value.left(v) + out;
}

QString UpperText(const QString& s) { return QLocale().toUpper(s); }

bool IsNumericText(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        // Signs, commas and points may appear anywhere and any number of times, so "1.5" or "-"
        // passes here.
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+') && c != QLatin1Char(',')
            && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

bool IsDigits(const QString& s)
{
    // An empty text counts as digits. A text of only spaces trims to " " and does not.
    const QString t = TrimSpaces(s);
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int ToIntOrZero(const QString& s)
{
    const QString t = TrimSpaces(s);
    // Empty, blank or non-numeric text gives 0. A numeric-looking text that toInt rejects throws
    // instead.
    if (!IsNumericText(t))
        return 0;
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok)
        throw ConversionError("'" + t.toStdString() + "' is not a valid integer value");
    return value;
}

QString IntText(qint64 n) { return QString::number(n); }

QString IntToWidth(qint64 n, int width) { return QString::number(n).rightJustified(width, QLatin1Char(' ')); }

// The padding spaces become zeros, so 42 at width 5 gives "00042". A wider number is not cut.
QString ZeroPad(qint64 n, int width) { return ReplaceChar(IntToWidth(n, width), QLatin1Char(' '), QLatin1Char('0')); }

QString GetField(const QString& s, int n, QChar sep)
{
    QString rest = s;
    // A blank remainder ends the search. Field 1 of "a,b" is "b", of "a,,c" is "", and of "a,  "
    // is empty.
    for (int index = 0; !IsBlank(rest); ++index) {
        const qsizetype at = rest.indexOf(sep);
        if (index == n)
            return at < 0 ? rest : rest.left(at);
        if (at < 0)
            break;
        rest = rest.mid(at + 1);
    }
    return {};
}

QString Quoted(const QString& s)
{
    QString inner = s;
    // For example, it's becomes 'it''s'.
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString QuotedComma(const QString& s) { return Quoted(s) + QLatin1Char(','); }

QString TimeZoneText()
{
    // Uses the standard offset, so daylight saving is ignored. The division truncates, so +5:30
    // gives "GMT 5", with no plus sign.
    const int seconds = platform().LocalZone().standardTimeOffset(QDateTime::currentDateTime());
    return QLatin1String("GMT ") + QString::number(seconds / 3600);
}
