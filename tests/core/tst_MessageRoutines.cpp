#include "MessageRoutines.h"
#include "TestSeams.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Tones = QList<QPair<int, int>>;

class TestMessageRoutines : public QObject {
    Q_OBJECT

private slots:
    void playSignal_data();
    void playSignal();
    void askYesNo_data();
    void askYesNo();
    void reportIf_data();
    void reportIf();
    void delayMs_data();
    void delayMs();
    void serviceKeysDown_data();
    void serviceKeysDown();
};

namespace {

// Twenty tones of 35 ms from one frequency in steps of 20 Hz.
Tones sweep(int fromHz, int stepHz)
{
    Tones r;
    for (int i = 0; i < 20; ++i)
        r.append({fromHz + i * stepHz, 35});
    return r;
}

const Tones Kind0{{55, 200}};

}

void TestMessageRoutines::playSignal_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Tones>("expected");
    QTest::newRow("0") << 0 << Kind0;
    QTest::newRow("1") << 1 << Tones{{2456, 185}, {1081, 19}, {975, 74}, {2319, 88}};
    QTest::newRow("4") << 4 << Tones{{300, 150}, {1800, 80}, {600, 100}};
    const Tones four{{800, 90}, {250, 30}, {55, 60}, {1600, 70}};
    QTest::newRow("5 played twice") << 5 << four + four;
    QTest::newRow("6 low tone then rising") << 6 << Tones{{55, 300}} + sweep(200, 20);
    QTest::newRow("7 falling then low tone") << 7 << sweep(580, -20) + Tones{{55, 300}};
    QTest::newRow("8 nothing") << 8 << Tones();
    QTest::newRow("9 nothing") << 9 << Tones();
    QTest::newRow("negative nothing") << -1 << Tones();
}

void TestMessageRoutines::playSignal()
{
    QFETCH(int, kind);
    QFETCH(Tones, expected);
    TestSeams seams;
    PlaySignal(kind);
    QCOMPARE(seams.platform.tones, expected);
}

void TestMessageRoutines::askYesNo_data()
{
    QTest::addColumn<int>("sound");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<Tones>("tones");
    QTest::newRow("signal, yes") << 0 << true << Kind0;
    QTest::newRow("signal, no") << 0 << false << Kind0;
    QTest::newRow("silent") << 8 << true << Tones();
}

void TestMessageRoutines::askYesNo()
{
    QFETCH(int, sound);
    QFETCH(bool, answer);
    QFETCH(Tones, tones);
    TestSeams seams;
    seams.prompter.answers.enqueue(answer);

    QCOMPARE(AskYesNo(u"Usunąć plik ?"_s, sound, Prompter::Confirmation), answer);

    QCOMPARE(seams.platform.tones, tones);
    QCOMPARE(seams.prompter.shown.size(), 1);
    QCOMPARE(seams.prompter.shown.first().kind, QStringLiteral("AskYesNo"));
    QCOMPARE(seams.prompter.shown.first().text, QStringLiteral("Usunąć plik ?"));
}

void TestMessageRoutines::reportIf_data()
{
    QTest::addColumn<bool>("cond");
    QTest::addColumn<int>("sound");
    QTest::addColumn<bool>("show");
    QTest::addColumn<Tones>("tones");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no condition: nothing") << false << 0 << true << Tones() << QStringList();
    QTest::newRow("signal and box") << true << 0 << true << Kind0 << QStringList{u"Błąd !"_s};
    QTest::newRow("signal only") << true << 0 << false << Kind0 << QStringList();
    QTest::newRow("box only") << true << 8 << true << Tones() << QStringList{u"Błąd !"_s};
}

void TestMessageRoutines::reportIf()
{
    QFETCH(bool, cond);
    QFETCH(int, sound);
    QFETCH(bool, show);
    QFETCH(Tones, tones);
    QFETCH(QStringList, shown);
    TestSeams seams;

    QCOMPARE(ReportIf(cond, u"Błąd !"_s, sound, Prompter::Error, show), cond);

    QCOMPARE(seams.platform.tones, tones);
    QCOMPARE(seams.prompter.texts(), shown);
}

void TestMessageRoutines::delayMs_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<qint64>("elapsed");
    QTest::newRow("waits its length") << 250 << qint64(250);
    QTest::newRow("zero") << 0 << qint64(0);
    QTest::newRow("negative") << -5 << qint64(0);
}

void TestMessageRoutines::delayMs()
{
    QFETCH(int, ms);
    QFETCH(qint64, elapsed);
    TestSeams seams;
    seams.platform.ticks = 1000;
    DelayMs(ms);
    QCOMPARE(seams.platform.ticks - 1000, elapsed);
}

void TestMessageRoutines::serviceKeysDown_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("scrollLockOn");
    QTest::addColumn<bool>("scrollLockHeld");
    QTest::addColumn<bool>("expected");
    QTest::newRow("all") << true << true << true << false << true;
    QTest::newRow("Scroll Lock held") << true << true << true << true << false;
    QTest::newRow("Scroll Lock off") << true << true << false << false << false;
    QTest::newRow("no Ctrl") << false << true << true << false << false;
    QTest::newRow("no Shift") << true << false << true << false << false;
}

void TestMessageRoutines::serviceKeysDown()
{
    QFETCH(bool, ctrl);
    QFETCH(bool, shift);
    QFETCH(bool, scrollLockOn);
    QFETCH(bool, scrollLockHeld);
    QFETCH(bool, expected);
    TestSeams seams;
    seams.platform.keys = {ctrl, shift, scrollLockOn, scrollLockHeld};
    QCOMPARE(ServiceKeysDown(), expected);
}

QTEST_GUILESS_MAIN(TestMessageRoutines)
#include "tst_MessageRoutines.moc"
