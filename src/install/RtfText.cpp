#include "RtfText.h"

#include <QList>
#include <QSet>

namespace {

// Windows-1250 upper half, 0x80..0xFF; codes the page leaves undefined map to themselves.
const char16_t Cp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Bytes below 0x80 are taken as they are; a higher byte indexes the table at byte - 0x80, so 0xC0
// reads entry 64. Callers pass values from two hex digits, 0..255.
QChar fromCp1250(int byte)
{
    return byte < 0x80 ? QChar(byte) : QChar(Cp1250High[byte - 0x80]);
}

// Groups whose text is never shown.
const QSet<QString> SkippedDestinations = {
    QStringLiteral("fonttbl"), QStringLiteral("colortbl"), QStringLiteral("stylesheet"), QStringLiteral("info"),
    QStringLiteral("pict"), QStringLiteral("object"), QStringLiteral("objdata"), QStringLiteral("header"),
    QStringLiteral("headerl"), QStringLiteral("headerr"), QStringLiteral("headerf"), QStringLiteral("footer"),
    QStringLiteral("footerl"), QStringLiteral("footerr"), QStringLiteral("footerf"), QStringLiteral("listtable"),
    QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"), QStringLiteral("generator"),
    QStringLiteral("filetbl"), QStringLiteral("revtbl"), QStringLiteral("fldinst"), QStringLiteral("themedata"),
    QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"), QStringLiteral("datastore"),
    QStringLiteral("xmlnstbl"),
};

struct GroupState {
    bool skip = false;
    int unicodeSkip = 1; // \ucN: characters of ANSI fall-back after each \uN
};

// Holds a reference to the input, not a copy, so the string must outlive the reader;
// RtfToPlainText keeps both within one expression.
class RtfReader {
public:
    explicit RtfReader(const QString& rtf) : m_in(rtf) {}

