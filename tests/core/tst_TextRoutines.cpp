#include "ExpectError.h"
#include "TestSeams.h"
#include "TextRoutines.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextRoutines : public QObject {
    Q_OBJECT

private slots:
    void trimSpaces_data();
    void trimSpaces();
    void isBlank_data();
    void isBlank();
    void getField_data();
    void getField();
    void formatMask_data();
    void formatMask();
    void numberWidth_data();
    void numberWidth();
    void numericTests_data();
    void numericTests();
    void toIntOrZero_data();
    void toIntOrZero();
    void toIntOrZeroMalformed_data();
    void toIntOrZeroMalformed();
    void replace_data();
    void replace();
    void quoted_data();
    void quoted();
    void timeZoneText_data();
    void timeZoneText();
};

namespace {
const QString Long300 = QString(150, QLatin1Char('x')) + QString(150, QLatin1Char('y'));
}

void TestTextRoutines::trimSpaces_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("spaces only keep one") << "   " << " ";
    QTest::newRow("both ends") << "  a b  " << "a b";
    QTest::newRow("tabs stay") << " \ta\t " << "\ta\t";
    QTest::newRow("longer than 255 kept whole") << u"  "_s + Long300 + u" "_s << Long300;
}

void TestTextRoutines::trimSpaces()
{
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(TrimSpaces(s), expected);
}

void TestTextRoutines::isBlank_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("spaces") << "   " << true;
    QTest::newRow("NULs") << QString(3, QChar(0)) << true;
    QTest::newRow("space and NUL mixed") << QString(QLatin1Char(' ')) + QChar(0) << false;
    QTest::newRow("leading space") << " a" << false;
    QTest::newRow("tab") << "\t" << false;
    QTest::newRow("300 spaces") << QString(300, QLatin1Char(' ')) << true;
    QTest::newRow("300 spaces then a letter") << QString(300, QLatin1Char(' ')) + u"a"_s << false;
}

void TestTextRoutines::isBlank()
{
    QFETCH(QString, s);
    QFETCH(bool, expected);
    QCOMPARE(IsBlank(s), expected);
}

void TestTextRoutines::getField_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("last of three") << "a;b;c" << 2 << "c";
    QTest::newRow("past the end") << "a;b;c" << 3 << "";
    QTest::newRow("spaces, first") << "   " << 0 << "";
    QTest::newRow("spaces, second") << "   " << 1 << "";
    QTest::newRow("'a;b; ' second") << "a;b; " << 1 << "b";
    QTest::newRow("'a;b; ' has no third") << "a;b; " << 2 << "";
    QTest::newRow("'a;' first") << "a;" << 0 << "a";
    QTest::newRow("'a;' has no second") << "a;" << 1 << "";
    QTest::newRow("'a;;b' empty middle") << "a;;b" << 1 << "";
    QTest::newRow("'a;;b' third") << "a;;b" << 2 << "b";
    QTest::newRow("spaces inside kept") << " a ;b" << 0 << " a ";
    QTest::newRow("after 300 characters") << Long300 + u";z"_s << 1 << u"z"_s;
}

void TestTextRoutines::getField()
{
    QFETCH(QString, s);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(GetField(s, n, QLatin1Char(';')), expected);
}

void TestTextRoutines::formatMask_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    QTest::newRow("amount") << "1234567" << "### ### ### Bjt" << "  1 234 567 Bjt";
    QTest::newRow("left-over in front") << "1234567890" << "### ### ### Bjt" << "1234 567 890 Bjt";
    QTest::newRow("short value") << "45" << "##-###" << "  - 45";
    QTest::newRow("empty value") << "" << "#-#" << " - ";
    QTest::newRow("mask without places") << "12" << "ab" << "12ab";
}

void TestTextRoutines::formatMask()
{
    QFETCH(QString, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(FormatMask(value, mask), expected);
}

void TestTextRoutines::numberWidth_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("spaced");
    QTest::addColumn<QString>("zeroed");
    QTest::newRow("padded") << qint64(7) << 3 << "  7" << "007";
    QTest::newRow("negative keeps its sign inside") << qint64(-5) << 4 << "  -5" << "00-5";
    QTest::newRow("longer is not cut") << qint64(1234) << 3 << "1234" << "1234";
    QTest::newRow("zero width") << qint64(0) << 0 << "0" << "0";
    QTest::newRow("64-bit") << qint64(5368709120) << 12 << "  5368709120" << "005368709120";
}

