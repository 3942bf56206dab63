#include "Md5Helpers.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestMd5Helpers : public QObject {
    Q_OBJECT

private slots:
    void md5Hex_data();
    void md5Hex();
    void nonAsciiCountsAsQuestionMark_data();
    void nonAsciiCountsAsQuestionMark();
    void reversedMd5();
};

void TestMd5Helpers::md5Hex_data()
{
    // RFC 1321, appendix A.5.
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("a") << "a" << "0CC175B9C0F1B6A831C399E269772661";
    QTest::newRow("abc") << "abc" << "900150983CD24FB0D6963F7D28E17F72";
    QTest::newRow("message digest") << "message digest" << "F96B697D7CB7938D525A2F31AAF161D0";
    QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "C3FCD3D76192E4007DFB496CCA67E13B";
    QTest::newRow("alphanumeric") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                  << "D174AB98D277D9F5A5611C2C9F419D9F";
    QTest::newRow("eighty digits") << QString(u"1234567890"_s).repeated(8) << u"57EDF4A22BE3C955AC49DA2E2107B67A"_s;
}

void TestMd5Helpers::md5Hex()
{
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(Md5Hex(s), expected);
}

void TestMd5Helpers::nonAsciiCountsAsQuestionMark_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("same");
    QTest::newRow("Polish letters") << "zażółć" << "za????";
    QTest::newRow("character outside the basic plane is one") << QString::fromUtf8("a\xF0\x9F\x98\x80" "b") << "a?b";
}

void TestMd5Helpers::nonAsciiCountsAsQuestionMark()
{
    QFETCH(QString, s);
    QFETCH(QString, same);
    QCOMPARE(Md5Hex(s), Md5Hex(same));
}

void TestMd5Helpers::reversedMd5()
{
    QCOMPARE(ReverseText(u"abc"_s), QStringLiteral("cba"));
    QCOMPARE(ReversedMd5(u"abc"_s), QStringLiteral("27F71E82D7F3696D0BF42DC389051009"));
}

QTEST_GUILESS_MAIN(TestMd5Helpers)
#include "tst_Md5Helpers.moc"
