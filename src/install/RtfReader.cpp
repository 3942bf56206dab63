#include "RtfReader.h"

#include "RtfUnits.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {

// Groups whose text is never shown.
const QSet<QString> SkippedDestinations = {
    QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("object"),
    QStringLiteral("objdata"), QStringLiteral("header"), QStringLiteral("headerl"), QStringLiteral("headerr"),
    QStringLiteral("headerf"), QStringLiteral("footer"), QStringLiteral("footerl"), QStringLiteral("footerr"),
    QStringLiteral("footerf"), QStringLiteral("listtable"), QStringLiteral("listoverridetable"),
    QStringLiteral("rsidtbl"), QStringLiteral("generator"), QStringLiteral("filetbl"), QStringLiteral("revtbl"),
    QStringLiteral("fldinst"), QStringLiteral("themedata"), QStringLiteral("colorschememapping"),
    QStringLiteral("latentstyles"), QStringLiteral("datastore"), QStringLiteral("xmlnstbl"),
};

// The kind of group being read; it is held in GroupState, so a destination opened by a control
// word lasts until the '}' closing its group, and nested groups inherit it.
enum class Destination {
    Text,
    Skipped,
    FontTable,
    ColourTable,
    ListDefinition, // {\*\pn ...}: the paragraph's bullet or numbering
    ListTextBefore, // {\pntxtb ...}: text before the number
    ListTextAfter,  // {\pntxta ...}: text after the number
    ListMarker,     // {\pntext ...}, {\listtext ...}: the marker as drawn, for readers without lists
};

// Windows character sets of \fcharset and their code pages; the others use \ansicpg.
int codePageOfCharset(int charset)
{
    // Charsets not listed map to 0, so their fonts decode with the \ansicpg page; a \cpg word in
    // the font table overrides this value.
    static const QHash<int, int> pages = {
        {128, 932}, {129, 949}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254}, {163, 1258},
        {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
    };
    return pages.value(charset, 0);
}

// One \fonttbl entry, kept in m_fonts under its \fN number.
struct Font {
    QString family;
    int codePage = 0; // 0: the document's
};

struct GroupState {
    Destination destination = Destination::Text;
    QTextCharFormat format;
    int codePage = 0;    // of the current font; 0: the document's
    int unicodeSkip = 1; // \ucN: characters of fall-back after each \uN
};

// Paragraph properties: set anywhere in the paragraph, reset by \pard, taken at its end.
struct ParagraphState {
    QTextBlockFormat block;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    QTextListFormat::Style listStyle = QTextListFormat::ListStyleUndefined;
    int listLevel = 1;
    int listOverride = 0; // \lsN
    QString numberPrefix;
    QString numberSuffix;

    // A paragraph is in a list if \pn words gave it a style or \ls named a list; \pard clears
    // both.
    bool inList() const { return listStyle != QTextListFormat::ListStyleUndefined || listOverride > 0; }
};

// Control characters other than tab and non-characters such as U+FFFF are no text of a note.
bool isTextCharacter(QChar c)
{
    return (c.unicode() >= 0x20 || c == QLatin1Char('\t')) && !c.isNonCharacter();
}

// The character of \uN (negative N counts from 65536); none for a number out of range or what is
// no text.
QChar unicodeCharacter(int n)
{
    if (n < -32768 || n > 0xFFFF)
        return {};
    const QChar c(char16_t(n < 0 ? n + 0x10000 : n));
    return isTextCharacter(c) ? c : QChar();
}

bool isAsciiLetter(QChar c) { return c.unicode() < 0x80 && c.isLetter(); }
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// -1 marks a character that is not a hexadecimal digit; readByte then treats the escape as absent.
int hexValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

class RtfReader {
public:
    // m_in is held by reference, so the string must outlive the reader, which ReadRtf ensures by
    // using it within one call. The cursor starts in the document's first block, which the first
    // paragraph fills without inserting a block.
    RtfReader(const QString& rtf, QTextDocument& document) : m_in(rtf), m_cursor(&document) {}

