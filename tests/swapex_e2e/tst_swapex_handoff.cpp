// The program hands itself off to the real updater and comes back: from the monitor's automatic
// mode, the monitor's menu on its own row and the self-upgrade the catalogue's newer copy runs with
// the program's arguments and the old one stays as "Kor5100.001"; a copy not newer, the previous
// version, and a program that does not end.

#include "ProgramFolder.h"

#include <QTest>

class TestSwapexHandOff : public QObject, ProgramFolder {
    Q_OBJECT

    // The probe started with job; then the updater's exit code, once it has ended.
    int handOff(const QString& job, const QStringList& environment = {})
    {
        startProbe(job, environment);
        [&] { QTRY_VERIFY2_WITH_TIMEOUT(exitCode() >= 0, qPrintable(diagnosis()), Bound); }();
        return exitCode();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(startCatalogue(QStringLiteral("tst_swapex_handoff"), error), qPrintable(error));
    }

    void cleanupTestCase() { stop(); }

    void init() { makeFolder(); }

    void cleanup() { endPrograms(); }

    // A command file of another folder lies there; the hand-offs that use one write their own,
    // the self-upgrade's form ignores it.
    void newerVersion_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("monitor, automatic") << QStringLiteral("monitor") << ProbeArguments;
        QTest::newRow("monitor's menu on the program's row") << QStringLiteral("item8") << ProbeArguments;
        QTest::newRow("self-upgrade") << QStringLiteral("self") << QStringList();
    }

    void newerVersion()
    {
        QFETCH(QString, job);
        QFETCH(QStringList, arguments);
        const QByteArray v2 = Tagged(QStringLiteral("v2"));
        addRow(v2);
        ScratchFiles::write(dir + QStringLiteral("Swapex.txt"),
                            "/elsewhere/\r\nSwapex.exe\r\n/elsewhere/ Kor5100 Kor5100.src ONLYEXE \"Kor5100\" NOKOM\r\n");
        ScratchFiles::write(dir + QStringLiteral("Bz_Ugrd.db3"), QByteArray());
        const bool fetchesUpdater = job != QLatin1String("self"); // the self-upgrade would take it from its own option
        if (!fetchesUpdater)
            placeUpdater();
        QCOMPARE(handOff(job), 0);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, Bound);
        QCOMPARE(starts().at(0).tag, QStringLiteral("v1"));
        QCOMPARE(starts().at(0).args, ProbeArguments);
        QCOMPARE(starts().at(1).tag, QStringLiteral("v2"));
        QCOMPARE(starts().at(1).args, arguments);
        QVERIFY(ScratchFiles::read(program) == v2);
        QVERIFY(ScratchFiles::read(dir + QStringLiteral("Kor5100.001")) == v1);
        QVERIFY(executable(program));
        QCOMPARE(QFileInfo(program).lastModified(), ParseDateTimeText(NewDate));
        QCOMPARE(leftovers(), QStringList());
        if (fetchesUpdater)
            QVERIFY(executable(dir + QStringLiteral("Swapex.exe")));
    }

    // The option is released, but its row is older than the program: the program comes back as it
    // was, nothing is kept aside.
    void notNewer()
    {
        addRow(Tagged(QStringLiteral("v2")), QStringLiteral("2024-01-01 00:00:00"));
        placeUpdater();
        QCOMPARE(handOff(QStringLiteral("self")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, Bound);
        QCOMPARE(starts().at(1).tag, QStringLiteral("v1"));
        QVERIFY(ScratchFiles::read(program) == v1);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("Kor5100.001")));
        QCOMPARE(leftovers(), QStringList());
    }

    // Back to the last numbered copy: it runs, the current program is kept under the next number,
    // the copies stay as they were.
    void previousVersion()
    {
        const QByteArray first = Tagged(QStringLiteral("v0.1"));
        const QByteArray second = Tagged(QStringLiteral("v0.2"));
        PutProgram(dir + QStringLiteral("Kor5100.001"), first, QStringLiteral("2023-01-01 00:00:00"));
        PutProgram(dir + QStringLiteral("Kor5100.002"), second, QStringLiteral("2023-06-01 00:00:00"));
        QCOMPARE(handOff(QStringLiteral("oldv")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, Bound);
        QCOMPARE(starts().at(1).tag, QStringLiteral("v0.2"));
        QCOMPARE(starts().at(1).args, ProbeArguments);
        QVERIFY(ScratchFiles::read(program) == second);
        QVERIFY(ScratchFiles::read(dir + QStringLiteral("Kor5100.003")) == v1);
        QVERIFY(ScratchFiles::read(dir + QStringLiteral("Kor5100.001")) == first);
        QVERIFY(ScratchFiles::read(dir + QStringLiteral("Kor5100.002")) == second);
        QVERIFY(executable(program));
        QVERIFY(executable(dir + QStringLiteral("SwapexOldV.exe")));
    }

    // The program hands off but does not end: the updater gives up after its wait, touches nothing
    // and starts nothing.
    void programStillRunning()
    {
        addRow(Tagged(QStringLiteral("v2")));
        placeUpdater();
        QMap<QString, QByteArray> before = snapshot();
        QCOMPARE(handOff(QStringLiteral("linger"), {QStringLiteral("KOR5100_SWAPEX_WAIT=2")}), 3);
        QCOMPARE(ProcessWatch::ProcessesRunning(program).size(), 1);
        QCOMPARE(starts().size(), 1);
        QMap<QString, QByteArray> after = snapshot();
        QVERIFY2(after.remove(QStringLiteral("Swapex.log")) == 1, qPrintable(diagnosis()));
        after.remove(QStringLiteral("Swapex.txt")); // the hand-off's own
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
    }
};

QTEST_GUILESS_MAIN(TestSwapexHandOff)
#include "tst_swapex_handoff.moc"
