/*
 * Exercises the list picker TUnvFLBox: each test fills it, opens it with Run_Modul and drives the
 * shown window from a WhenModal callback that fires inside the picker's modal loop. WhenModal must
 * be armed before Run_Modul, because Run_Modul blocks until the picker closes. The callback writes
 * into locals captured by reference, and the checks run only after Run_Modul returns. The outcome
 * is read from the picker's Akcept, ElmNz and ElmIx fields. The drive helper turns tokens into key
 * presses, button clicks or a double-click signal, and closes whatever is still open so that the
 * modal loop ends.
 */
#include "ModalDriver.h"
#include "Unv_LBox.h"

#include <QListWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The list picker: preselection, the ways of accepting and cancelling, and the numbers returned.
class TestLBox : public QObject {
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void placesAndCaptions();
    void beyondTheNumberTable_data();
    void beyondTheNumberTable();
    void loadedItemsUseTheTable();
};

namespace {
// Runs the actions, one token each, on the shown picker: key names, "Btn0"/"Btn1", "DblClick";
// whatever leaves the picker open is cancelled with the close button afterwards.
void drive(TUnvFLBox* d, const QStringList& actions, bool& stayedOpen)
{
    // Tokens run in order, so {"Down", "End"} moves the current row first and then accepts it. A
    // token that matches no branch does nothing.
    for (const QString& a : actions) {
        if (a == QLatin1String("End"))
            QTest::keyClick(d->LBox1, Qt::Key_End);
        else if (a == QLatin1String("Return"))
            QTest::keyClick(d->LBox1, Qt::Key_Return);
        else if (a == QLatin1String("Enter"))
            QTest::keyClick(d->LBox1, Qt::Key_Enter, Qt::KeypadModifier);
        else if (a == QLatin1String("Escape"))
            QTest::keyClick(d->LBox1, Qt::Key_Escape);
        else if (a == QLatin1String("KeypadStar"))
            QTest::keyClick(d->LBox1, Qt::Key_Asterisk, Qt::KeypadModifier);
        else if (a == QLatin1String("Down"))
            QTest::keyClick(d->LBox1, Qt::Key_Down);
        else if (a.startsWith(QLatin1String("Btn")))
            QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("Btns_Pg") + a.mid(3)), Qt::LeftButton);
        else if (a == QLatin1String("DblClick"))
            emit d->LBox1->itemDoubleClicked(d->LBox1->currentItem());
    }
    // Visibility is read after every token has run. A picker that is still shown was neither
    // accepted nor cancelled, and closing it here ends the modal loop in Run_Modul so the test
    // does not block.
    stayedOpen = d->isVisible();
    if (stayedOpen)
        d->close();
}
}

void TestLBox::choice_data()
{
    QTest::addColumn<bool>("sort");
    QTest::addColumn<QString>("preselect");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("akcept");
    QTest::addColumn<QString>("elmNz");
    QTest::addColumn<int>("elmIx");
    QTest::addColumn<bool>("stayedOpen");

    const QString b = QStringLiteral("bravo");
    // choice() adds charlie=10, bravo=20 and alpha=30 in that order. Preselecting bravo and
    // accepting it therefore yields ElmNz "bravo" and ElmIx 20.
    QTest::newRow("End accepts the preselected item") << false << b << QStringList{u"End"_s} << true << b << 20 << false;
    QTest::newRow("Return accepts") << false << b << QStringList{u"Return"_s} << true << b << 20 << false;
    QTest::newRow("keypad Enter accepts") << false << b << QStringList{u"Enter"_s} << true << b << 20 << false;
    QTest::newRow("accept button") << false << b << QStringList{u"Btn1"_s} << true << b << 20 << false;
    QTest::newRow("double click accepts") << false << b << QStringList{u"DblClick"_s} << true << b << 20 << false;
    // Cancelling leaves Akcept false, ElmNz empty and ElmIx at -1.
    QTest::newRow("Escape cancels") << false << b << QStringList{u"Escape"_s} << false << QString() << -1 << false;
    QTest::newRow("cancel button") << false << b << QStringList{u"Btn0"_s} << false << QString() << -1 << false;
    // Unsorted, the rows are charlie, bravo, alpha. Keypad * jumps to charlie, so End accepts it
    // with 10 even though alpha was preselected.
    QTest::newRow("keypad * goes to the first item")
        << false << QStringLiteral("alpha") << QStringList{u"KeypadStar"_s, u"End"_s} << true << QStringLiteral("charlie") << 10
        << false;
    // Down moves from bravo (row 1) to alpha (row 2), which is accepted with 30.
    QTest::newRow("moving down then accepting")
        << false << b << QStringList{u"Down"_s, u"End"_s} << true << QStringLiteral("alpha") << 30 << false;
    // No row matches "zulu", so End accepts nothing; drive then finds the picker still open and
    // closes it.
    QTest::newRow("unknown item: nothing selected, End leaves it open")
        << false << QStringLiteral("zulu") << QStringList{u"End"_s} << false << QString() << -1 << true;
    // "BRAVO" does not match "bravo", so no row is current and Return also leaves the picker open.
    QTest::newRow("preselection is exact") << false << QStringLiteral("BRAVO") << QStringList{u"Return"_s} << false
                                           << QString() << -1 << true;
    // Sorted, the rows become alpha, bravo, charlie, yet charlie still reports 10. The number
    // follows the item, not its row.
    QTest::newRow("sorted list keeps each item's number")
        << true << QStringLiteral("charlie") << QStringList{u"End"_s} << true << QStringLiteral("charlie") << 10 << false;
    // Sorted, alpha is the first row, so keypad * followed by End gives alpha with 30.
    QTest::newRow("sorted list, keypad * goes to the first in order")
        << true << b << QStringList{u"KeypadStar"_s, u"End"_s} << true << QStringLiteral("alpha") << 30 << false;
}

