/*
 * Drives WidgetPrompter's real dialogs. Each test hands WhenModal a handler for the next message
 * box or input dialog before making the prompter call that opens it. The handler copies what the
 * dialog shows into locals and then answers it, and the test compares those copies once the call
 * has returned. One prompter object serves every test. The progress test also points the global
 * UnvFInfo at a local TUnvFInfo, so that Progress and ProgressDone drive that window.
 */
#include "ModalDriver.h"
#include "Unv_Info.h"
#include "WidgetPrompter.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>

// The real dialogs behind the program's messages, questions, text input and progress.
class TestWidgetPrompter : public QObject {
    Q_OBJECT

private slots:
    void showMsgIsPlain();
    void boxKinds_data();
    void boxKinds();
    void answers_data();
    void answers();
    void inputText_data();
    void inputText();
    void progress_data();
    void progress();

private:
    WidgetPrompter prompter;
};

void TestWidgetPrompter::showMsgIsPlain()
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons;
    QPoint centre;
    bool hasParent = true;
    // Everything is recorded inside the handler, before Ok closes the box, and checked after
    // ShowMsg returns.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        centre = box->frameGeometry().center();
        hasParent = box->parentWidget() != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    prompter.ShowMsg(QStringLiteral("Niewłaściwa autoryzacja !"));
    // The caption is the application name, which for this test binary is its file name.
    QCOMPARE(caption, QCoreApplication::applicationName());
    QCOMPARE(caption, QStringLiteral("tst_WidgetPrompter"));
    QCOMPARE(text, QStringLiteral("Niewłaściwa autoryzacja !"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!hasParent);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The box has no parent and is centred on the primary screen's available area, with 2 px
    // allowed for rounding as a Manhattan distance; a failure prints the centre found.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

void TestWidgetPrompter::boxKinds_data()
{
    QTest::addColumn<int>("dlgType");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("caption");
    // dlgType 0 to 3 give a fixed icon and Polish caption; 4 and any value past the table, here 9,
    // give no icon and the application name.
    QTest::newRow("0 warning") << 0 << int(QMessageBox::Warning) << QStringLiteral("Ostrzeżenie");
    QTest::newRow("1 error") << 1 << int(QMessageBox::Critical) << QStringLiteral("Błąd");
    QTest::newRow("2 information") << 2 << int(QMessageBox::Information) << QStringLiteral("Informacja");
    QTest::newRow("3 confirmation") << 3 << int(QMessageBox::Question) << QStringLiteral("Potwierdzenie");
    QTest::newRow("4 custom") << 4 << int(QMessageBox::NoIcon) << QStringLiteral("tst_WidgetPrompter");
    QTest::newRow("out of range is custom") << 9 << int(QMessageBox::NoIcon) << QStringLiteral("tst_WidgetPrompter");
}

void TestWidgetPrompter::boxKinds()
{
    QFETCH(int, dlgType);
    QFETCH(int, icon);
    QFETCH(QString, caption);
    struct Seen {
        int icon = -1;
        QString caption;
        QMessageBox::StandardButtons buttons;
    };
    auto record = [](Seen& seen, QMessageBox::StandardButton answer) {
        // seen is captured by reference, so typed and asked must outlive the prompter calls that
        // fill them.
        WhenModal<QMessageBox>([&seen, answer](QMessageBox* box) {
            seen = {int(box->icon()), box->windowTitle(), box->standardButtons()};
            box->button(answer)->click();
        });
    };

    Seen typed, asked;
    record(typed, QMessageBox::Ok);
    prompter.TypedMsg(QStringLiteral("Uwaga"), dlgType);
    record(asked, QMessageBox::Yes);
    // AskYesNo returns true when Yes is pressed; its box offers exactly Yes and No, while TypedMsg
    // offers only Ok.
    QVERIFY(prompter.AskYesNo(QStringLiteral("Czy na pewno?"), dlgType));

    for (const Seen& s : {typed, asked}) {
        QCOMPARE(s.icon, icon);
        QCOMPARE(s.caption, caption);
    }
    QCOMPARE(typed.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);

    // InfoMsg takes no type, so its icon is compared only on the row whose type is Information.
    if (dlgType == Prompter::Information) {
        Seen info;
        record(info, QMessageBox::Ok);
        prompter.InfoMsg(QStringLiteral("Gotowe"));
        QCOMPARE(info.icon, icon);
    }
}

void TestWidgetPrompter::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << QStringLiteral("Yes") << true;
    QTest::newRow("No") << QStringLiteral("No") << false;
    // Escape closes the box with the same false answer as No.
    QTest::newRow("Escape") << QStringLiteral("Escape") << false;
}