    void read()
    {
        // Source line breaks and other control characters outside escapes are not text, hence the
        // filter on plain characters below.
        while (m_pos < m_in.size()) {
            const QChar c = m_in.at(m_pos++);
            if (c == QLatin1Char('{')) {
                // Pending bytes are decoded before the state is pushed, so they use the code page
                // of the group they were written in.
                flushBytes();
                m_groups.append(m_state);
            } else if (c == QLatin1Char('}')) {
                flushBytes();
                m_pendingSkip = 0;
                // An unmatched '}' leaves the current state as it is instead of popping an empty
                // stack.
                if (!m_groups.isEmpty())
                    m_state = m_groups.takeLast();
            } else if (c == QLatin1Char('\\')) {
                readControl();
            } else if (c == QLatin1Char('\t') || c.unicode() >= 0x20) {
                flushBytes();
                if (!skipFallBack())
                    put(QString(c));
            }
        }
        // After the last character, pending bytes are written; a paragraph still open gets its
        // formats through endParagraph, while one already ended adds no block.
        flushBytes();
        if (!m_paragraphEnded)
            endParagraph();
    }

private:
    // One character of \uN's fall-back is skipped per call while any is pending.
    bool skipFallBack()
    {
        if (m_pendingSkip == 0)
            return false;
        --m_pendingSkip;
        return true;
    }

    void put(const QString& s)
    {
        switch (m_state.destination) {
        case Destination::Text: insertText(s); break;
        case Destination::FontTable: fontTableText(s); break;
        case Destination::ColourTable:
            // Each ';' closes a colour entry; an entry with no \red, \green or \blue stays an
            // invalid QColor, so \colortbl;\red255\green0\blue0; gives index 0 invalid and index 1
            // red.
            for (qsizetype i = s.count(QLatin1Char(';')); i > 0; --i)
                m_colours.append(std::exchange(m_colour, QColor()));
            break;
        case Destination::ListTextBefore: m_para.numberPrefix += s; break;
        case Destination::ListTextAfter: m_para.numberSuffix += s; break;
        case Destination::ListMarker: m_marker += s; break;
        // Text of skipped groups and of the \pn group itself is dropped; only its \pntxtb and
        // \pntxta subgroups keep text.
        case Destination::Skipped:
        case Destination::ListDefinition: break;
        }
    }

    void insertText(const QString& s)
    {
        // The block is inserted only when text follows a paragraph mark, which keeps a trailing
        // \par from leaving an empty block.
        if (m_paragraphEnded)
            startParagraph();
        // Runs of equal format are gathered and inserted in one call; a change of format first
        // writes the run so far with its own format.
        if (!m_pendingText.isEmpty() && m_pendingFormat != m_state.format)
            flushText();
        if (m_pendingText.isEmpty())
            m_pendingFormat = m_state.format;
        m_pendingText += s;
    }

    void flushText()
    {
        if (!m_pendingText.isEmpty())
            m_cursor.insertText(m_pendingText, m_pendingFormat);
        m_pendingText.clear();
    }

    void fontTableText(const QString& s)
    {
        for (const QChar c : s) {
            if (c == QLatin1Char(';')) {
                // A font's name is the text up to its ';', stored under the last \fN number with
                // the code page from \fcharset or \cpg; entries wrapped in their own braces work
                // too, since nested groups inherit FontTable.
                m_fonts.insert(m_fontNumber, {m_fontName.trimmed(), m_fontCodePage});
                m_fontName.clear();
            } else {
                m_fontName += c;
            }
        }
    }

    // Bytes of \'xx escapes are gathered so that a character of a double-byte code page, written
    // as two escapes, is read whole.
    void putByte(char byte)
    {
        // A run holds bytes of one code page only; the current font's page wins over \ansicpg, and
        // a font with page 0 uses the document's.
        const int codePage = m_state.codePage > 0 ? m_state.codePage : m_ansiCodePage;
        if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
            flushBytes();
        m_bytesCodePage = codePage;
        m_bytes.append(byte);
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // The codec is looked up as windows-NNN; if Qt has none for that page, NoteCodePage is
        // used instead, and decoded characters that are no text are removed.
        QStringDecoder decoder(QByteArray("windows-" + QByteArray::number(m_bytesCodePage)).constData());
        if (!decoder.isValid())
            decoder = QStringDecoder(QByteArray("windows-" + QByteArray::number(NoteCodePage)).constData());
        QString text = decoder.decode(std::exchange(m_bytes, {}));
        text.removeIf([](QChar c) { return !isTextCharacter(c); });
        put(text);
    }

