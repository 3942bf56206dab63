#include "RtfWriter.h"

#include "RtfUnits.h"

#include <QColor>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace {

// Font family a format names itself, empty when it takes the document's.
QString familyOf(const QTextCharFormat& f)
{
    // A format may hold its families as a list, the first being the preferred one; the
    // single-family property is the fallback, and empty means neither is set.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        return families.first();
    return f.stringProperty(QTextFormat::FontFamily);
}

double pointSizeOf(const QTextCharFormat& f)
{
    // A pixel size is converted to points at 96 dpi: 16 px gives 16 * 72 / 96 = 12 pt. 0 means the
    // format sets no size and no \fs is written.
    if (f.hasProperty(QTextFormat::FontPointSize))
        return f.fontPointSize();
    if (f.hasProperty(QTextFormat::FontPixelSize))
        return f.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    return 0;
}

// An invalid colour stands for a brush without paint, so no \cf or \highlight is written for it.
QColor colourOf(const QBrush& brush) { return brush.style() == Qt::NoBrush ? QColor() : brush.color(); }

// Document pixels to twips, rounded: 24 px gives 360.
QString twips(double pixels) { return QString::number(qRound(pixels * TwipsPerPixel)); }

// Qt's list styles are negative, with disc, circle and square above ListDecimal and the letter and
// Roman styles below it, so this is true for decimal, letters and Roman numerals and false for the
// bullet shapes.
bool isNumbered(const QTextListFormat& f) { return f.style() <= QTextListFormat::ListDecimal; }

class RtfWriter {
public:
    // Both codecs use the code page the header names, so a character escaped as \'xx decodes back
    // from that byte.
    explicit RtfWriter(const QTextDocument& document)
        : m_document(document), m_encoder(codePageName().constData()), m_decoder(codePageName().constData())
    {
    }

    QString write()
    {
        // Entry 0 of each table is reserved before the body: font 0 is the document default that
        // \deff0 names, and colour 0 is the empty automatic slot. indexOf searches from 1, so no
        // format is given either slot.
        m_fonts.append(m_document.defaultFont().family());
        m_colours.append(QColor());
        QString body;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            body += paragraph(block);
        return QLatin1String("{\\rtf1\\ansi\\ansicpg") + QString::number(NoteCodePage) + QLatin1String("\\deff0\\uc1")
            + fontTable() + colourTable() + QLatin1Char('\n') + body + QLatin1Char('}');
    }

private:
    static QByteArray codePageName() { return "windows-" + QByteArray::number(NoteCodePage); }

    QString fontTable()
    {
        QString table = QStringLiteral("{\\fonttbl");
        // Each family is written under its list index, which is the N of \fN in the runs, escaped
        // like text and ended with ';'.
        for (int i = 0; i < m_fonts.size(); ++i)
            table += QStringLiteral("{\\f%1\\fnil\\fcharset238 %2;}").arg(i).arg(escaped(m_fonts.at(i)));
        return table + QLatin1Char('}');
    }

    QString colourTable() const
    {
        // The table opens with an empty entry for colour 0, so the loop starts at 1 and \cf1 is
        // the first colour a run used.
        QString table = QStringLiteral("{\\colortbl ;");
        for (int i = 1; i < m_colours.size(); ++i) {
            const QColor& c = m_colours.at(i);
            table += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        }
        return table + QLatin1Char('}');
    }