void TestTextRoutines::numberWidth()
{
    QFETCH(qint64, n);
    QFETCH(int, width);
    QFETCH(QString, spaced);
    QFETCH(QString, zeroed);
    QCOMPARE(IntToWidth(n, width), spaced);
    QCOMPARE(ZeroPad(n, width), zeroed);
}

void TestTextRoutines::numericTests_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<bool>("digits");
    QTest::newRow("empty") << "" << false << true;
    QTest::newRow("spaces") << "   " << false << false;
    QTest::newRow("digits") << "0123" << true << true;
    QTest::newRow("digits with spaces around") << " 12 " << false << true;
    QTest::newRow("signs and separators") << "+1,5-." << true << false;
    QTest::newRow("letter") << "12a" << false << false;
    QTest::newRow("inner space") << "1 2" << false << false;
}

void TestTextRoutines::numericTests()
{
    QFETCH(QString, s);
    QFETCH(bool, numeric);
    QFETCH(bool, digits);
    QCOMPARE(IsNumericText(s), numeric);
    QCOMPARE(IsDigits(s), digits);
}

void TestTextRoutines::toIntOrZero_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "42" << 42;
    QTest::newRow("spaces around") << "  42 " << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("spaces") << "   " << 0;
    QTest::newRow("letters") << "12a" << 0;
}

void TestTextRoutines::toIntOrZero()
{
    QFETCH(QString, s);
    QFETCH(int, expected);
    QCOMPARE(ToIntOrZero(s), expected);
}

void TestTextRoutines::toIntOrZeroMalformed_data()
{
    QTest::addColumn<QString>("s");
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("decimal comma") << "1,5";
    QTest::newRow("inner minus") << "1-2";
    QTest::newRow("signs only") << "+-";
}

void TestTextRoutines::toIntOrZeroMalformed()
{
    QFETCH(QString, s);
    const auto e = Thrown<ConversionError>([&] { ToIntOrZero(s); });
    QVERIFY2(e, "no conversion error");
    QVERIFY2(QString::fromUtf8(e->what()).contains(s), e->what());
}

void TestTextRoutines::replace_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("all");
    QTest::newRow("separators") << "a-b-c" << "-" << "+" << "a+b-c" << "a+b+c";
    QTest::newRow("absent") << "abc" << "x" << "y" << "abc" << "abc";
    QTest::newRow("case counts") << "aAaA" << "A" << "b" << "abaA" << "abab";
    QTest::newRow("removal") << "xxaxx" << "x" << "" << "xaxx" << "a";
    QTest::newRow("restart from the beginning") << "aaaa" << "aa" << "a" << "aaa" << "a";
    QTest::newRow("new holds old: ends") << "a.b.c" << "." << ".." << "a..b.c" << "a..b..c";
    QTest::newRow("empty old") << "abc" << "" << "z" << "abc" << "abc";
}

void TestTextRoutines::replace()
{
    QFETCH(QString, s);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, first);
    QFETCH(QString, all);
    QCOMPARE(ReplaceFirst(s, oldText, newText), first);
    QCOMPARE(ReplaceAll(s, oldText, newText), all);
}

void TestTextRoutines::quoted_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "abc" << "'abc'";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("apostrophe doubled") << "O'Brien" << "'O''Brien'";
    QTest::newRow("statement breaker") << "x'; DROP TABLE t; --" << "'x''; DROP TABLE t; --'";
}

void TestTextRoutines::quoted()
{
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(Quoted(s), expected);
    QCOMPARE(QuotedComma(s), expected + u',');
}

void TestTextRoutines::timeZoneText_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Central Europe") << QByteArray("Europe/Warsaw") << "GMT 1";
    QTest::newRow("New York") << QByteArray("America/New_York") << "GMT -5";
    QTest::newRow("UTC") << QByteArray("UTC") << "GMT 0";
    QTest::newRow("half hour east cut toward zero") << QByteArray("Asia/Kolkata") << "GMT 5";
    QTest::newRow("half hour west cut toward zero") << QByteArray("America/St_Johns") << "GMT -3";
}

void TestTextRoutines::timeZoneText()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, expected);
    TestSeams seams;
    seams.platform.zone = QTimeZone(zone);
    if (!seams.platform.zone.isValid())
        QSKIP("time-zone data not installed");
    QCOMPARE(TimeZoneText(), expected);
}

QTEST_GUILESS_MAIN(TestTextRoutines)
#include "tst_TextRoutines.moc"
