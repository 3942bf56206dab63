/*
 * Tests TUnvFOPas, the password dialog. Its Run_Modul takes a position, a password given in
 * advance, the stored access code and a flag that allows the coding mode, and returns whether the
 * entry matched. The dialog is driven from WhenModal callbacks. seams.platform.keys sets the Ctrl
 * and Shift state the dialog reads, and seams.prompter records the boxes it shows and hands out
 * queued answers. init resets both, and the global LastPassMd5, before each test, so no state
 * leaks from one test into the next.
 */
#include "DhExch.h"
#include "Md5Helpers.h"
#include "ModalDriver.h"
#include "TestSeams.h"
#include "Unv_OPas.h"
#include "WidgetPrompter.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

// The password dialog: the comparison with the access code, its keys, and the coding mode.
class TestOPas : public QObject {
    Q_OBJECT

private slots:
    void init();
    void entry_data();
    void entry();
    void enterMovesOnWithoutAccepting();
    void codingMode_data();
    void codingMode();
    void codingModeStaysOn();
    void codingModeWithTheRealCodeBox();
    void passwordGivenInAdvance_data();
    void passwordGivenInAdvance();
    void placement();

private:
    TestSeams seams;
};

namespace {
// The access code of a password as the callers store it: lower-case MD5, read backwards.
QString accessCode(const QString& password) { return ReverseText(Md5Hex(password).toLower()); }

// Types text key by key; unlike keyClicks, also letters beyond ASCII.
void typeText(QWidget* w, const QString& text)
{
    // Every character goes as its own key event, with Key_unknown and the character as text, so
    // the edit inserts it whatever the keyboard would map.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Types `typed` into the shown dialog, then leaves it the way `how` names.
void typeAndLeave(TUnvFOPas* d, const QString& typed, const QString& how)
{
    typeText(d->Ed_Pass, typed);
    // how is "End", "Escape" or "close"; any other value is taken as the object name of a tool
    // button, such as B_TB_End or B_TB_Anl.
    if (how == QLatin1String("End"))
        QTest::keyClick(d->Ed_Pass, Qt::Key_End);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(d->Ed_Pass, Qt::Key_Escape);
    else if (how == QLatin1String("close"))
        d->close();
    else
        QTest::mouseClick(d->findChild<QToolButton*>(how), Qt::LeftButton);
}
}

void TestOPas::init()
{
    seams.prompter.clear();
    seams.platform.keys = {};
    // This is a marker value: a test that expects no accepted entry checks that LastPassMd5 still
    // equals it.
    LastPassMd5 = QStringLiteral("przed");
}

void TestOPas::entry_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("akcept");
    QTest::addColumn<QString>("hashed"); // what LastPassMd5 is the digest of after an accepted entry

    const QString pw = QStringLiteral("tajne");
    QTest::newRow("accept button") << pw << pw << "B_TB_End" << true << true << pw;
    QTest::newRow("End key accepts") << pw << pw << "End" << true << true << pw;
    // Akcept is true even for a wrong password. It records that the entry was accepted, while the
    // return value says whether it matched, and the typed text is hashed either way.
    QTest::newRow("wrong password") << pw << QStringLiteral("jawne") << "End" << false << true
                                    << QStringLiteral("jawne");
    QTest::newRow("letter case counts") << pw << QStringLiteral("Tajne") << "End" << false << true
                                        << QStringLiteral("Tajne");
    // Spaces around the entry are trimmed before the comparison, so "  tajne   " matches.
    QTest::newRow("surrounding spaces are trimmed") << pw << QStringLiteral("  tajne   ") << "End" << true << true << pw;
    // Four spaces are hashed as one space, not as an empty string.
    QTest::newRow("spaces only are hashed as one space")
        << QStringLiteral(" ") << QStringLiteral("    ") << "End" << true << true << QStringLiteral(" ");
    QTest::newRow("empty entry") << QString() << QString() << "End" << true << true << QString();
    QTest::newRow("Polish letters are hashed as ?")
        << QStringLiteral("za?ó?") << QStringLiteral("zażół") << "End" << true << true << QStringLiteral("za???");
    QTest::newRow("another Polish letter shares the code")
        << QStringLiteral("za???") << QStringLiteral("zaęśń") << "End" << true << true << QStringLiteral("za???");
    // A run that is left without accepting returns false, keeps Akcept false and leaves
    // LastPassMd5 at its marker; hashed is not used.
    QTest::newRow("Escape cancels") << pw << pw << "Escape" << false << false << QString();
    QTest::newRow("cancel button") << pw << pw << "B_TB_Anl" << false << false << QString();
    QTest::newRow("title-bar close") << pw << pw << "close" << false << false << QString();
}

void TestOPas::entry()
{
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, result);
    QFETCH(bool, akcept);
    QFETCH(QString, hashed);

    TUnvFOPas w;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    WhenModal<TUnvFOPas>([&](TUnvFOPas* d) {
        echo = d->Ed_Pass->echoMode();
        typeAndLeave(d, typed, how);
    });
    QCOMPARE(w.Run_Modul(0, 0, QString(), accessCode(password), true), result);
    QCOMPARE(w.Akcept, akcept);
    // Outside the coding mode the field masks what is typed.
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(LastPassMd5, akcept ? Md5Hex(hashed).toLower() : QStringLiteral("przed"));
    // Outside the coding mode no box is shown.
    QVERIFY(seams.prompter.shown.isEmpty());
}

