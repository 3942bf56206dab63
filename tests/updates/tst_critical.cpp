// The critical-update mark: its details dialog (edit and view, the "Plk" button, the text as
// stored), the monitor's item that stores it on a real catalogue and the grid's double click that
// shows a row's own mark.

#include "CatalogueTest.h"
#include "../windows/ModalDriver.h"

#include "DatasetModel.h"
#include "DhExch.h"
#include "MonitorFolder.h"
#include "TextRoutines.h"
#include "Unv_DM.h"
#include "Unv_UpgV.h"
#include "Unv_WaitS.h"
#include "UpgV_Crit.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Runs during static initialisation, before QTEST_MAIN starts, so every date conversion in the
// tests uses this fixed local zone. The bool only exists to carry the call.
const bool ZoneOffUtc = qputenv("TZ", "Europe/Warsaw");

}

// Qt Test runs the private slots in order, with init and cleanup around each test function. pg,
// seams, start, stop, freshProgramOption and MonitorProgramFolder come from CatalogueTest.
class TestCritical : public QObject, CatalogueTest {
    Q_OBJECT

    std::unique_ptr<TUnvFWaitS> wait;
    // The dialog under test. Its raw pointer is published through the global UpgVFCrit in init.
    std::unique_ptr<TUpgVFCrit> crit;
    // Rebuilt in each init, so every test opens a monitor on its own fresh option.
    std::unique_ptr<TUnvFUpgV> monitor;
    // Holds the folder returned by MonitorProgramFolder. QTemporaryDir removes the folder when it
    // is destroyed, which happens when the next init replaces it.
    std::unique_ptr<QTemporaryDir> scratch;
    // The program option from freshProgramOption, written as stms_id so the rows a test adds
    // belong only to that test.
    int option = 0;

