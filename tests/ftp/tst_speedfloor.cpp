#include "SpeedFloor.h"

#include <QTest>

// Bytes reported every 100 ms over 10 s, against a floor over 2 s.
class TestSpeedFloor : public QObject {
    Q_OBJECT

private slots:
    void tooSlow_data()
    {
        QTest::addColumn<qint64>("floorBytes");       // a second; 0: no floor
        QTest::addColumn<QList<qint64>>("perSecond"); // bytes in each second, evenly spread; then none
        QTest::addColumn<int>("givenUpMs");           // -1: never
        QTest::newRow("steady at the floor") << qint64(1024) << QList<qint64>(10, 1024) << -1;
        QTest::newRow("steady under the floor") << qint64(1024) << QList<qint64>(10, 1000) << 2000;
        QTest::newRow("nothing ever") << qint64(1024) << QList<qint64>{} << 2000;
        // A fast start buys no time: the window moves on.
        QTest::newRow("fast, then stalled") << qint64(1024) << QList<qint64>{1 << 20} << 3000;
        QTest::newRow("bursts averaging the floor")
            << qint64(1024) << QList<qint64>{2048, 0, 2048, 0, 2048, 0, 2048, 0, 2048, 0} << -1;
        QTest::newRow("no floor") << qint64(0) << QList<qint64>{} << -1;
    }

    void tooSlow()
    {
        QFETCH(qint64, floorBytes);
        QFETCH(QList<qint64>, perSecond);
        QFETCH(int, givenUpMs);
        SpeedFloor floor(floorBytes, 2);
        int givenUp = -1;
        for (int ms = 100; ms <= 10000 && givenUp < 0; ms += 100) {
            const int second = (ms - 1) / 1000;
            qint64 bytes = 0;
            for (int s = 0; s < second && s < perSecond.size(); ++s)
                bytes += perSecond.at(s);
            if (second < perSecond.size())
                bytes += perSecond.at(second) * (ms - second * 1000) / 1000;
            if (floor.TooSlow(ms, bytes))
                givenUp = ms;
        }
        QCOMPARE(givenUp, givenUpMs);
    }
};

QTEST_GUILESS_MAIN(TestSpeedFloor)
#include "tst_speedfloor.moc"