void TestOPas::enterMovesOnWithoutAccepting()
{
    TUnvFOPas w;
    bool stillOpen = false;
    QWidget* focusAfterEnter = nullptr;
    WhenModal<TUnvFOPas>([&](TUnvFOPas* d) {
        QTest::keyClicks(d->Ed_Pass, QStringLiteral("tajne"));
        // Return does not accept: it moves focus to B_TB_End, and Space on that button then
        // accepts.
        QTest::keyClick(d->Ed_Pass, Qt::Key_Return);
        stillOpen = d->isVisible();
        focusAfterEnter = d->focusWidget();
        QTest::keyClick(d->focusWidget(), Qt::Key_Space);
    });
    QVERIFY(w.Run_Modul(0, 0, QString(), accessCode(QStringLiteral("tajne")), true));
    QVERIFY(stillOpen);
    QCOMPARE(focusAfterEnter, w.B_TB_End);
}

void TestOPas::codingMode_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("cntShft");
    QTest::addColumn<bool>("coding");
    // The coding mode needs Ctrl and Shift both held and the caller's cntShft flag set.
    QTest::newRow("Ctrl+Shift switch it on") << true << true << true << true;
    QTest::newRow("Ctrl alone does not") << true << false << true << false;
    QTest::newRow("Shift alone does not") << false << true << true << false;
    QTest::newRow("not allowed by the caller") << true << true << false << false;
}

void TestOPas::codingMode()
{
    QFETCH(bool, ctrl);
    QFETCH(bool, shift);
    QFETCH(bool, cntShft);
    QFETCH(bool, coding);
    seams.platform.keys.ctrl = ctrl;
    seams.platform.keys.shift = shift;
    // An answer is queued only when the code box will be shown.
    if (coding)
        seams.prompter.answers.enqueue(QStringLiteral("cokolwiek"));

    TUnvFOPas w;
    QLineEdit::EchoMode echo = QLineEdit::Password;
    WhenModal<TUnvFOPas>([&](TUnvFOPas* d) {
        echo = d->Ed_Pass->echoMode();
        typeAndLeave(d, QStringLiteral(" tajne "), QStringLiteral("End"));
    });
    // What the user does in the code box has no effect on the result.
    QVERIFY(w.Run_Modul(0, 0, QString(), accessCode(QStringLiteral("tajne")), cntShft));
    QCOMPARE(w.ShMd5, coding);
    // In the coding mode the password is shown in clear.
    QCOMPARE(echo, coding ? QLineEdit::Normal : QLineEdit::Password);
    if (coding) {
        QCOMPARE(seams.prompter.shown.size(), 1);
        QCOMPARE(seams.prompter.shown.first().kind, QStringLiteral("InputText"));
        // The box text is the title, the label and the reversed digest of the trimmed entry,
        // separated by "|". Unlike accessCode, the digest is not lower-cased.
        QCOMPARE(seams.prompter.shown.first().text,
                 QStringLiteral("KODOWANIE|Kod(R): |") + ReverseText(Md5Hex(QStringLiteral("tajne"))));
    } else {
        QVERIFY(seams.prompter.shown.isEmpty());
    }
}

void TestOPas::codingModeStaysOn()
{
    TUnvFOPas w;
    const QString code = accessCode(QStringLiteral("tajne"));
    seams.platform.keys.ctrl = seams.platform.keys.shift = true;
    // A null QVariant answer means the code box was cancelled, and the run still succeeds.
    seams.prompter.answers.enqueue(QVariant()); // the code box cancelled
    WhenModal<TUnvFOPas>([](TUnvFOPas* d) { typeAndLeave(d, QStringLiteral("tajne"), QStringLiteral("End")); });
    QVERIFY(w.Run_Modul(0, 0, QString(), code, true));

    // Keys released, and even a caller that does not allow it: the mode stays on for the run.
    seams.platform.keys = {};
    seams.prompter.answers.enqueue(QStringLiteral("x"));
    QLineEdit::EchoMode echo = QLineEdit::Password;
    WhenModal<TUnvFOPas>([&](TUnvFOPas* d) {
        echo = d->Ed_Pass->echoMode();
        typeAndLeave(d, QStringLiteral("inne"), QStringLiteral("B_TB_End"));
    });
    // The second run passes false and a wrong password, yet the mode is still on from the first
    // run, so a second box shows the code of "inne".
    QVERIFY(!w.Run_Modul(0, 0, QString(), code, false));
    QVERIFY(w.ShMd5);
    QCOMPARE(echo, QLineEdit::Normal);
    QCOMPARE(seams.prompter.shown.size(), 2);
    QVERIFY(seams.prompter.shown.last().text.endsWith(ReverseText(Md5Hex(QStringLiteral("inne")))));
}