    QString read()
    {
        while (m_pos < m_in.size()) {
            const QChar c = m_in.at(m_pos++);
            if (c == QLatin1Char('{')) {
                // The copy pushed here is what the matching '}' restores, so everything the group
                // changed is undone at its end.
                m_groups.append(m_state);
            } else if (c == QLatin1Char('}')) {
                // An unmatched '}' with nothing pushed is ignored and leaves the current state as
                // it is.
                if (!m_groups.isEmpty())
                    m_state = m_groups.takeLast();
            } else if (c == QLatin1Char('\\')) {
                readControl();
            } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
                // Reached for plain characters only: raw CR and LF are layout in RTF, and breaks
                // come from \par, \line and the like or from an escaped line end.
                put(c);
            }
        }
        // Every paragraph mark writes a \n, so the last one would leave a trailing break: "{\rtf1
        // a\par b\par}" gives "a\nb\n" here and "a\nb" after the chop. Only one break is removed.
        if (m_out.endsWith(QLatin1Char('\n')))
            m_out.chop(1);
        return m_out;
    }

private:
    void put(QChar c)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (!m_state.skip)
            m_out += c;
    }

    // A character that is not fall-back text: it ends any pending \uN skip.
    void putText(const QString& s)
    {
        m_pendingSkip = 0;
        if (!m_state.skip)
            m_out += s;
    }

    void readControl()
    {
        // A backslash as the last character has nothing after it and is dropped.
        if (m_pos >= m_in.size())
            return;
        const QChar c = m_in.at(m_pos);
        // Only ASCII letters start a control word; any other character after the backslash is a
        // one-character control symbol, consumed below.
        if (c.isLetter() && c.unicode() < 0x80) {
            readWord();
            return;
        }
        ++m_pos;
        switch (c.unicode()) {
        case '\'': {
            bool ok = false;
            const int byte = m_in.mid(m_pos, 2).toInt(&ok, 16);
            m_pos += 2;
            if (ok)
                put(fromCp1250(byte));
            break;
        }
        // \* silences the rest of the enclosing group, so optional destinations this reader does
        // not know are left out; the closing '}' brings back the state from before the group.
        case '*': m_state.skip = true; break;
        case '~': put(QLatin1Char(' ')); break;
        case '_': put(QLatin1Char('-')); break;
        case '-': break; // optional hyphen
        case '\n':
        // A backslash before a raw line end is an escaped paragraph break, written as \n.
        case '\r': putText(QStringLiteral("\n")); break;
        default: put(c); break; // \\ \{ \} and other control symbols stand for themselves
        }
    }

    void readWord()
    {
        const qsizetype start = m_pos;
        // The word is the run of ASCII letters; an optional '-' and digits right after it form the
        // parameter.
        while (m_pos < m_in.size() && m_in.at(m_pos).isLetter() && m_in.at(m_pos).unicode() < 0x80)
            ++m_pos;
        const QString word = m_in.mid(start, m_pos - start);
        const qsizetype numberStart = m_pos;
        if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char('-'))
            ++m_pos;
        while (m_pos < m_in.size() && m_in.at(m_pos).isDigit())
            ++m_pos;
        bool hasParam = false;
        // An empty or lone '-' parameter does not parse and leaves hasParam false; "\fs24 " gives
        // word "fs" and 24, "\b0" gives "b", 0 and hasParam true.
        const int param = m_in.mid(numberStart, m_pos - numberStart).toInt(&hasParam);
        if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char(' '))
            ++m_pos; // the delimiting blank belongs to the control word
        apply(word, hasParam ? param : 0, hasParam);
    }

    void apply(const QString& word, int param, bool hasParam)
    {
        // A named destination silences the group its '{' just opened, until the matching '}'.
        if (SkippedDestinations.contains(word)) {
            m_state.skip = true;
        } else if (word == QLatin1String("par") || word == QLatin1String("line") || word == QLatin1String("sect")
                   || word == QLatin1String("page") || word == QLatin1String("row")) {
            // Paragraph, line, section, page and row ends each become one \n, and like any putText
            // they cancel a pending fall-back skip.
            putText(QStringLiteral("\n"));
        } else if (word == QLatin1String("tab") || word == QLatin1String("cell")) {
            putText(QStringLiteral("\t"));
        } else if (word == QLatin1String("u") && hasParam) {
            putText(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            m_pendingSkip = m_state.unicodeSkip;
        } else if (word == QLatin1String("uc") && hasParam) {
            m_state.unicodeSkip = qMax(0, param);
        } else if (word == QLatin1String("bin") && hasParam) {
            // \binN is followed by N characters of raw data, stepped over unread; the step stops
            // at the end of the input, and a negative N skips nothing.
            m_pos = qMin(m_in.size(), m_pos + qMax(0, param));
        } else if (const QString s = symbol(word); !s.isEmpty()) {
            // Any other word, such as \fs or \b, reaches here; symbol returns empty for it and
            // nothing is written.
            putText(s);
        }
    }

    // Linear lookup in a short table of named characters; an unknown word gives an empty string,
    // which apply takes as no text.
    static QString symbol(const QString& word)
    {
        static const QList<QPair<QString, QString>> symbols = {
            {QStringLiteral("emdash"), QStringLiteral("\u2014")}, {QStringLiteral("endash"), QStringLiteral("\u2013")},
            {QStringLiteral("bullet"), QStringLiteral("\u2022")}, {QStringLiteral("lquote"), QStringLiteral("\u2018")},
            {QStringLiteral("rquote"), QStringLiteral("\u2019")}, {QStringLiteral("ldblquote"), QStringLiteral("\u201C")},
            {QStringLiteral("rdblquote"), QStringLiteral("\u201D")}, {QStringLiteral("emspace"), QStringLiteral(" ")},
            {QStringLiteral("enspace"), QStringLiteral(" ")},
        };
        for (const auto& [name, text] : symbols) {
            if (name == word)
                return text;
        }
        return {};
    }

    const QString& m_in;
    qsizetype m_pos = 0;
    QString m_out;
    GroupState m_state;
    QList<GroupState> m_groups;
    int m_pendingSkip = 0;
};

}

bool IsRtfText(const QString& text) { return text.startsWith(QLatin1String("{\\rtf")); }

QString RtfToPlainText(const QString& rtf) { return RtfReader(rtf).read(); }
