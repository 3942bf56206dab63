// Notes keep their formatting: stored notes (RTF of the suite's editors, HTML of an earlier
// console) are read with their formats, written as RTF, and read back the same.

#include "NoteText.h"
#include "RtfReader.h"

#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace {

// Looks the note up under data/notes/ next to the test with QFINDTESTDATA and decodes its bytes as
// UTF-8. A file that cannot be opened gives an empty string, which roundTrip rejects by name and
// formats passes to ReadNote unchanged.
QString readNoteFile(const QString& name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/notes/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Joins the properties that are set, in a fixed order: family, size, weight, style flags, vertical
// alignment, colours. An unformatted run gives an empty string. A bold 8.5 pt Tahoma run gives
// "Tahoma 8.5pt bold", the form the expected lines in formats_data use.
QString describe(const QTextCharFormat& f)
{
    QStringList parts;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        parts << families.first();
    // A size of 0 counts as unset. QString::number drops trailing zeros, so 8.5 prints as "8.5"
    // and 12.0 prints as "12".
    if (f.fontPointSize() > 0)
        parts << QString::number(f.fontPointSize()) + QLatin1String("pt");
    // Any weight above Medium (500) prints "bold", so DemiBold and Bold give the same text.
    if (f.fontWeight() > QFont::Medium)
        parts << QStringLiteral("bold");
    if (f.fontItalic())
        parts << QStringLiteral("italic");
    if (f.fontUnderline())
        parts << QStringLiteral("underline");
    if (f.fontStrikeOut())
        parts << QStringLiteral("strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << QStringLiteral("sub");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << QStringLiteral("super");
    // A NoBrush foreground is unset. A set one prints as #rrggbb, so red gives "#ff0000".
    if (f.foreground().style() != Qt::NoBrush)
        parts << f.foreground().color().name();
    // The background comes after the foreground with "on ", so green on yellow reads "#008000 on
    // #ffff00".
    if (f.background().style() != Qt::NoBrush)
        parts << QLatin1String("on ") + f.background().color().name();
    return parts.join(QLatin1Char(' '));
}

// Starts with "¶" so paragraph lines cannot be mistaken for the quoted run lines. Left alignment
// and zero lengths print nothing, so a plain paragraph is just "¶".
QString describe(const QTextBlock& block)
{
    const QTextBlockFormat f = block.blockFormat();
    QStringList parts{QStringLiteral("¶")};
    // Masking drops the vertical flags, so a combined alignment still matches. Left and absolute
    // alignment fall to default and print nothing.
    switch (f.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter: parts << QStringLiteral("center"); break;
    case Qt::AlignRight: parts << QStringLiteral("right"); break;
    case Qt::AlignJustify: parts << QStringLiteral("justify"); break;
    default: break;
    }
    // The order is fixed and zero lengths are skipped, which gives expected lines such as "justify
    // left 24 right 24 indent 24".
    const QList<QPair<const char*, double>> lengths = {{"left", f.leftMargin()}, {"right", f.rightMargin()},
                                                       {"indent", f.textIndent()}, {"top", f.topMargin()},
                                                       {"bottom", f.bottomMargin()}};
    for (const auto& [name, pixels] : lengths) {
        if (pixels != 0)
            parts << QLatin1String(name) + QLatin1Char(' ') + QString::number(pixels);
    }
    // Each tab prints as its QTextOption::TabType number and position, so "tab 0:96 tab 1:384" is
    // a left tab at 96 and a right tab at 384.
    for (const QTextOption::Tab& tab : f.tabPositions())
        parts << QStringLiteral("tab %1:%2").arg(int(tab.type)).arg(tab.position);
    // List styles print as their negative QTextListFormat::Style values: -1 is a disc bullet and
    // -4 is decimal.
    if (const QTextList* list = block.textList()) {
        const QTextListFormat lf = list->format();
        parts << QStringLiteral("list %1 level %2").arg(int(lf.style())).arg(lf.indent());
        // Styles at or below ListDecimal are the numbered ones (decimal, letters, roman). Only
        // those add the quoted item text, such as "1)". Bullets (-1 to -3) add nothing.
        if (lf.style() <= QTextListFormat::ListDecimal)
            parts << QLatin1Char('"') + list->itemText(block) + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}

// One line per paragraph, then one per run of text with its format.
QStringList describe(const QTextDocument& document)
{
    QStringList lines;
    // Empty paragraphs are visited too and produce a bare "¶" line, like the one expected between
    // the two lists.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines << describe(block);
        // A fragment is a run with one character format. A line separator (U+2028) stays inside
        // the fragment text, so a soft break shows within one quoted line.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            lines << QLatin1Char('"') + it.fragment().text() + QLatin1String("\" ") + describe(it.fragment().charFormat());
    }
    return lines;
}

}

// roundTrip checks that plain text survives reading and writing and that a second read matches the
// first. formats checks that selected paragraph and run descriptions are present after the first
// read.
class TestRtfNotes : public QObject {
    Q_OBJECT

private slots:
    // The expected plain text separates paragraphs with "\n" and puts a tab after each list
    // marker. An empty paragraph between lists shows as "\n\n".
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("plain");
        QTest::newRow("character formats") << "character-formats.rtf"
                                           << "Zwykły tekst, pogrubiony, kursywa, podkreślony, przekreślony.\n"
                                              "Większy Times, czerwony, zielony na żółtym.\n"
                                              "H2O i m2 w Courier New.\n"
                                              "Zażółć gęślą jaźń. ZAŻÓŁĆ GĘŚLĄ JAŹŃ.";
        QTest::newRow("bullets and numbering")
            << "lists.rtf"
            << "Do zrobienia:\n\u2022\tpierwszy punkt\n\u2022\tdrugi ważny punkt\n\n"
               "1)\tinstalacja\n2)\taktualizacja\n3)\tkopia zapasowa\nKoniec.";
        QTest::newRow("paragraphs and tabs") << "paragraphs.rtf"
                                             << "Nagłówek\n"
                                                "Akapit wyjustowany z wcięciami: lewym, prawym i pierwszego wiersza.\n"
                                                "Do prawej\nNazwa\tOpis\tCena\n"
                                                "Pierwsza linia\ndruga linia tego samego akapitu";
        QTest::newRow("code pages and unicode") << "code-pages.rtf"
                                                << "Café à la crème, zupa żurek z łososiem.\n"
                                                   "Łódź € Żż Śś\nGroźba uśmiech \U0001F600";
        QTest::newRow("word processor lists")
            << "word-lists.rtf" << "Lista z edytora tekstu:\n\u2022\tjabłka\n\u2022\tgruszki\nKroki:\n1.\totwórz\n2.\tzamknij";
        QTest::newRow("HTML of an earlier console")
            << "earlier-console.html"
            << "Notatka z poprzedniej konsoli: zapisana jako HTML, większą czcionką.\n"
               "\u2022\tpunkt czerwony\n\u2022\tpunkt drugi\n1)\twzór H2O\n2)\tżółć\tz tabulatorem";
    }

    void roundTrip()
    {
        QFETCH(QString, file);
        QFETCH(QString, plain);
        const QString stored = readNoteFile(file);
        // An empty string means the data file was not found or not read; the message names it.
        QVERIFY2(!stored.isEmpty(), qPrintable(file));
        // The plain text of the stored form is checked before any rewriting, so both the reader
        // and the writer are held to the same text.
        QCOMPARE(NotePlainText(stored), plain);

        QTextDocument read;
        ReadNote(stored, read);
        const QString written = StoredNote(read);
        // The written note must be RTF with no '<', so an HTML note is converted rather than
        // copied through.
        QVERIFY2(IsRtfText(written), qPrintable(written));
        QVERIFY2(!written.contains(QLatin1Char('<')), qPrintable(written));
        QCOMPARE(NotePlainText(written), plain);

        QTextDocument readAgain;
        ReadNote(written, readAgain);
        // Equal descriptions show that every format survived one write and read. The StoredNote
        // comparison shows that writing is stable: writing the reread document gives the same text
        // again.
        QCOMPARE(describe(readAgain), describe(read));
        QCOMPARE(StoredNote(readAgain), written);
    }

    // Each row lists only some of the expected lines. Order and any other lines are ignored,
    // because formats only checks that each line is contained.
    void formats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("character formats")
            << "character-formats.rtf"
            << QStringList{QStringLiteral("\"Zwykły tekst, \" Tahoma 8.5pt"),
                           QStringLiteral("\"pogrubiony\" Tahoma 8.5pt bold"),
                           QStringLiteral("\"kursywa\" Tahoma 8.5pt italic"),
                           QStringLiteral("\"podkreślony\" Tahoma 8.5pt underline"),
                           QStringLiteral("\"przekreślony\" Tahoma 8.5pt strike"),
                           QStringLiteral("\"czerwony\" Times New Roman 12pt #ff0000"),
                           QStringLiteral("\"zielony na żółtym\" Times New Roman 12pt #008000 on #ffff00"),
                           QStringLiteral("\"2\" Courier New 10pt sub"),
                           QStringLiteral("\"2\" Courier New 10pt super")};
        QTest::newRow("bullets and numbering")
            << "lists.rtf"
            << QStringList{QStringLiteral("¶ list -1 level 1"), QStringLiteral("\"ważny\" Tahoma 8.5pt bold"), QStringLiteral("¶"), QStringLiteral("¶ list -4 level 1 \"1)\""),
                           QStringLiteral("¶ list -4 level 1 \"3)\""), QStringLiteral("\"kopia zapasowa\" Tahoma 8.5pt")};
        QTest::newRow("paragraphs and tabs")
            << "paragraphs.rtf"
            << QStringList{QStringLiteral("¶ center bottom 8"), QStringLiteral("\"Nagłówek\" Arial 14pt bold"), QStringLiteral("¶ justify left 24 right 24 indent 24"),
                           QStringLiteral("¶ right top 16"), QStringLiteral("¶ tab 0:96 tab 1:384"),
                           QStringLiteral("\"Pierwsza linia\u2028druga linia tego samego akapitu\" Arial 10pt")};
        QTest::newRow("fonts choose the code page")
            << QStringLiteral("code-pages.rtf") << QStringList{QStringLiteral("\"Café à la crème, \" Arial 10pt"), QStringLiteral("\"zupa żurek z łososiem\" Arial CE 10pt")};
        QTest::newRow("word processor lists")
            << "word-lists.rtf"
            << QStringList{QStringLiteral("¶ list -1 level 1"), QStringLiteral("\"jabłka\" Times New Roman 12pt"), QStringLiteral("¶ list -4 level 1 \"2.\"")};
    }

    void formats()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        QTextDocument document;
        ReadNote(readNoteFile(file), document);
        const QStringList description = describe(document);
        // On failure the message prints the missing line followed by the whole description, one
        // line per paragraph or run.
        for (const QString& line : lines)
            QVERIFY2(description.contains(line), qPrintable(line + QLatin1String(" not in:\n") + description.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestRtfNotes)
#include "tst_rtfNotes.moc"