void TestLBox::choice()
{
    QFETCH(bool, sort);
    QFETCH(QString, preselect);
    QFETCH(QStringList, actions);
    QFETCH(bool, akcept);
    QFETCH(QString, elmNz);
    QFETCH(int, elmIx);
    QFETCH(bool, stayedOpen);

    TUnvFLBox w;
    w.Zeruj();
    w.Dod_Elm(QStringLiteral("charlie"), 10);
    w.Dod_Elm(QStringLiteral("bravo"), 20);
    w.Dod_Elm(QStringLiteral("alpha"), 30);

    bool open = false;
    WhenModal<TUnvFLBox>([&](TUnvFLBox* d) { drive(d, actions, open); });
    // The arguments are the position, the caption, the sort flag and the exact text of the item to
    // preselect.
    w.Run_Modul(10, 10, QStringLiteral("Wybierz"), sort, preselect);
    QCOMPARE(open, stayedOpen);
    QCOMPARE(w.Akcept, akcept);
    QCOMPARE(w.ElmNz, elmNz);
    QCOMPARE(w.ElmIx, elmIx);
}

void TestLBox::placesAndCaptions()
{
    TUnvFLBox w;
    // A picker that has never been run already carries this caption.
    QCOMPARE(w.windowTitle(), QStringLiteral("-----"));
    w.Laduj_LLBx({QStringLiteral("jeden")});
    QPoint at;
    QString caption;
    WhenModal<TUnvFLBox>([&](TUnvFLBox* d) {
        at = d->pos();
        caption = d->windowTitle();
        QTest::keyClick(d->LBox1, Qt::Key_Escape);
    });
    w.Run_Modul(140, 90, QStringLiteral("Lista opcji"), false, QStringLiteral("jeden"));
    // The position and caption are captured inside the modal loop, while the picker is still on
    // screen.
    QCOMPARE(at, QPoint(140, 90));
    QCOMPARE(caption, QStringLiteral("Lista opcji"));
}

void TestLBox::beyondTheNumberTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("elmIx");
    QTest::newRow("first") << 0 << 1;
    // Row r was added with number r+1, so the last row the table covers, TbixSize-1, reports
    // TbixSize.
    QTest::newRow("last numbered") << TUnvFLBox::TbixSize - 1 << TUnvFLBox::TbixSize;
    // A row at or past TbixSize reports -1, even though Dod_Elm gave it a number.
    QTest::newRow("first past the table has no number") << TUnvFLBox::TbixSize << -1;
    QTest::newRow("far past the table has no number") << TUnvFLBox::TbixSize + 98 << -1;
}

void TestLBox::beyondTheNumberTable()
{
    QFETCH(int, row);
    QFETCH(int, elmIx);
    TUnvFLBox w;
    w.Zeruj();
    // This adds 100 rows more than the table holds, so rows TbixSize and TbixSize+98 exist but
    // have no slot in the table.
    const int count = TUnvFLBox::TbixSize + 100;
    for (int i = 0; i < count; ++i)
        w.Dod_Elm(QStringLiteral("poz %1").arg(i), i + 1);
    // Every row is still listed past the table; only the numbers are lost.
    QCOMPARE(w.LBox1->count(), count);

    bool open = false;
    WhenModal<TUnvFLBox>([&](TUnvFLBox* d) { drive(d, {QStringLiteral("End")}, open); });
    w.Run_Modul(0, 0, QStringLiteral("Długa lista"), false, QStringLiteral("poz %1").arg(row));
    QVERIFY(w.Akcept);
    QCOMPARE(w.ElmNz, QStringLiteral("poz %1").arg(row));
    QCOMPARE(w.ElmIx, elmIx);
}

void TestLBox::loadedItemsUseTheTable()
{
    // Loaded lines carry no numbers of their own: they read the table by position, 0 after Zeruj.
    TUnvFLBox w;
    w.Zeruj();
    w.Dod_Elm(QStringLiteral("a"), 7);
    w.Dod_Elm(QStringLiteral("b"), 8);
    w.Laduj_LLBx({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    QCOMPARE(w.LBox1->count(), 3);

    QList<int> numbers;
    for (const QString& item : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}) {
        bool open = false;
        // Each pass reopens the same picker, preselects one loaded line and accepts it with
        // Return.
        WhenModal<TUnvFLBox>([&](TUnvFLBox* d) { drive(d, {QStringLiteral("Return")}, open); });
        w.Run_Modul(0, 0, QString(), false, item);
        numbers << w.ElmIx;
    }
    // Laduj_LLBx replaced the two items (count is 3). Row 0 reads table slot 7, row 1 reads 8, and
    // row 2 reads a slot never set after Zeruj, so it gives 0.
    QCOMPARE(numbers, (QList<int>{7, 8, 0}));
}

QTEST_MAIN(TestLBox)
#include "tst_LBox.moc"
