// BraceToCoalesce: placeholders in braces become Coalesce calls; braces inside quoted
// texts stay as they are, so a value never changes.

#include "BraceToCoalesce.h"

#include <QTest>

class TestBraceToCoalesce : public QObject {
    Q_OBJECT

private slots:
    void rewrite_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");

        QTest::newRow("one") << "Select {siz} From t" << "Select Coalesce(siz,0) From t";
        QTest::newRow("twice the same") << "Select {a}+{a}" << "Select Coalesce(a,0)+Coalesce(a,0)";
        QTest::newRow("two different") << "Select {a}, {b} From t" << "Select Coalesce(a,0), Coalesce(b,0) From t";
        QTest::newRow("no brace") << "Select siz From t" << "Select siz From t";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("unclosed") << "Select {siz From t" << "Select {siz From t";
        QTest::newRow("closed then unclosed") << "Select {a}, {b From t" << "Select Coalesce(a,0), {b From t";
        QTest::newRow("nested") << "Select {a{b}c} From t" << "Select {a{b}c} From t";
        QTest::newRow("closing brace alone") << "Select a} From t" << "Select a} From t";
        QTest::newRow("empty placeholder") << "Select {}" << "Select Coalesce(,0)";
        QTest::newRow("expression") << "Select {Sum(siz)} From t" << "Select Coalesce(Sum(siz),0) From t";
        QTest::newRow("quoted braces untouched")
            << "Update t Set naz='{x}' Where id=1" << "Update t Set naz='{x}' Where id=1";
        QTest::newRow("quoted and real")
            << "Select '{a}', {a} From t" << "Select '{a}', Coalesce(a,0) From t";
        QTest::newRow("doubled apostrophe inside quotes")
            << "Select 'it''s {a}', {b} From t" << "Select 'it''s {a}', Coalesce(b,0) From t";
        QTest::newRow("unclosed brace in quotes")
            << "Select '{' || {a} From t" << "Select '{' || Coalesce(a,0) From t";
        QTest::newRow("closing brace in quotes inside placeholder")
            << "Select {a || '}'} From t" << "Select Coalesce(a || '}',0) From t";
        QTest::newRow("quoted identifier")
            << "Select \"{a}\", {\"Siz\"} From t" << "Select \"{a}\", Coalesce(\"Siz\",0) From t";
        QTest::newRow("E string with escaped quote")
            << "Select E'\\'{a}', {b} From t" << "Select E'\\'{a}', Coalesce(b,0) From t";
        QTest::newRow("E string, doubled quote, then an escaped quote")
            << "Select E'a''\\'{a}', {b} From t" << "Select E'a''\\'{a}', Coalesce(b,0) From t";
        QTest::newRow("E after a letter beyond ASCII ends a word, no E string")
            << "Select {€E'\\''} From t" << "Select {€E'\\''} From t";
        QTest::newRow("doubled quote in a plain text keeps it plain")
            << "Select 'a''\\', {b} From t" << "Select 'a''\\', Coalesce(b,0) From t";
        QTest::newRow("polish letters")
            << "Select {ilość} From t Where naz='Zażółć {x}'" << "Select Coalesce(ilość,0) From t Where naz='Zażółć {x}'";
    }

    void rewrite()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(BraceToCoalesce(sql), expected);
    }

    // At most 90 placeholders are taken from one statement; the rest stay as written.
    void ninetyPlaceholdersAtMost()
    {
        QStringList in, out;
        for (int i = 1; i <= 95; ++i) {
            in << QStringLiteral("{c%1}").arg(i);
            out << (i <= MaxBracePlaceholders ? QStringLiteral("Coalesce(c%1,0)").arg(i) : QStringLiteral("{c%1}").arg(i));
        }
        QCOMPARE(MaxBracePlaceholders, 90);
        QCOMPARE(BraceToCoalesce(QStringLiteral("Select ") + in.join(QLatin1Char('+'))),
                 QStringLiteral("Select ") + out.join(QLatin1Char('+')));
    }

    void exactlyNinety()
    {
        QStringList in, out;
        for (int i = 1; i <= 90; ++i) {
            in << QStringLiteral("{c%1}").arg(i);
            out << QStringLiteral("Coalesce(c%1,0)").arg(i);
        }
        QCOMPARE(BraceToCoalesce(in.join(QLatin1Char(','))), out.join(QLatin1Char(',')));
    }
};

QTEST_GUILESS_MAIN(TestBraceToCoalesce)
#include "tst_BraceToCoalesce.moc"
