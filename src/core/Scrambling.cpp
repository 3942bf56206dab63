#include "Scrambling.h"

#include "TextRoutines.h"

#include <algorithm>
#include <array>

// The stored form of a value is a body shifted, character by character, within the printable range
// by the key, optionally followed by sections of single-digit positions (1 to 9):
//   body!CAPS#POLISH$ZET
// CAPS become capitals, POLISH go through the letter table below, ZET become "ź". The shift itself
// cannot carry capitals or Polish letters because the descrambled body is turned to lower case.

namespace {

constexpr int First = 32;
constexpr int Span = 95; // the printable characters 32..126

struct PolishLetter {
    char base;
    char16_t letter;
};

// "ź" has no entry: it has a section of its own.
constexpr std::array<PolishLetter, 8> Letters{{
    {'a', u'ą'}, {'c', u'ć'}, {'e', u'ę'}, {'l', u'ł'}, {'n', u'ń'}, {'o', u'ó'}, {'s', u'ś'}, {'z', u'ż'},
}};

// Applied after the body is in lower case; capitals come from their own section afterwards.
QChar ToPolishLetter(QChar c)
{
    for (const PolishLetter& l : Letters) {
        if (c == QLatin1Char(l.base))
            return QChar(l.letter);
    }
    return c;
}

bool Printable(QChar c) { return c.unicode() >= First && c.unicode() < First + Span; }

QChar KeyAt(const QString& key, qsizetype i)
{
    return i < key.size() ? key.at(i).toUpper() : QLatin1Char('X');
}

QChar Shift(QChar c, QChar k, int direction)
{
    if (!Printable(c))
        return c;
    const int d = (k.unicode() - First) % Span;
    return QChar(char16_t(First + ((c.unicode() - First + direction * d) % Span + Span) % Span));
}

// Each digit 1..9 of a section names a 1-based position; other characters are skipped.
template <typename F>
void ForEachPosition(const QString& section, qsizetype length, F apply)
{
    for (const QChar d : section) {
        if (d >= QLatin1Char('1') && d <= QLatin1Char('9')) {
            const qsizetype at = d.unicode() - '1';
            if (at < length)
                apply(at);
        }
    }
}

}

QString Descramble(const QString& text, const QString& key, bool sections)
{
    QString body = text, caps, polish, zet;
    if (sections) {
        body = GetField(text, 0, QLatin1Char('!'));
        const QString afterCaps = GetField(text, 1, QLatin1Char('!'));
        caps = GetField(afterCaps, 0, QLatin1Char('#'));
        const QString afterPolish = GetField(afterCaps, 1, QLatin1Char('#'));
        polish = GetField(afterPolish, 0, QLatin1Char('$'));
        zet = GetField(afterPolish, 1, QLatin1Char('$'));
    }
    if (TrimSpaces(key).isEmpty())
        return {};
    QString r(body.size(), QLatin1Char(' '));
    for (qsizetype i = 0; i < body.size(); ++i)
        r[i] = Shift(body.at(i), KeyAt(key, i), -1);
    r = r.toLower();
    ForEachPosition(polish, r.size(), [&](qsizetype at) { r[at] = ToPolishLetter(r.at(at)); });
    ForEachPosition(zet, r.size(), [&](qsizetype at) { r[at] = QChar(u'ź'); });
    ForEachPosition(caps, r.size(), [&](qsizetype at) { r[at] = r.at(at).toUpper(); });
    return r;
}

std::optional<QString> Scramble(const QString& plain, const QString& key)
{
    if (plain.isEmpty())
        return QString();
    if (TrimSpaces(key).isEmpty())
        return std::nullopt;
    QString body, caps, polish, zet;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        QChar c = plain.at(i);
        const QChar position = QChar(char16_t('1' + i));
        const bool marked = c.isUpper() || c.unicode() > 126;
        if (marked && i >= 9)
            return std::nullopt; // sections only name the positions 1 to 9
        if (c.isUpper() && c.unicode() > 126)
            caps += position;
        if (c == QChar(u'ź') || c == QChar(u'Ź')) {
            zet += position;
            c = QLatin1Char('z');
        } else if (c.unicode() > 126) {
            const QChar lower = c.toLower();
            auto it = std::find_if(Letters.begin(), Letters.end(),
                                   [&](const PolishLetter& l) { return QChar(l.letter) == lower; });
            if (it == Letters.end())
                return std::nullopt;
            polish += position;
            c = QLatin1Char(it->base);
        } else if (c.isUpper()) {
            caps += position;
            c = c.toLower();
        }
        if (!Printable(c))
            return std::nullopt;
        const QChar stored = Shift(c, KeyAt(key, i), +1);
        if (stored == QLatin1Char('!'))
            return std::nullopt; // the body ends at the first "!"
        body += stored;
    }
    // A body of spaces alone would be read back as an empty text; an empty capitals section keeps it.
    if (caps.isEmpty() && polish.isEmpty() && zet.isEmpty() && !IsBlank(body))
        return body;
    QString r = body + QLatin1Char('!') + caps;
    if (!polish.isEmpty() || !zet.isEmpty())
        r += QLatin1Char('#') + polish;
    if (!zet.isEmpty())
        r += QLatin1Char('$') + zet;
    return r;
}