    QString paragraph(const QTextBlock& block)
    {
        const QTextBlockFormat f = block.blockFormat();
        QString out = QStringLiteral("\\pard");
        // Left and any other alignment write nothing, which is RTF's default after \pard.
        switch (f.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter: out += QLatin1String("\\qc"); break;
        case Qt::AlignRight: out += QLatin1String("\\qr"); break;
        case Qt::AlignJustify: out += QLatin1String("\\qj"); break;
        default: break;
        }
        // Margins and spacing are written only when nonzero, since \pard has already reset them.
        if (f.rightMargin() != 0)
            out += QLatin1String("\\ri") + twips(f.rightMargin());
        if (f.topMargin() != 0)
            out += QLatin1String("\\sb") + twips(f.topMargin());
        if (f.bottomMargin() != 0)
            out += QLatin1String("\\sa") + twips(f.bottomMargin());
        // Each stop writes its kind, nothing for a left tab, then \tx with its position: a right
        // stop at 300 px gives \tqr\tx4500.
        for (const QTextOption::Tab& tab : f.tabPositions()) {
            if (tab.type == QTextOption::RightTab)
                out += QLatin1String("\\tqr");
            else if (tab.type == QTextOption::CenterTab)
                out += QLatin1String("\\tqc");
            else if (tab.type == QTextOption::DelimiterTab)
                out += QLatin1String("\\tqdec");
            out += QLatin1String("\\tx") + twips(tab.position);
        }
        // List paragraphs take their indents from the list level alone; the block's own left
        // margin and first-line indent are not written for them.
        if (const QTextList* list = block.textList()) {
            out += listItem(*list, block);
        } else {
            if (f.leftMargin() != 0)
                out += QLatin1String("\\li") + twips(f.leftMargin());
            if (f.textIndent() != 0)
                out += QLatin1String("\\fi") + twips(f.textIndent());
        }
        // Neighbouring fragments that differ only in what RTF does not keep make one run.
        QString runWords;
        QString runText;
        // Each run gets its own group, so its character words end at the closing brace. The space
        // ends the last word, so text starting with a letter or digit is not read into it. An
        // empty run writes nothing.
        auto endRun = [&] {
            if (!runText.isEmpty())
                out += QLatin1Char('{') + runWords + QLatin1Char(' ') + runText + QLatin1Char('}');
            runText.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QString words = characterWords(fragment.charFormat());
            // Fragments with equal words join the current run: two fragments that differ only in,
            // for example, letter spacing share one group.
            if (words != runWords)
                endRun();
            runWords = words;
            runText += escaped(fragment.text());
        }
        endRun();
        // Every block, the last one included, ends with \par followed by a newline that RTF
        // readers treat as layout.
        return out + QLatin1String("\\par\n");
    }

    // The indent of RTF's list paragraphs is the hanging marker's: a list level is 360 twips.
    QString listItem(const QTextList& list, const QTextBlock& block)
    {
        const QTextListFormat f = list.format();
        // Level 0 is taken as 1. Level 2 gives \fi-360\li720: the first line starts 360 twips left
        // of the text, where the marker sits.
        const int level = qMax(1, f.indent());
        QString out = QStringLiteral("\\fi-360\\li%1").arg(360 * level);
        // A bullet list writes a fixed bullet and tab as \pntext for readers without \pn, and the
        // \*\pn group for readers that know it.
        if (!isNumbered(f))
            return out + QLatin1String("{\\pntext \\bullet\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb \\bullet}}");
        QString style = QStringLiteral("\\pndec");
        switch (f.style()) {
        case QTextListFormat::ListLowerAlpha: style = QStringLiteral("\\pnlcltr"); break;
        case QTextListFormat::ListUpperAlpha: style = QStringLiteral("\\pnucltr"); break;
        case QTextListFormat::ListLowerRoman: style = QStringLiteral("\\pnlcrm"); break;
        case QTextListFormat::ListUpperRoman: style = QStringLiteral("\\pnucrm"); break;
        default: break;
        }
        // itemText is the marker Qt shows for this block, prefix and suffix included, so readers
        // that ignore \pn still print the right number.
        out += QLatin1String("{\\pntext ") + escaped(list.itemText(block)) + QLatin1String("\\tab}{\\*\\pn");
        // Level 1 is written as the body level, deeper levels by number.
        out += level == 1 ? QStringLiteral("\\pnlvlbody") : QStringLiteral("\\pnlvl%1").arg(level);
        out += style;
        if (!f.numberPrefix().isEmpty())
            out += QLatin1String("{\\pntxtb ") + escaped(f.numberPrefix()) + QLatin1Char('}');
        if (!f.numberSuffix().isEmpty())
            out += QLatin1String("{\\pntxta ") + escaped(f.numberSuffix()) + QLatin1Char('}');
        return out + QLatin1Char('}');
    }

