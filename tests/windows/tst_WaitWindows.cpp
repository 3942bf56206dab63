/*
 * Drives the three wait windows only through their show, close and progress calls, then reads back
 * their child widgets, sizes and timers. TUnvFWaitS must size itself to its text, pick an
 * indicator from an option number, and hide itself after a timed show unless an earlier close
 * disarmed that timer. TUnvFInfo must clamp its gauge into range. TUnvFWait must keep its text on
 * an empty show and pump messages only while it is shown.
 */
#include "ActivityIndicator.h"
#include "DhExch.h"
#include "GradientPanel.h"
#include "Unv_Info.h"
#include "Unv_Wait.h"
#include "Unv_WaitS.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

// The wait and progress windows: sizes, texts, indicator kinds, timed closes and the gauge.
class TestWaitWindows : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test; the caption check in waitS_sizeFollowsText expects L_Capt to show
    // this value.
    void initTestCase() { ProgStem = QStringLiteral("Kor5100"); }

    void waitS_sizeFollowsText_data();
    void waitS_sizeFollowsText();
    void waitS_indicatorKind_data();
    void waitS_indicatorKind();
    void waitS_timedShowCloses();
    void waitS_closeDisarmsTimedClose();

    void info_progressSteps();
    void info_gaugeStaysInRange_data();
    void info_gaugeStaysInRange();

    void wait_keepsTextOnEmptyShow();
    void wait_pumpsOnlyWhileShown();
};

void TestWaitWindows::waitS_sizeFollowsText_data()
{
    // Each row lists the texts passed to Show_Modul in turn and the last one decides the size, so
    // the two-show rows prove that a repeated show resizes both up and down.
    QTest::addColumn<QStringList>("shows");
    QTest::newRow("empty text") << QStringList{QString()};
    QTest::newRow("one text") << QStringList{QStringLiteral("Aktualizacja danych...")};
    QTest::newRow("second show resizes to a longer text")
        << QStringList{QStringLiteral("Krótki"), QStringLiteral("Wczytywanie drzewa opcji programów ...")};
    QTest::newRow("second show resizes to a shorter text")
        << QStringList{QStringLiteral("Wczytywanie drzewa opcji programów ..."), QStringLiteral("Ok")};
}

void TestWaitWindows::waitS_sizeFollowsText()
{
    QFETCH(QStringList, shows);
    TUnvFWaitS w;
    for (const QString& text : shows)
        w.Show_Modul(text, 3);

    const QString last = shows.last();
    QVERIFY(w.isVisible());
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(w.L_Opis->text(), last);
    QCOMPARE(w.L_Capt->text(), QStringLiteral("Kor5100"));
    // Width is a fixed 130 plus the pixel advance of the text in the label's own font, and height
    // is always 96; a text 250 px wide gives 380 x 96.
    QCOMPARE(w.size(), QSize(130 + QFontMetrics(w.L_Opis->font()).horizontalAdvance(last), 96));
    if (last.isEmpty())
        QCOMPARE(w.size(), QSize(130, 96));

    w.Close_Modul();
    QVERIFY(!w.isVisible());
}

void TestWaitWindows::waitS_indicatorKind_data()
{
    QTest::addColumn<QList<int>>("opcInds");
    QTest::addColumn<int>("kind");
    // Rows list the opcInd values passed to Show_Modul in turn: 1, 2 and 3 pick dots, sector and
    // ring, an empty list checks the kind before any show, and 0, 4 or a negative value leaves the
    // kind from the show before.
    QTest::newRow("default") << QList<int>{} << int(ActivityIndicator::SectorRing);
    QTest::newRow("1 dots") << QList<int>{1} << int(ActivityIndicator::MomentumDots);
    QTest::newRow("2 sector") << QList<int>{2} << int(ActivityIndicator::RotatingSector);
    QTest::newRow("3 ring") << QList<int>{1, 3} << int(ActivityIndicator::SectorRing);
    QTest::newRow("0 keeps the previous kind") << QList<int>{2, 0} << int(ActivityIndicator::RotatingSector);
    QTest::newRow("4 keeps the previous kind") << QList<int>{1, 4} << int(ActivityIndicator::MomentumDots);
    QTest::newRow("negative keeps the previous kind") << QList<int>{2, -1} << int(ActivityIndicator::RotatingSector);
}

void TestWaitWindows::waitS_indicatorKind()
{
    QFETCH(QList<int>, opcInds);
    QFETCH(int, kind);
    TUnvFWaitS w;
    for (int opcInd : opcInds)
        w.Show_Modul(QStringLiteral("Proszę czekać"), opcInd);
    QCOMPARE(int(w.ActInd1->kind()), kind);
    QVERIFY(w.ActInd1->isAnimating());
}

