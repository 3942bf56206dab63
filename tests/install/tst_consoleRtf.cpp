// The plain text of a note, as the to-do listing shows it: no control word, table or picture data
// may reach the reader, and no malformed escape may break the reading.

#include "NoteText.h"
#include "RtfReader.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each row must come out as exactly the expected text and must contain neither a replacement
// character nor U+FFFF.
class TestConsoleRtf : public QObject {
    Q_OBJECT

private slots:
    void rtfToPlainText_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<QString>("plain");

        // The header's font and colour tables and its generator group must not reach the text.
        const QString head = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}{\\f1\\fnil Symbol;}}"
            "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1\\pard\\f0\\fs17 ");
        QTest::newRow("paragraphs, header tables skipped")
            << head + QStringLiteral("Pierwsza linia\\par\r\nDruga\\par\r\n}") << QStringLiteral("Pierwsza linia\nDruga");
        QTest::newRow("code page 1250 escapes")
            << head + QStringLiteral("Zapisa\\'b3 \\'9cci\\'b9g\\'ea \\'8c\\'af\\'8f\\par\r\n}") << QStringLiteral("Zapisał ściągę ŚŻŹ");
        QTest::newRow("unicode with its fall-back skipped")
            << head + QStringLiteral("Gro\\u378?b \\uc2\\u321\\'4c\\'4cod\\u378??z\\par}") << QStringLiteral("Groźb Łodźz");
        QTest::newRow("escaped braces, backslash, tab, line")
            << head + QStringLiteral("a\\{b\\}c\\\\d\\tab e\\line f}") << QStringLiteral("a{b}c\\d\te\nf");
        QTest::newRow("stylesheet, info and picture skipped")
            << QStringLiteral("{\\rtf1{\\stylesheet{\\s1 heading 1;}}{\\info{\\author Jan}{\\title T}}x"
                              "{\\pict\\wmetafile8 0a0b0c0d}y\\par}")
            << QStringLiteral("xy");
        // Any group opened by \* is skipped whole, nested groups included.
        QTest::newRow("ignorable destination of any name skipped")
            << QStringLiteral("{\\rtf1 a{\\*\\unknowndest secret {\\nested more}}b}") << QStringLiteral("ab");
        QTest::newRow("bold and other formatting words leave the text")
            << QStringLiteral("{\\rtf1 Zwyk\\'b3y {\\b pogrubiony} \\i kursywa\\i0  koniec}")
            << QStringLiteral("Zwykły pogrubiony kursywa koniec");
        // The \pntext text is kept; the \*\pn group is skipped.
        QTest::newRow("numbered list keeps its numbers")
            << QStringLiteral("{\\rtf1{\\pntext\\f0 1)\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta )}}punkt\\par"
                              "{\\pntext\\f0 2)\\tab}drugi\\par}")
            << QStringLiteral("1)\tpunkt\n2)\tdrugi");
        QTest::newRow("bullets keep a bullet")
            << QStringLiteral("{\\rtf1{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}punkt\\par}")
            << QStringLiteral("\u2022\tpunkt");
        // The blank after \fs20 ends the word and is not text. Two \par give one newline, since
        // the last adds none.
        QTest::newRow("parameter delimiter blank belongs to the word")
            << QStringLiteral("{\\rtf1\\fs20 tekst\\par\\par}") << QStringLiteral("tekst\n");
        // A stray closing brace is ignored, and the text after it is kept.
        QTest::newRow("unbalanced closing brace does not break") << QStringLiteral("{\\rtf1 a}}b") << QStringLiteral("ab");
        // \' takes exactly two hexadecimal digits; what is not one stays text.
        QTest::newRow("escape with a minus sign") << QStringLiteral("{\\rtf1 a\\'-3b}") << QStringLiteral("a-3b");
        QTest::newRow("escape with a plus sign") << QStringLiteral("{\\rtf1 a\\'+3b}") << QStringLiteral("a+3b");
        QTest::newRow("escape with a blank") << QStringLiteral("{\\rtf1 a\\' 3b}") << QStringLiteral("a 3b");
        QTest::newRow("escape with one digit") << QStringLiteral("{\\rtf1 a\\'4}") << QStringLiteral("a4");
        QTest::newRow("escape cut by the end") << QStringLiteral("{\\rtf1 a\\'4") << QStringLiteral("a4");
        QTest::newRow("escape with no digits") << QStringLiteral("{\\rtf1 a\\'zz}") << QStringLiteral("azz");
        // A value above 0xFFFF is dropped together with its fall-back '?'.
        QTest::newRow("unicode beyond 16 bits") << QStringLiteral("{\\rtf1 a\\u70000?b}") << QStringLiteral("ab");
        // Zero, control characters, and negative values that map to U+FFFF and U+FFFE are all
        // dropped, as are the \'03 and \'00 bytes.
        QTest::newRow("control characters and non-characters")
            << QStringLiteral("{\\rtf1 a\\u0?\\u-0?\\u7?\\u-1?\\u-2?\\'03\\'00b}") << QStringLiteral("ab");
    }

    void rtfToPlainText()
    {
        QFETCH(QString, rtf);
        QFETCH(QString, plain);
        // Every row must first be recognised as RTF.
        QVERIFY(IsRtfText(rtf));
        const QString text = NotePlainText(rtf);
        QCOMPARE(text, plain);
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QVERIFY(!text.contains(QChar(0xFFFF)));
    }

    void noteLines_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("final break ends the last line") << QStringLiteral("a\r\nb\r\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("empty lines inside kept") << QStringLiteral("a\n\nb") << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("rtf") << QStringLiteral("{\\rtf1 x\\par y\\par}") << QStringList{u"x"_s, u"y"_s};
        // &nbsp; becomes a plain space, bold text stays inline, and each paragraph becomes one
        // line.
        QTest::newRow("html of the editor")
            << QStringLiteral("<!DOCTYPE HTML><html><body><p>jeden&nbsp;<b>dwa</b></p><p>trzy</p></body></html>")
            << QStringList{u"jeden dwa"_s, u"trzy"_s};
    }

    void noteLines()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, lines);
        QCOMPARE(NoteLines(note), lines);
    }
};

QTEST_MAIN(TestConsoleRtf)
#include "tst_consoleRtf.moc"