void TestWidgetPrompter::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);
    WhenModal<QMessageBox>([how](QMessageBox* box) {
        if (how == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(how == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    QCOMPARE(prompter.AskYesNo(QStringLiteral("Usunąć plik?"), Prompter::Confirmation), yes);
}

void TestWidgetPrompter::inputText_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("value");
    QTest::newRow("accepted") << true << true << QStringLiteral("nowa wartość");
    QTest::newRow("cancelled") << false << false << QStringLiteral("wstępna");
}

void TestWidgetPrompter::inputText()
{
    QFETCH(bool, accept);
    QFETCH(bool, result);
    QFETCH(QString, value);
    QString title, label, preset;
    WhenModal<QInputDialog>([&](QInputDialog* box) {
        title = box->windowTitle();
        label = box->labelText();
        preset = box->textValue();
        // The text is changed before either button is pressed, so the cancelled row proves the
        // change is not written back.
        box->setTextValue(QStringLiteral("nowa wartość"));
        if (accept)
            box->accept();
        else
            box->reject();
    });
    QString text = QStringLiteral("wstępna");
    // InputText fills the dialog's title, label and preset text from its arguments, and writes the
    // edited text back into text only when the dialog is accepted.
    QCOMPARE(prompter.InputText(QStringLiteral("KODOWANIE"), QStringLiteral("Kod(R): "), text), result);
    QCOMPARE(text, value);
    QCOMPARE(title, QStringLiteral("KODOWANIE"));
    QCOMPARE(label, QStringLiteral("Kod(R): "));
    QCOMPARE(preset, QStringLiteral("wstępna"));
}

void TestWidgetPrompter::progress_data()
{
    QTest::addColumn<qint64>("max");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<double>("fraction");
    QTest::newRow("steps of ten") << qint64(10) << qint64(3) << 0.3;
    // Totals past the int range of QProgressBar must still give the right share, e.g.
    // 7,500,000,000 of 10,000,000,000 is 0.75; positions past the end show a full bar.
    QTest::newRow("byte count beyond int") << qint64(10'000'000'000) << qint64(7'500'000'000) << 0.75;
    QTest::newRow("position past the end") << qint64(10) << qint64(11) << 1.0;
    QTest::newRow("far past the end of a large total") << qint64(3'000'000'000) << qint64(9'000'000'000) << 1.0;
}

void TestWidgetPrompter::progress()
{
    QFETCH(qint64, max);
    QFETCH(qint64, position);
    QFETCH(double, fraction);
    TUnvFInfo info;
    UnvFInfo = &info;
    prompter.Progress(QStringLiteral("Przerzut parametrów... "), max, position);
    QVERIFY(info.isVisible());
    QCOMPARE(info.L_Ops->text(), QStringLiteral("Przerzut parametrów... "));
    QVERIFY(info.PBar->maximum() > 0);
    // Only the ratio is compared, because the bar's maximum need not equal max; QCOMPARE on
    // doubles allows for rounding.
    QCOMPARE(double(info.PBar->value()) / info.PBar->maximum(), fraction);
    prompter.ProgressDone();
    QVERIFY(!info.isVisible());
    // The global is cleared before info goes out of scope, so no later code reaches a destroyed
    // window.
    UnvFInfo = nullptr;
}

QTEST_MAIN(TestWidgetPrompter)
#include "tst_WidgetPrompter.moc"