    // Inserts a file row and returns its id. naz is quoted with Quoted, but crtdat and crtinf are
    // spliced in as raw SQL. Callers therefore pass either NULL or a quoted literal such as
    // "'2024-06-05 07:00:00'".
    int addFile(const QString& naz, const QString& crtdat = QStringLiteral("NULL"), const QString& crtinf = QStringLiteral("NULL"))
    {
        return pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz,crtdat,crtinf) "
                                         "VALUES (%1,'<prg>',%2,'2024-03-05 14:07:09',10,%3,%4) RETURNING id")
                              .arg(option)
                              .arg(Quoted(naz), crtdat, crtinf))
            .toInt();
    }

    // Reads back the stored mark as "date|info", with '-' for a null date. concat_ws skips a NULL
    // crtinf but keeps an empty one. So a stored empty text gives "2023-05-06 07:08:09|", while
    // NULL gives no bar.
    QString mark(int id) const
    {
        return pg->scalar(QStringLiteral("select concat_ws('|',coalesce(to_char(crtdat,'YYYY-MM-DD HH24:MI:SS'),'-'),crtinf)"
                                         " from env.\"PLKS0000\" where id=%1")
                              .arg(id));
    }

    // Picks the last row whose first column equals naz, then the column whose field matches. An
    // unknown name leaves row at -1, and an unknown field returns an invalid index.
    QModelIndex cell(const QString& naz, const QString& field) const
    {
        int row = -1;
        for (int r = 0; r < monitor->DSUpg_->rowCount(); ++r)
            if (monitor->DSUpg_->data(monitor->DSUpg_->index(r, 0)).toString() == naz)
                row = r;
        for (int c = 0; c < monitor->DSUpg_->columnCount(); ++c)
            if (monitor->DSUpg_->columnField(c) == field)
                return monitor->DSUpg_->index(row, c);
        return {};
    }

    // QTRY_VERIFY polls while running the event loop, so the monitor has time to load its rows and
    // finish refreshing before a test touches the grid.
    void openMonitor()
    {
        monitor->show();
        QTRY_VERIFY(monitor->DSUpg_->rowCount() > 0);
        QTRY_VERIFY(!monitor->Refreshing());
    }

    // Runs the dialog, and in it: the info text typed (when given), then how it is left.
    void runDialog(TOpZmn mode, const QString& plsDat, const QString& typed, const QString& leave)
    {
        // The handler is armed before Run_Modul shows the dialog. It fills the text first, then
        // leaves in one of four ways: the accept button, the cancel button, the Escape key, or a
        // plain close as from the title bar.
        WhenModal<TUpgVFCrit>([typed, leave](TUpgVFCrit* d) {
            // A null string leaves the loaded text as it is. An empty but non-null string would
            // still clear it.
            if (!typed.isNull())
                d->MmInfo->setPlainText(typed);
            if (leave == QLatin1String("accept"))
                d->B_SB_End->click();
            else if (leave == QLatin1String("cancel"))
                d->B_SB_Anl->click();
            else if (leave == QLatin1String("Esc"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        crit->Run_Modul(mode, plsDat);
    }

private slots:
    // Starts the test catalogue under the name tst_critical; on failure the error text becomes the
    // failure message.
    void initTestCase()
    {
        QString error;
        QVERIFY2(start(QStringLiteral("tst_critical"), error), qPrintable(error));
        // One waiting dialog serves the whole run and is reached through the global UnvFWaitS.
        wait = std::make_unique<TUnvFWaitS>();
        UnvFWaitS = wait.get();
    }

    // Each global is cleared before its object is destroyed, so nothing reaches a deleted object
    // through a global. The catalogue is stopped last.
    void cleanupTestCase()
    {
        UnvFUpgV = nullptr;
        UpgVFCrit = nullptr;
        monitor.reset();
        crit.reset();
        UnvFWaitS = nullptr;
        wait.reset();
        stop();
    }

    void init()
    {
        // The previous monitor is destroyed before the previous dialog is replaced.
        monitor.reset();
        crit = std::make_unique<TUpgVFCrit>();
        UpgVFCrit = crit.get();
        // Each test gets a new option and program folder, so rows from earlier tests never show in
        // the grid.
        option = freshProgramOption();
        scratch = MonitorProgramFolder();
        // After this, prompter.texts() only holds prompts raised by the current test.
        seams->prompter.clear();
        monitor = std::make_unique<TUnvFUpgV>();
        UnvFUpgV = monitor.get();
    }

    void cleanup()
    {
        // Closes the monitor with result 0. The object itself lives on until the next init or
        // cleanupTestCase.
        if (monitor)
            monitor->done(0);
    }

    // ---- the dialog

    void leavingTheDialog_data()
    {
        // Only editing and pressing accept counts as accepted. View mode has no accept button, so
        // its rows only cancel or close.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("edit, accept") << int(opzEdit) << QStringLiteral("accept") << true;
        QTest::newRow("edit, cancel") << int(opzEdit) << QStringLiteral("cancel") << false;
        QTest::newRow("edit, Esc") << int(opzEdit) << QStringLiteral("Esc") << false;
        QTest::newRow("edit, title bar") << int(opzEdit) << QStringLiteral("close") << false;
        QTest::newRow("view, cancel") << int(opzPgld) << QStringLiteral("cancel") << false;
        QTest::newRow("view, title bar") << int(opzPgld) << QStringLiteral("close") << false;
    }

    // Runs the dialog twice. The first run only checks that the accept button is visible in edit
    // mode alone. The second types "Nowy tekst\n", which must come back as "Nowy tekst" when
    // accepted. In every case the stamp, which "Plk" was not pressed to change, and the passed
    // file date PlsDat stay as they were.
    void leavingTheDialog()
    {
        QFETCH(int, mode);
        QFETCH(QString, leave);
        QFETCH(bool, accepted);
        // Preset values, so a cancelled run can be shown to have left both untouched.
        crit->AkDatTims = QStringLiteral("2023-05-06 07:08:09");
        crit->AkInfo = QStringLiteral("Pilne");
        bool acceptShown = false;
        WhenModal<TUpgVFCrit>([&acceptShown](TUpgVFCrit* d) { acceptShown = d->B_SB_End->isVisible(); d->close(); });
        crit->Run_Modul(TOpZmn(mode), QStringLiteral("2024-01-01"));
        QCOMPARE(acceptShown, mode == opzEdit);
        runDialog(TOpZmn(mode), QStringLiteral("2024-01-01"), QStringLiteral("Nowy tekst\n"), leave);
        QCOMPARE(crit->Akcept, accepted);
        QCOMPARE(crit->AkDatTims, QStringLiteral("2023-05-06 07:08:09"));
        QCOMPARE(crit->AkInfo, accepted ? QStringLiteral("Nowy tekst") : QStringLiteral("Pilne"));
        QCOMPARE(crit->PlsDat, QStringLiteral("2024-01-01"));
        // No row here may raise a prompt.
        QVERIFY(seams->prompter.texts().isEmpty());
    }

    void fileDateAndText_data()
    {
        // "Plk" must copy the file date as given, with or without a time. The stored text loses
        // blanks and control characters at both ends: " \r\n Pilne\r\n\r\n\t\x01" becomes "Pilne".
        // An inner "\r\n" becomes "\n", and inner quotes and braces are kept.
        QTest::addColumn<QString>("plsDat");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("akDatTims");
        QTest::addColumn<QString>("akInfo");
        QTest::newRow("date and time") << QStringLiteral("2023-11-17 18:29:15") << QStringLiteral("x") << QStringLiteral("2023-11-17 18:29:15")
                                       << QStringLiteral("x");
        QTest::newRow("date alone") << QStringLiteral("2024-02-29") << QString() << QStringLiteral("2024-02-29") << QString();
        QTest::newRow("blanks and control characters around") << QStringLiteral("2024-02-29") << QStringLiteral(" \r\n Pilne\r\n\r\n\t\x01")
                                                              << QStringLiteral("2024-02-29") << QStringLiteral("Pilne");
        QTest::newRow("Polish, apostrophe, braces inside") << QStringLiteral("2024-02-29") << QStringLiteral("Zażółć 'gęślą' {jaźń}\r\n x")
                                                           << QStringLiteral("2024-02-29") << QStringLiteral("Zażółć 'gęślą' {jaźń}\n x");
    }

    void fileDateAndText()
    {
        QFETCH(QString, plsDat);
        QFETCH(QString, typed);
        QFETCH(QString, akDatTims);
        QFETCH(QString, akInfo);
        // Differs from every expected stamp, so a match proves "Plk" overwrote it.
        crit->AkDatTims = QStringLiteral("2020-01-01 00:00:01");
        WhenModal<TUpgVFCrit>([typed](TUpgVFCrit* d) {
            d->LMDSpeedButton1->click();
            // A null typed string clears the field; a null and an empty QString compare equal in
            // QCOMPARE.
            d->MmInfo->setPlainText(typed);
            d->B_SB_End->click();
        });
        crit->Run_Modul(opzEdit, plsDat);
        QVERIFY(crit->Akcept);
        QCOMPARE(crit->AkDatTims, akDatTims);
        QCOMPARE(crit->AkInfo, akInfo);
    }

    void unreadableDateText_data()
    {
        // Three file dates that do not parse: nothing at all, words, and 29 February in a year
        // that is not a leap year.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("words") << QStringLiteral("abc");
        QTest::newRow("no such day") << QStringLiteral("2023-02-29");
    }

    // Two paths share the same message. First, "Plk" with a bad file date prompts and keeps the
    // stamp. Second, opening the dialog on a bad stored stamp prompts again and returns before
    // loading anything. That is why the fields still hold "Pilne" and the old stamp rather than
    // "inny".
    void unreadableDateText()
    {
        QFETCH(QString, text);
        crit->AkDatTims = QStringLiteral("2023-05-06 07:08:09");
        crit->AkInfo = QStringLiteral("Pilne");
        // The message quotes the offending text as given.
        const QString told = QStringLiteral("\"") + text + QStringLiteral("\" nie jest poprawną datą i czasem !");
        // "Plk" with such a file date: told, the stamp as it was.
        WhenModal<TUpgVFCrit>([](TUpgVFCrit* d) {
            d->LMDSpeedButton1->click();
            d->B_SB_End->click();
        });
        crit->Run_Modul(opzEdit, text);
        QCOMPARE(seams->prompter.texts(), QStringList{told});
        QCOMPARE(crit->AkDatTims, QStringLiteral("2023-05-06 07:08:09"));
        // A mark of such a date: told, nothing shown or changed.
        if (text.isEmpty())
            return;
        crit->AkDatTims = text;
        crit->AkInfo = QStringLiteral("inny");
        crit->Run_Modul(opzEdit, QStringLiteral("2024-01-01"));
        QCOMPARE(seams->prompter.texts(), (QStringList{told, told}));
        QCOMPARE(crit->MmInfo->toPlainText(), QStringLiteral("Pilne"));
        QCOMPARE(crit->Ed_Stamp->dateTime().toString(Qt::ISODate), QStringLiteral("2023-05-06T07:08:09"));
    }

    // ---- the monitor

    void doubleClickShowsTheRowsOwnMark()
    {
        // Three rows: one with a stamp and text, one with both NULL, and one whose date is
        // infinity with a NULL text.
        addFile(QStringLiteral("Pilny.exe"), QStringLiteral("'2024-06-05 07:00:00'"), QStringLiteral("'Pilna poprawka'"));
        addFile(QStringLiteral("Zwykly.exe"));
        addFile(QStringLiteral("Nieskonczony.exe"), QStringLiteral("'infinity'"), QStringLiteral("NULL"));
        openMonitor();
        // Selects the row's name cell, clicks, then double-clicks it, and reports the dialog's
        // stamp, text and mode. acceptShown starts true, so a double click that opens no dialog
        // shows as "accept" and fails the check.
        const auto shown = [this](const QString& naz) {
            const QModelIndex index = cell(naz, QStringLiteral("faplk"));
            monitor->A_DBG1->setCurrentIndex(index);
            QString stamp;
            QString info;
            bool acceptShown = true;
            WhenModal<TUpgVFCrit>([&](TUpgVFCrit* d) {
                stamp = d->Ed_Stamp->text();
                info = d->MmInfo->toPlainText();
                acceptShown = d->B_SB_End->isVisible();
                d->close();
            });
            const QPoint at = monitor->A_DBG1->visualRect(index).center();
            QTest::mouseClick(monitor->A_DBG1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(monitor->A_DBG1->viewport(), Qt::LeftButton, {}, at);
            // The stamp is trimmed, so a blank stamp editor compares as an empty string.
            return QStringList{stamp.trimmed(), info, acceptShown ? QStringLiteral("accept") : QStringLiteral("view")};
        };
        const QStringList marked{QStringLiteral("2024-06-05 07:00:00"), QStringLiteral("Pilna poprawka"), QStringLiteral("view")};
        const QStringList blank{QString(), QString(), QStringLiteral("view")};
        QCOMPARE(shown(QStringLiteral("Pilny.exe")), marked);
        QCOMPARE(shown(QStringLiteral("Zwykly.exe")), blank);
        // Asking for Pilny.exe again after Zwykly.exe proves the dialog shows the clicked row's
        // mark and not the one left from the previous row.
        QCOMPARE(shown(QStringLiteral("Pilny.exe")), marked);
        // An infinity date shows as blank, the same as NULL.
        QCOMPARE(shown(QStringLiteral("Nieskonczony.exe")), blank);
        QVERIFY(seams->prompter.texts().isEmpty());
    }

    void markingStoresTheMark_data()
    {
        QTest::addColumn<QString>("naz");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("texts");
        // The mark every row starts with, expected back whenever nothing is stored.
        const QString kept = QStringLiteral("2023-05-06 07:08:09|stary");
        // The apostrophe and braces check that the text reaches the catalogue unchanged.
        const QString text = QStringLiteral("O'Brien: Zażółć {gęślą} jaźń");
        QTest::newRow("EXE row, crtdat column, Yes") << QStringLiteral("O'Brien.exe") << QStringLiteral("crtdat") << text << true
                                                    << QStringLiteral("2023-05-06 07:08:09|") + text
                                                    << QStringList{QStringLiteral("Zmienić Status Konieczności pliku \"O'Brien.exe ?")};
        QTest::newRow("EXE row, crtinf column, 100 KB") << QStringLiteral("O'Brien.exe") << QStringLiteral("crtinf") << QString(100 * 1024, u'ł')
                                                       << true << QStringLiteral("2023-05-06 07:08:09|") + QString(100 * 1024, u'ł')
                                                       << QStringList{QStringLiteral("Zmienić Status Konieczności pliku \"O'Brien.exe ?")};
        // Emptying the text stores an empty string rather than NULL, hence the trailing bar.
        QTest::newRow("EXE row, emptied, Yes") << QStringLiteral("O'Brien.exe") << QStringLiteral("crtdat") << QString() << true
                                              << QStringLiteral("2023-05-06 07:08:09|")
                                              << QStringList{QStringLiteral("Zmienić Status Konieczności pliku \"O'Brien.exe ?")};
        QTest::newRow("EXE row, No") << QStringLiteral("O'Brien.exe") << QStringLiteral("crtdat") << text << false << kept
                                     << QStringList{QStringLiteral("Zmienić Status Konieczności pliku \"O'Brien.exe ?")};
        // The name column raises neither the question nor the dialog. A DLL row is refused with
        // its own message.
        QTest::newRow("EXE row, name column") << QStringLiteral("O'Brien.exe") << QStringLiteral("faplk") << QString() << false << kept
                                              << QStringList();
        QTest::newRow("DLL row") << QStringLiteral("a.dll") << QStringLiteral("crtdat") << QString() << false << kept
                                 << QStringList{QStringLiteral(" To nie jest plik \"exe\" !")};
    }

    void markingStoresTheMark()
    {
        QFETCH(QString, naz);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        QFETCH(QString, stored);
        QFETCH(QStringList, texts);
        // Each row starts marked, so the dialog must open with "stary" and an unanswered change
        // must keep kept.
        const int id = addFile(naz, QStringLiteral("'2023-05-06 07:08:09'"), QStringLiteral("'stary'"));
        openMonitor();
        monitor->A_DBG1->setCurrentIndex(cell(naz, column));
        // The dialog opens only when the first prompt is the "Zmienić" question; the other rows
        // arm no handler.
        const bool dialog = !texts.isEmpty() && texts.first().startsWith(QStringLiteral("Zmienić"));
        QString shown;
        if (dialog) {
            // Queued answer to that question. In the rows shown, marking stores the typed text but
            // keeps the stamp.
            seams->prompter.answers << answer;
            WhenModal<TUpgVFCrit>([typed, &shown](TUpgVFCrit* d) {
                shown = d->MmInfo->toPlainText();
                d->MmInfo->setPlainText(typed);
                d->B_SB_End->click();
            });
        }
        // Runs the monitor's action on the selected cell. The action asks first, then opens the
        // dialog, then stores the result.
        monitor->OznaczjakoAktualizacjkonieczn1->trigger();
        // The row's own mark to begin with.
        QCOMPARE(shown, dialog ? QStringLiteral("stary") : QString());
        QCOMPARE(seams->prompter.texts(), texts);
        QCOMPARE(mark(id), stored);
        // Waits for the refresh after storing to end before cleanup closes the monitor.
        QTRY_VERIFY(!monitor->Refreshing());
    }
};

// Creates the application object and runs the slots of TestCritical.
QTEST_MAIN(TestCritical)
#include "tst_critical.moc"