void TestOPas::codingModeWithTheRealCodeBox()
{
    // The real input box shows the code; what is done in it does not change the result.
    WidgetPrompter widgets;
    // The real widget prompter replaces the recording one. It is reinstalled before any check, so
    // a failing check cannot leave the widgets installed for later tests.
    installPrompter(&widgets);
    seams.platform.keys.ctrl = seams.platform.keys.shift = true;
    QString shownCode;
    int shownFrom = -1;
    int shownTo = -1;
    TUnvFOPas w;
    WhenModal<TUnvFOPas>([&](TUnvFOPas* d) {
        typeText(d->Ed_Pass, QStringLiteral("tajne"));
        // This inner WhenModal is armed inside the password dialog's loop and fires inside the
        // code box's own modal loop, which the End key below opens.
        WhenModal<QInputDialog>([&](QInputDialog* box) {
            // The whole code shows: the edit holds it from its first to its last character unscrolled.
            auto* edit = box->findChild<QLineEdit*>();
            const QRect inside = edit->contentsRect();
            // Moving the cursor to the end would scroll any text wider than the edit. The left and
            // right edges would then no longer map to 0 and 32.
            edit->end(false);
            shownFrom = edit->cursorPositionAt(QPoint(inside.left() + 3, inside.center().y()));
            shownTo = edit->cursorPositionAt(QPoint(inside.right() - 3, inside.center().y()));
            shownCode = box->textValue();
            box->setTextValue(QStringLiteral("zmienione"));
            box->accept();
        });
        QTest::keyClick(d->Ed_Pass, Qt::Key_End);
    });
    const bool ok = w.Run_Modul(0, 0, QString(), accessCode(QStringLiteral("tajne")), true);
    installPrompter(&seams.prompter);
    QVERIFY(ok);
    QCOMPARE(shownCode, ReverseText(Md5Hex(QStringLiteral("tajne"))));
    // The digest is 32 hex digits.
    QCOMPARE(shownCode.size(), 32);
    QCOMPARE(shownFrom, 0);
    QCOMPARE(shownTo, 32);
    // LastPassMd5 is the lower-case digest in normal order, whatever was typed into the box.
    QCOMPARE(LastPassMd5, Md5Hex(QStringLiteral("tajne")).toLower());
}

void TestOPas::passwordGivenInAdvance_data()
{
    QTest::addColumn<QString>("qPAS");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("dialogs");
    const QString code = accessCode(QStringLiteral("tajne"));
    // A password given in advance that equals the access code succeeds without a dialog. Any other
    // non-blank value fails without one, and only a blank one opens the dialog.
    QTest::newRow("equal to the access code") << code << true << 0;
    QTest::newRow("different") << QStringLiteral("tajne") << false << 0;
    QTest::newRow("blank asks") << QStringLiteral("   ") << false << 1;
}

void TestOPas::passwordGivenInAdvance()
{
    QFETCH(QString, qPAS);
    QFETCH(bool, result);
    QFETCH(int, dialogs);
    TUnvFOPas w;
    // ModalCounter closes each modal window that appears while it lives, so the dialog opened in
    // the blank case is dismissed without input.
    ModalCounter shown;
    QCOMPARE(w.Run_Modul(0, 0, qPAS, accessCode(QStringLiteral("tajne")), true), result);
    QCOMPARE(shown.count(), dialogs);
    // A password given in advance sets neither Akcept nor LastPassMd5.
    QVERIFY(!w.Akcept);
    QCOMPARE(LastPassMd5, QStringLiteral("przed"));
}

void TestOPas::placement()
{
    TUnvFOPas w;
    QPoint at;
    QString caption;
    QString label;
    WhenModal<TUnvFOPas>([&](TUnvFOPas* d) {
        at = d->pos();
        caption = d->windowTitle();
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->buddy() == d->Ed_Pass)
                label = l->text();
        d->close();
    });
    QVERIFY(!w.Run_Modul(130, 70, QString(), accessCode(QStringLiteral("tajne")), true));
    QCOMPARE(at, QPoint(130, 70));
    QCOMPARE(caption, QStringLiteral("IDENTYFIKACJA*"));
    QCOMPARE(label, QStringLiteral("Hasło : "));

    // Without a position it opens centred on the screen, the first time too (give or take the window
    // frame, which is known only once the window is shown).
    TUnvFOPas first;
    QRect shownAt;
    int frame = 0;
    WhenModal<TUnvFOPas>([&](TUnvFOPas* d) {
        shownAt = d->frameGeometry();
        // The frame's horizontal thickness is the difference between the outer width and the
        // widget width, and it serves as the tolerance below.
        frame = shownAt.width() - d->width();
        d->close();
    });
    QVERIFY(!first.Run_Modul(0, 0, QString(), accessCode(QStringLiteral("tajne")), true));
    // The centre of the outer frame is compared with the centre of the screen's available area.
    const QPoint offCentre = shownAt.center() - first.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= frame && qAbs(offCentre.y()) <= frame,
             qPrintable(QStringLiteral("off by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

QTEST_MAIN(TestOPas)
#include "tst_OPas.moc"