void TestWaitWindows::waitS_timedShowCloses()
{
    TUnvFWaitS w;
    w.Tmr_ShowModul(QStringLiteral("Za chwilę zniknę"), 50);
    QVERIFY(w.isVisible());
    QCOMPARE(int(w.ActInd1->kind()), int(ActivityIndicator::MomentumDots));
    // The 50 ms close is polled for up to 2000 ms so a slow event loop does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 2000);
}

void TestWaitWindows::waitS_closeDisarmsTimedClose()
{
    // A timed show closed early must not hide the next, untimed show.
    TUnvFWaitS w;
    w.Tmr_ShowModul(QStringLiteral("Krótko"), 100);
    w.Close_Modul();
    w.Show_Modul(QStringLiteral("Długo"), 3);
    // This is three times the 100 ms delay of the cancelled timed show; had Close_Modul left that
    // timer running, the window would be hidden by now.
    QTest::qWait(300);
    QVERIFY(w.isVisible());
}

void TestWaitWindows::info_progressSteps()
{
    TUnvFInfo w;
    QCOMPARE(w.L_Ops->text(), QStringLiteral("Ładowanie..."));
    QCOMPARE(w.size(), QSize(329, 57));

    // A null parent is passed; each call shows the window and sets the bar to the position on the
    // given maximum.
    w.DoProgress(nullptr, QStringLiteral("Przezrzut parametrów... "), 10, 1);
    QVERIFY(w.isVisible());
    QCOMPARE(w.PBar->value(), 1);

    // Reaching the maximum, 10 of 10, leaves the window shown; only DoClose hides it, and a later
    // DoProgress shows it again.
    w.DoProgress(nullptr, QStringLiteral("Koniec przerzutu... "), 10, 10);
    QVERIFY(w.isVisible());
    QCOMPARE(w.L_Ops->text(), QStringLiteral("Koniec przerzutu... "));
    QCOMPARE(w.PBar->maximum(), 10);
    QCOMPARE(w.PBar->value(), w.PBar->maximum());

    w.DoClose();
    QVERIFY(!w.isVisible());

    w.DoProgress(nullptr, QStringLiteral("Pobranie parametrów... "), 10, 3);
    QVERIFY(w.isVisible());
    QCOMPARE(w.L_Ops->text(), QStringLiteral("Pobranie parametrów... "));
    QCOMPARE(w.PBar->value(), 3);
}

void TestWaitWindows::info_gaugeStaysInRange_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("shown");
    QTest::newRow("inside") << 10 << 4 << 4;
    // The first DoProgress sets 50 on a scale of 100; the second must replace the scale and clamp
    // the position into 0..max, so 12 on 10 shows 10 and -3 shows 0.
    QTest::newRow("past the end shows full") << 10 << 12 << 10;
    QTest::newRow("below the start shows empty") << 10 << -3 << 0;
    QTest::newRow("after a larger scale") << 5 << 5 << 5;
}

void TestWaitWindows::info_gaugeStaysInRange()
{
    QFETCH(int, max);
    QFETCH(int, position);
    QFETCH(int, shown);
    TUnvFInfo w;
    w.DoProgress(nullptr, QStringLiteral("a"), 100, 50);
    w.DoProgress(nullptr, QStringLiteral("b"), max, position);
    QCOMPARE(w.PBar->value(), shown);
}

void TestWaitWindows::wait_keepsTextOnEmptyShow()
{
    TUnvFWait w;
    // An empty text keeps whatever the label already holds, here its initial text.
    w.ShowModul(QString());
    QCOMPARE(w.L_Opis->text(), QStringLiteral("Analiza dokumentów ..."));
    QVERIFY(w.isVisible());
    QCOMPARE(w.LMDPanelFill1->size(), QSize(421, 59));

    w.ShowModul(QStringLiteral("Porównanie plików"));
    w.ShowModul(QString());
    QCOMPARE(w.L_Opis->text(), QStringLiteral("Porównanie plików"));

    w.CloseModul();
    // Opis only changes the label and does not show the window.
    w.Opis(QStringLiteral("Bez pokazania"));
    QCOMPARE(w.L_Opis->text(), QStringLiteral("Bez pokazania"));
    QVERIFY(!w.isVisible());
}

void TestWaitWindows::wait_pumpsOnlyWhileShown()
{
    TUnvFWait w;
    QVERIFY(!w.Tmr_ProcMess->isActive());
    QVERIFY(!w.ActivityIndicator1->isAnimating());

    // Tmr_ProcMess runs every 500 ms, and the indicator animates only between the show and its
    // timed close; both are off before and after.
    w.Tmr_ShowModul(QStringLiteral("Chwila"), 50);
    QVERIFY(w.Tmr_ProcMess->isActive());
    QCOMPARE(w.Tmr_ProcMess->interval(), 500);
    QVERIFY(w.ActivityIndicator1->isAnimating());

    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 2000);
    QVERIFY(!w.Tmr_ProcMess->isActive());
    QVERIFY(!w.ActivityIndicator1->isAnimating());
}

QTEST_MAIN(TestWaitWindows)
#include "tst_WaitWindows.moc"
