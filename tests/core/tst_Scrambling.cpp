#include "Scrambling.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestScrambling : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void everyPrintableCharacterWithEveryKeyLetter();
    void refused_data();
    void refused();
    void sections_data();
    void sections();
    void keys();
};

namespace {
const QString Key = QStringLiteral("QWXKRT");

// The stored form of an all-lower-case ASCII text carries no sections.
QString storedBody(const QString& plain)
{
    const std::optional<QString> stored = Scramble(plain, Key);
    return stored ? *stored : QString();
}
}

void TestScrambling::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("key");
    QTest::newRow("host") << "localhost" << Key;
    QTest::newRow("capitals") << "Kor5100" << Key;
    QTest::newRow("capital Polish letter and ź") << "Łódź" << Key;
    QTest::newRow("ź first") << "źródło" << Key;
    QTest::newRow("all capitals, Polish") << "ŹRÓDŁO" << QStringLiteral("ZMPLEV");
    QTest::newRow("every Polish letter") << "ąćęłńóśż" << Key;
    QTest::newRow("section markers in the text") << "p#ss $w0rd!" << Key;
    QTest::newRow("longer than the key") << "catalogue-server.example.com" << Key;
    QTest::newRow("longer than 255") << QString(u"abc-"_s).repeated(80) << Key;
    QTest::newRow("empty") << "" << Key;
}

void TestScrambling::roundTrip()
{
    QFETCH(QString, plain);
    QFETCH(QString, key);
    const std::optional<QString> stored = Scramble(plain, key);
    QVERIFY(stored.has_value());
    QCOMPARE(Descramble(*stored, key, true), plain);
    QCOMPARE(Descramble(*stored, key.toLower(), true), plain);
}

void TestScrambling::everyPrintableCharacterWithEveryKeyLetter()
{
    // Whatever Scramble returns must read back (a value it cannot store comes back empty).
    for (char16_t k = u'A'; k <= u'Z'; ++k) {
        const QString key(QChar{k});
        for (char16_t c = 32; c < 127; ++c) {
            const QString plain(QChar{c});
            const std::optional<QString> stored = Scramble(plain, key);
            if (!stored)
                continue;
            QVERIFY2(Descramble(*stored, key, true) == plain,
                     qPrintable(u"'"_s + plain + u"' with key "_s + key + u" stored as '"_s + *stored + u"'"_s));
        }
    }
}

void TestScrambling::refused_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("capital beyond position 9") << "abcdefghiJ";
    QTest::newRow("Polish letter beyond position 9") << "abcdefghią";
    QTest::newRow("letter without an entry") << "ß";
    QTest::newRow("control character") << "a\tb";
}

void TestScrambling::refused()
{
    QFETCH(QString, plain);
    QVERIFY(!Scramble(plain, Key).has_value());
}

void TestScrambling::sections_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "" << "lodz";
    QTest::newRow("capital") << "!1" << "Lodz";
    QTest::newRow("Polish letter and ź") << "!#2$4" << "lódź";
    QTest::newRow("all three") << "!1#2$4" << "Lódź";
    QTest::newRow("capital Polish letter") << "!2#2" << "lÓdz";
    QTest::newRow("capital ź") << "!4#$4" << "lodŹ";
    QTest::newRow("position past the end") << "!9#8$7" << "lodz";
    QTest::newRow("letter without a Polish twin") << "!#4" << "lodż";
}

void TestScrambling::sections()
{
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    const QString body = storedBody(u"lodz"_s);
    QCOMPARE(body.size(), 4);
    QCOMPARE(Descramble(body + suffix, Key, true), expected);
    // Without sections the markers are part of the body.
    QCOMPARE(Descramble(body + suffix, Key, false).size(), body.size() + suffix.size());
}

void TestScrambling::keys()
{
    const QString body = storedBody(u"lodz"_s);
    QCOMPARE(Descramble(body, u""_s, true), QString());
    QCOMPARE(Descramble(body, u"   "_s, true).size(), 4);
    QVERIFY(Descramble(body, u"ZMPLEV"_s, true) != QStringLiteral("lodz"));
}

QTEST_GUILESS_MAIN(TestScrambling)
#include "tst_Scrambling.moc"
