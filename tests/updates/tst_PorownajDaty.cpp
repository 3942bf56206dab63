// The comparison rule of the update monitor, texts as the fill passes them (cut to the minute)
// and whole.

#include "PorownajDaty.h"

#include <QTest>

namespace {

// A zone with daylight saving: the rule must count the clock as written, not the instants.
const bool ZoneWithDaylightSaving = qputenv("TZ", "Europe/Warsaw");

}

// Each data row passes the catalogue's date text, the local file's text and the two sizes straight
// to PorownajDaty and expects one letter back.
class TestPorownajDaty : public QObject {
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("lcsiz");
        QTest::addColumn<int>("fasiz");
        QTest::addColumn<QString>("expected");
        // The zone is set by a namespace-scope initialiser before any test runs; if qputenv
        // failed, this ends the data function before any row is added.
        QVERIFY(ZoneWithDaylightSaving);

        QTest::newRow("equal texts, other sizes") << "2024-03-05 14:07" << "2024-03-05 14:07" << 10 << 20 << "E";
        // With equal sizes a gap of 4 s still gives E and 5 s gives G; a size difference turns the
        // 4 s gap into G, though equal texts stay E whatever the sizes.
        QTest::newRow("4 s newer, same size") << "2024-03-05 14:07:04" << "2024-03-05 14:07:00" << 10 << 10 << "E";
        QTest::newRow("4 s newer, other size") << "2024-03-05 14:07:04" << "2024-03-05 14:07:00" << 10 << 11 << "G";
        QTest::newRow("5 s newer, same size") << "2024-03-05 14:07:05" << "2024-03-05 14:07:00" << 10 << 10 << "G";
        QTest::newRow("1 min newer, same size") << "2024-03-05 14:08" << "2024-03-05 14:07" << 10 << 10 << "G";
        QTest::newRow("59 min newer, same size") << "2024-03-05 15:06" << "2024-03-05 14:07" << 10 << 10 << "G";
        // A gap of one hour with equal sizes gives E, as no gap does, and so does anything within
        // 4 s either side of it: 3596 s gives E, while 3605 s and 61 min give G.
        QTest::newRow("60 min newer, same size") << "2024-03-05 15:07" << "2024-03-05 14:07" << 10 << 10 << "E";
        QTest::newRow("60 min newer, other size") << "2024-03-05 15:07" << "2024-03-05 14:07" << 10 << 11 << "G";
        QTest::newRow("61 min newer, same size") << "2024-03-05 15:08" << "2024-03-05 14:07" << 10 << 10 << "G";
        QTest::newRow("3596 s newer, same size") << "2024-03-05 15:06:56" << "2024-03-05 14:07:00" << 10 << 10 << "E";
        QTest::newRow("3605 s newer, same size") << "2024-03-05 15:07:05" << "2024-03-05 14:07:00" << 10 << 10 << "G";
        QTest::newRow("catalogue 1 h older") << "2024-03-05 13:07" << "2024-03-05 14:07" << 10 << 10 << "L";
        QTest::newRow("catalogue 1 min older") << "2024-03-05 14:06" << "2024-03-05 14:07" << 10 << 20 << "L";
        // A local text that is the date alone counts as midnight: 10:00 the same day is ten hours
        // later and gives G, while 01:00 falls in the one-hour band and gives E.
        QTest::newRow("midnight file: date alone sorts first")
            << "2024-03-05 10:00" << "2024-03-05" << 10 << 10 << "G";
        QTest::newRow("midnight on both sides") << "2024-03-05" << "2024-03-05" << 10 << 10 << "E";
        QTest::newRow("midnight file, catalogue at 01:00") << "2024-03-05 01:00" << "2024-03-05" << 10 << 10 << "E";
        // A missing file comes as size -1 with an old date; an empty catalogue text gives L, while
        // a text that is no date gives G.
        QTest::newRow("missing file") << "2024-03-05 14:07" << "1900-01-01 00:00" << -1 << 10 << "G";
        QTest::newRow("no catalogue date") << "" << "2024-03-05 14:07" << 10 << 10 << "L";
        QTest::newRow("catalogue text no date") << "x" << "2024-03-05 14:07" << 10 << 10 << "G";
        // 02:30 does not exist on this zone's clock that day; the clock still reads one hour.
        QTest::newRow("across the spring change") << "2024-03-31 03:30" << "2024-03-31 02:30" << 10 << 10 << "E";
    }

    void rule()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, local);
        QFETCH(int, lcsiz);
        QFETCH(int, fasiz);
        QFETCH(QString, expected);
        QCOMPARE(PorownajDaty(catalogue, local, lcsiz, fasiz), expected);
    }
};

QTEST_GUILESS_MAIN(TestPorownajDaty)
#include "tst_PorownajDaty.moc"