    void readControl()
    {
        // A backslash at the very end of the input is ignored.
        if (m_pos >= m_in.size())
            return;
        const QChar c = m_in.at(m_pos);
        // Letters start a control word; readWord reads it from m_pos, so the position is not
        // advanced here.
        if (isAsciiLetter(c)) {
            readWord();
            return;
        }
        ++m_pos;
        // \'xx does not flush, so consecutive escapes build one byte run and a double-byte
        // character is decoded from both bytes.
        if (c == QLatin1Char('\'')) {
            readByte();
            return;
        }
        flushBytes();
        // \* marks the next control word as an optional destination; readWord consumes the flag.
        if (c == QLatin1Char('*')) {
            m_starred = true;
            return;
        }
        if (skipFallBack() || m_state.destination == Destination::Skipped)
            return;
        switch (c.unicode()) {
        case '~': put(QString(QChar::Nbsp)); break;
        case '_': put(QStringLiteral("\u2011")); break;
        case '-': put(QStringLiteral("\u00AD")); break;
        // A backslash before a source line break is a paragraph mark; with CR LF the CR ends the
        // paragraph and read() drops the LF.
        case '\n':
        case '\r': endParagraph(); break;
        case '\\':
        case '{':
        case '}': put(QString(c)); break;
        default: break;
        }
    }

    // \'xx takes exactly two hexadecimal digits; anything else is no escape and its text stays.
    void readByte()
    {
        // With fewer than two characters left, only the quote is consumed.
        if (m_pos + 1 >= m_in.size())
            return;
        const int high = hexValue(m_in.at(m_pos));
        const int low = hexValue(m_in.at(m_pos + 1));
        if (high < 0 || low < 0)
            return;
        m_pos += 2;
        // The digits are consumed before the skip check, so a fall-back written as \'xx is skipped
        // whole as one character.
        if (skipFallBack() || m_state.destination == Destination::Skipped)
            return;
        putByte(char(high * 16 + low));
    }