    // Every run starts from \plain, so it carries all of its format and nothing of its neighbours'.
    QString characterWords(const QTextCharFormat& f)
    {
        // \plain resets character formatting, so a run needs nothing from the run before it.
        QString out = QStringLiteral("\\plain");
        if (const QString family = familyOf(f); !family.isEmpty())
            out += QLatin1String("\\f") + QString::number(indexOf(m_fonts, family, 1));
        if (const double size = pointSizeOf(f); size > 0)
            out += QLatin1String("\\fs") + QString::number(qRound(size * HalfPointsPerPoint));
        // Weights above Medium count as bold; Medium itself does not.
        if (f.fontWeight() > QFont::Medium)
            out += QLatin1String("\\b");
        if (f.fontItalic())
            out += QLatin1String("\\i");
        if (f.fontUnderline())
            out += QLatin1String("\\ul");
        if (f.fontStrikeOut())
            out += QLatin1String("\\strike");
        if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += QLatin1String("\\sub");
        else if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += QLatin1String("\\super");
        if (const QColor c = colourOf(f.foreground()); c.isValid())
            out += QLatin1String("\\cf") + QString::number(indexOf(m_colours, c.toRgb(), 1));
        if (const QColor c = colourOf(f.background()); c.isValid())
            out += QLatin1String("\\highlight") + QString::number(indexOf(m_colours, c.toRgb(), 1));
        return out;
    }

    // The index of value in table, counted from `first` on; appended when missing. A format's own
    // font is told from the document's default font by its index even when the names agree.
    template <class T>
    static int indexOf(QList<T>& table, const T& value, int first)
    {
        // The search never sees entries before `first`: with m_fonts = {"Sans"} and a run in
        // "Sans", the search from 1 misses index 0 and appends, giving \f1.
        const qsizetype i = table.indexOf(value, first);
        if (i >= 0)
            return int(i);
        table.append(value);
        return int(table.size() - 1);
    }

    QString escaped(const QString& text)
    {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            switch (c.unicode()) {
            case '\\':
            case '{':
            // Braces and backslash are RTF syntax and get a backslash in front.
            case '}': out += QLatin1Char('\\') + c; continue;
            case '\t': out += QLatin1String("\\tab "); continue;
            case QChar::LineSeparator:
            case QChar::ParagraphSeparator:
            // Line and paragraph separators and \n inside a block become \line, a break within the
            // paragraph; blocks themselves end with \par.
            case '\n': out += QLatin1String("\\line "); continue;
            // No-break space, soft hyphen and non-breaking hyphen use their RTF control symbols.
            case QChar::Nbsp: out += QLatin1String("\\~"); continue;
            case 0x00AD: out += QLatin1String("\\-"); continue;
            case 0x2011: out += QLatin1String("\\_"); continue;
            // Object replacement characters, which mark images and other objects in a document,
            // are dropped.
            case QChar::ObjectReplacementCharacter: continue;
            default: break;
            }
            // Other control characters are dropped, and the rest of ASCII is written as it is.
            if (c.unicode() < 0x20)
                continue;
            if (c.unicode() < 0x80) {
                out += c;
                continue;
            }
            // The code page's own letters only: a look-alike byte the encoder may choose would change the text.
            const QByteArray bytes = m_encoder.encode(QStringView(&c, 1));
            // Characters that encode to exactly one byte without error and decode back to
            // themselves are written as that byte in two lowercase hex digits, so 0xA9 becomes
            // \'a9.
            if (bytes.size() == 1 && !m_encoder.hasError() && m_decoder.decode(bytes) == QString(c)) {
                out += QStringLiteral("\\'%1").arg(uchar(bytes.at(0)), 2, 16, QLatin1Char('0'));
            } else {
                // A failed encode may leave error or partial state in the codecs; clearing it lets
                // the next character start fresh.
                m_encoder.resetState();
                m_decoder.resetState();
                out += QLatin1String("\\u") + QString::number(qint16(c.unicode())) + QLatin1Char('?');
            }
        }
        return out;
    }

    const QTextDocument& m_document;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
    QStringList m_fonts;
    QList<QColor> m_colours;
};

}

QString WriteRtf(const QTextDocument& document) { return RtfWriter(document).write(); }