    void readWord()
    {
        flushBytes();
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isAsciiLetter(m_in.at(m_pos)))
            ++m_pos;
        const QString word = m_in.mid(start, m_pos - start);
        const qsizetype numberStart = m_pos;
        if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char('-'))
            ++m_pos;
        while (m_pos < m_in.size() && isAsciiDigit(m_in.at(m_pos)))
            ++m_pos;
        bool hasParam = false;
        // The parameter is an optional '-' and digits; when there are no digits toInt fails,
        // leaving hasParam false and param 0.
        const int param = m_in.mid(numberStart, m_pos - numberStart).toInt(&hasParam);
        if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char(' '))
            ++m_pos; // the delimiting blank belongs to the control word
        // \bin is handled before the Skipped check so its raw data is jumped over in any group;
        // the count is in characters of the string, clamped to its end, and a negative count skips
        // nothing.
        if (word == QLatin1String("bin")) {
            if (hasParam)
                m_pos = qMin(m_in.size(), m_pos + qMax(0, param));
            return;
        }
        // Inside a skipped group every control word, nested destinations included, is ignored; the
        // group's '}' restores the outer state.
        if (m_state.destination == Destination::Skipped)
            return;
        // The flag is cleared by every control word; a starred word that is not a destination
        // known here hides its whole group, while known ones such as \*\pn open normally.
        if (std::exchange(m_starred, false) && !startsDestination(word)) {
            m_state.destination = Destination::Skipped;
            return;
        }
        if (startsDestination(word)) {
            openDestination(word);
            return;
        }
        // A control word other than a destination counts as one fall-back character.
        if (skipFallBack())
            return;
        apply(word, param, hasParam);
    }

    static bool startsDestination(const QString& word)
    {
        static const QSet<QString> known = {
            QStringLiteral("fonttbl"), QStringLiteral("colortbl"), QStringLiteral("pn"), QStringLiteral("pntxtb"),
            QStringLiteral("pntxta"), QStringLiteral("pntext"), QStringLiteral("listtext"),
        };
        // Words in SkippedDestinations count as destinations too, so openDestination sends them to
        // Skipped whether starred or not.
        return known.contains(word) || SkippedDestinations.contains(word);
    }

    void openDestination(const QString& word)
    {
        if (word == QLatin1String("fonttbl")) {
            m_state.destination = Destination::FontTable;
        } else if (word == QLatin1String("colortbl")) {
            m_state.destination = Destination::ColourTable;
        } else if (word == QLatin1String("pn")) {
            // A new \pn group replaces the number prefix and suffix of an earlier one in the same
            // paragraph.
            m_state.destination = Destination::ListDefinition;
            m_para.numberPrefix.clear();
            m_para.numberSuffix.clear();
        } else if (word == QLatin1String("pntxtb")) {
            m_state.destination = Destination::ListTextBefore;
        } else if (word == QLatin1String("pntxta")) {
            m_state.destination = Destination::ListTextAfter;
        } else if (word == QLatin1String("pntext") || word == QLatin1String("listtext")) {
            // The marker is collected afresh for each \pntext or \listtext group and read by
            // listStyle when the paragraph ends.
            m_state.destination = Destination::ListMarker;
            m_marker.clear();
        } else {
            m_state.destination = Destination::Skipped;
        }
    }

    void apply(const QString& word, int param, bool hasParam)
    {
        if (word == QLatin1String("u") && hasParam) {
            if (const QChar c = unicodeCharacter(param); !c.isNull())
                put(QString(c));
            m_pendingSkip = m_state.unicodeSkip;
        } else if (word == QLatin1String("uc") && hasParam) {
            m_state.unicodeSkip = qMax(0, param);
        } else if (word == QLatin1String("ansicpg") && hasParam) {
            m_ansiCodePage = param;
        } else if (word == QLatin1String("deff") && hasParam) {
            m_defaultFont = param;
        } else if (m_state.destination == Destination::FontTable) {
            // Inside the font or colour table only their own words count; list-text and marker
            // groups take only symbol words such as \tab.
            fontTableWord(word, param);
        } else if (m_state.destination == Destination::ColourTable) {
            colourWord(word, param);
        } else if (m_state.destination != Destination::Text && m_state.destination != Destination::ListDefinition) {
            textWord(word);
        } else if (!listWord(word, param, hasParam) && !paragraphWord(word, param) && !textWord(word)) {
            // In body text or a \pn group the handlers are tried in turn: list, paragraph, symbol,
            // then character words. Inside \pn listWord accepts every word, so no paragraph or
            // character word gets through from there.
            characterWord(word, param, hasParam);
        }
    }

    void fontTableWord(const QString& word, int param)
    {
        if (word == QLatin1String("f")) {
            // Each \fN begins a new entry, so a name or code page left from the previous entry is
            // not carried over.
            m_fontNumber = param;
            m_fontName.clear();
            m_fontCodePage = 0;
        } else if (word == QLatin1String("fcharset")) {
            // \fcharset and \cpg overwrite each other, the later word winning.
            m_fontCodePage = codePageOfCharset(param);
        } else if (word == QLatin1String("cpg")) {
            m_fontCodePage = param;
        }
    }

    void colourWord(const QString& word, int param)
    {
        // The first component of an entry starts from black, so \red255 alone gives red with green
        // and blue at 0; components are clamped to 0..255.
        if (!m_colour.isValid())
            m_colour = Qt::black;
        if (word == QLatin1String("red"))
            m_colour.setRed(qBound(0, param, 255));
        else if (word == QLatin1String("green"))
            m_colour.setGreen(qBound(0, param, 255));
        else if (word == QLatin1String("blue"))
            m_colour.setBlue(qBound(0, param, 255));
    }

    bool listWord(const QString& word, int param, bool hasParam)
    {
        if (word == QLatin1String("pnlvlblt")) {
            m_para.listStyle = QTextListFormat::ListDisc;
            m_para.listLevel = 1;
        } else if (word == QLatin1String("pnlvlbody")) {
            m_para.listStyle = QTextListFormat::ListDecimal;
            m_para.listLevel = 1;
        } else if (word == QLatin1String("pnlvl") && hasParam) {
            m_para.listStyle = QTextListFormat::ListDecimal;
            // \pnlvl5 gives a decimal list at level 5; levels are clamped to 1..9.
            m_para.listLevel = qBound(1, param, 9);
        } else if (word == QLatin1String("pndec")) {
            m_para.listStyle = QTextListFormat::ListDecimal;
        } else if (word == QLatin1String("pnlcltr")) {
            m_para.listStyle = QTextListFormat::ListLowerAlpha;
        } else if (word == QLatin1String("pnucltr")) {
            m_para.listStyle = QTextListFormat::ListUpperAlpha;
        } else if (word == QLatin1String("pnlcrm")) {
            m_para.listStyle = QTextListFormat::ListLowerRoman;
        } else if (word == QLatin1String("pnucrm")) {
            m_para.listStyle = QTextListFormat::ListUpperRoman;
        } else if (word == QLatin1String("ls") && hasParam) {
            m_para.listOverride = param;
        } else if (word == QLatin1String("ilvl") && hasParam) {
            // \ilvl counts from 0, so \ilvl0 is level 1 and \ilvl12 is clamped to 9.
            m_para.listLevel = qBound(1, param + 1, 9);
        } else {
            // Any other word inside a \pn group is taken and ignored; in text it falls through to
            // the next handler.
            return m_state.destination == Destination::ListDefinition;
        }
        return true;
    }

    bool paragraphWord(const QString& word, int param)
    {
        static const QSet<QString> paragraphEnds = {QStringLiteral("par"), QStringLiteral("sect"),
                                                    QStringLiteral("page"), QStringLiteral("row")};
        // Measurements are in twips, converted by TwipsPerPixel; \tqr, \tqc and \tqdec only set
        // the type of the next \tx stop. m_para is not reset at a paragraph end, so these values
        // carry into later paragraphs until \pard clears them all.
        QTextBlockFormat& b = m_para.block;
        // \sect, \page and \row end a paragraph like \par; with \cell written as a tab, a table
        // row reads as one tab-separated paragraph.
        if (paragraphEnds.contains(word))
            endParagraph();
        else if (word == QLatin1String("pard"))
            m_para = {};
        else if (word == QLatin1String("ql"))
            b.setAlignment(Qt::AlignLeft);
        else if (word == QLatin1String("qc"))
            b.setAlignment(Qt::AlignHCenter);
        else if (word == QLatin1String("qr"))
            b.setAlignment(Qt::AlignRight);
        else if (word == QLatin1String("qj"))
            b.setAlignment(Qt::AlignJustify);
        else if (word == QLatin1String("li"))
            b.setLeftMargin(param / TwipsPerPixel);
        else if (word == QLatin1String("ri"))
            b.setRightMargin(param / TwipsPerPixel);
        else if (word == QLatin1String("fi"))
            b.setTextIndent(param / TwipsPerPixel);
        else if (word == QLatin1String("sb"))
            b.setTopMargin(param / TwipsPerPixel);
        else if (word == QLatin1String("sa"))
            b.setBottomMargin(param / TwipsPerPixel);
        else if (word == QLatin1String("tqr"))
            m_para.nextTabType = QTextOption::RightTab;
        else if (word == QLatin1String("tqc"))
            m_para.nextTabType = QTextOption::CenterTab;
        else if (word == QLatin1String("tqdec"))
            m_para.nextTabType = QTextOption::DelimiterTab;
        else if (word == QLatin1String("tx"))
            addTab(param);
        else
            return false;
        return true;
    }

    void addTab(int twips)
    {
        // The pending tab type is used once and reset, so \tqr\tx2000\tx4000 gives a right stop
        // followed by a left stop.
        QTextOption::Tab tab(twips / TwipsPerPixel, std::exchange(m_para.nextTabType, QTextOption::LeftTab));
        // Decimal stops align on '.' as their delimiter.
        if (tab.type == QTextOption::DelimiterTab)
            tab.delimiter = QLatin1Char('.');
        m_para.tabs.append(tab);
    }

    bool textWord(const QString& word)
    {
        // \cell becomes a tab, and \line a line separator that stays inside the same block.
        static const QHash<QString, QString> symbols = {
            {QStringLiteral("tab"), QStringLiteral("\t")},         {QStringLiteral("cell"), QStringLiteral("\t")},
            {QStringLiteral("line"), QString(QChar::LineSeparator)},
            {QStringLiteral("emdash"), QStringLiteral("\u2014")},  {QStringLiteral("endash"), QStringLiteral("\u2013")},
            {QStringLiteral("bullet"), QStringLiteral("\u2022")},  {QStringLiteral("lquote"), QStringLiteral("\u2018")},
            {QStringLiteral("rquote"), QStringLiteral("\u2019")},  {QStringLiteral("ldblquote"), QStringLiteral("\u201C")},
            {QStringLiteral("rdblquote"), QStringLiteral("\u201D")}, {QStringLiteral("emspace"), QStringLiteral("\u2003")},
            {QStringLiteral("enspace"), QStringLiteral("\u2002")},
        };
        const auto symbol = symbols.constFind(word);
        if (symbol == symbols.constEnd())
            return false;
        put(*symbol);
        return true;
    }

    void characterWord(const QString& word, int param, bool hasParam)
    {
        QTextCharFormat& f = m_state.format;
        // A toggle word with no parameter or a nonzero one turns on; \b0 turns bold off.
        const bool on = !hasParam || param != 0;
        if (word == QLatin1String("plain")) {
            f = QTextCharFormat();
            // \plain returns to the code page of the \deff font; a default font missing from the
            // table gives 0, the document's page.
            m_state.codePage = m_fonts.value(m_defaultFont).codePage;
        } else if (word == QLatin1String("f")) {
            // An \f number missing from the font table leaves family and code page unchanged.
            if (const auto font = m_fonts.constFind(param); font != m_fonts.constEnd()) {
                f.setFontFamilies(QStringList{font->family});
                m_state.codePage = font->codePage;
            }
        } else if (word == QLatin1String("fs") && hasParam && param > 0) {
            // \fs is in half-points, hence the division; \fs0 and a missing parameter are ignored.
            f.setFontPointSize(param / HalfPointsPerPoint);
        } else if (word == QLatin1String("b")) {
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        } else if (word == QLatin1String("i")) {
            f.setFontItalic(on);
        } else if (word == QLatin1String("ul") || word == QLatin1String("uld") || word == QLatin1String("uldb")
                   || word == QLatin1String("ulw") || word == QLatin1String("uldash") || word == QLatin1String("ulwave")
                   || word == QLatin1String("ulth")) {
            f.setFontUnderline(on);
        } else if (word == QLatin1String("ulnone")) {
            f.setFontUnderline(false);
        } else if (word == QLatin1String("strike")) {
            f.setFontStrikeOut(on);
        } else if (word == QLatin1String("sub") || (word == QLatin1String("dn") && on)) {
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        } else if (word == QLatin1String("super") || (word == QLatin1String("up") && on)) {
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        } else if (word == QLatin1String("nosupersub") || word == QLatin1String("up") || word == QLatin1String("dn")) {
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        } else if (word == QLatin1String("cf")) {
            // An index outside the colour table or an invalid entry clears the colour, so \cf0
            // with a leading ';' in \colortbl returns to the default text colour.
            if (const QColor c = m_colours.value(param); c.isValid())
                f.setForeground(c);
            else
                f.clearForeground();
        } else if (word == QLatin1String("highlight") || word == QLatin1String("cb")) {
            if (const QColor c = m_colours.value(param); c.isValid())
                f.setBackground(c);
            else
                f.clearBackground();
        }
    }

    // A paragraph mark ends the paragraph; the next one starts with the text or mark that follows,
    // so the document's last mark makes no empty paragraph.
    void endParagraph()
    {
        // Two marks in a row: the first one ended the paragraph, so an empty block is inserted
        // here to take the second mark's formats.
        if (m_paragraphEnded)
            startParagraph();
        flushText();
        // The formats are set when the mark is read, so properties given anywhere before the mark
        // apply to the whole block.
        QTextBlockFormat block = m_para.block;
        if (!m_para.tabs.isEmpty())
            block.setTabPositions(m_para.tabs);
        if (m_para.inList()) {
            // The list draws its own indent and marker.
            block.setLeftMargin(0);
            block.setTextIndent(0);
        }
        m_cursor.setBlockFormat(block);
        // joinList runs after the block format is set, since createList and QTextList::add act on
        // the cursor's current block.
        joinList();
        // The marker belongs to this paragraph only; the next one collects its own.
        m_marker.clear();
        m_paragraphEnded = true;
    }

    void startParagraph()
    {
        // The new block starts with default formats; endParagraph sets its real block format once
        // its mark is read.
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_paragraphEnded = false;
    }

    void joinList()
    {
        if (!m_para.inList()) {
            // A paragraph outside a list breaks the chain, so a list after it starts its numbering
            // again.
            m_list = nullptr;
            return;
        }
        QTextListFormat format;
        format.setStyle(listStyle());
        format.setIndent(m_para.listLevel);
        // Prefix and suffix apply only to numbered styles.
        if (format.style() != QTextListFormat::ListDisc) {
            format.setNumberPrefix(m_para.numberPrefix);
            format.setNumberSuffix(m_para.numberSuffix);
        }
        // Consecutive paragraphs with equal list formats join one QTextList and number on; a
        // change of style, level, prefix or suffix starts another list, owned by the document.
        if (m_list && m_list->format() == format)
            m_list->add(m_cursor.block());
        else
            m_list = m_cursor.createList(format);
    }

    // A \ls paragraph's list is told by its marker: a number, or a bullet.
    QTextListFormat::Style listStyle()
    {
        // A style from \pn words wins over the marker.
        if (m_para.listStyle != QTextListFormat::ListStyleUndefined)
            return m_para.listStyle;
        // For a marker such as "3." the leading digit run is 1 long, giving a decimal list with
        // suffix "." and no prefix; a marker with no leading digit, such as a bullet or "a)",
        // gives a disc.
        const QString marker = m_marker.trimmed();
        qsizetype digits = 0;
        while (digits < marker.size() && marker.at(digits).isDigit())
            ++digits;
        if (digits == 0)
            return QTextListFormat::ListDisc;
        m_para.numberPrefix.clear();
        m_para.numberSuffix = marker.mid(digits);
        return QTextListFormat::ListDecimal;
    }

    // A reference to the caller's string, as the constructor notes.
    const QString& m_in;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    GroupState m_state;
    // Saved states of the open groups, innermost last.
    QList<GroupState> m_groups;
    ParagraphState m_para;
    QString m_marker; // the marker text of the paragraph being read
    // The list the last paragraph joined; null after a paragraph outside any list.
    QTextList* m_list = nullptr;
    // True from a paragraph mark until text or another mark needs a new block.
    bool m_paragraphEnded = false;
    bool m_starred = false;
    int m_pendingSkip = 0;
    QString m_pendingText;
    QTextCharFormat m_pendingFormat;
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    // \ansicpg replaces it; it is used wherever a font gives no code page.
    int m_ansiCodePage = NoteCodePage;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    // The font table entry being read: its number, its name so far and its code page.
    int m_fontNumber = 0;
    QString m_fontName;
    int m_fontCodePage = 0;
    QList<QColor> m_colours;
    // The colour table entry being built; invalid until a component word is read.
    QColor m_colour;
};

}

// Only text beginning exactly with {\rtf is taken as RTF; leading blanks make it plain text.
bool IsRtfText(const QString& text) { return text.startsWith(QLatin1String("{\\rtf")); }

void ReadRtf(const QString& rtf, QTextDocument& document)
{
    // Earlier content is removed, so the reader writes from the start of an empty document.
    document.clear();
    RtfReader(rtf, document).read();
}
