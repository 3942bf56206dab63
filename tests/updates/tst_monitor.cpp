// The update monitor's window against a real catalogue and the SQLite store: the refresh half a
// second after it is asked (once, one at a time), the marks as colours, the support files it
// needs, the actions on rows, and the console's link to it.

#include "CatalogueTest.h"
#include "ClickableLabel.h"
#include "DateTimeText.h"
#include "DatedFiles.h"
#include "DatasetModel.h"
#include "DhExch.h"
#include "MonitorFolder.h"
#include "Sys_PPlk.h"
#include "TextRoutines.h"
#include "UpdaterHandOff.h"
#include "Unv_DM.h"
#include "Unv_UpgV.h"
#include "Unv_WaitS.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Runs during static initialisation, before main, so the dates written by putFile and read by
// localDate follow the Europe/Warsaw zone.
const bool ZoneOffUtc = qputenv("TZ", "Europe/Warsaw");
// Red and Gray are compared against each cell's ForegroundRole; these two colours are the only
// mark colours checked.
const QColor Red(0xFF, 0x00, 0x00);
const QColor Gray(0x80, 0x80, 0x80);

void putFile(const QString& path, int size, const QString& date)
{
    // The file holds size bytes of 'x', and its modification time is set to the given date; the
    // monitor compares both against the catalogue row.
    ScratchFiles::writeDated(path, QByteArray(size, 'x'), date);
}

// The same DateTimeText form as the catalogue dates used in the tests, so the two compare as
// strings.
QString localDate(const QString& path) { return DateTimeText(QFileInfo(path).lastModified()); }

}

// Exercises the update monitor window. init builds a new monitor for every test and counts its
// fills through the gauge, so each test can wait for and count refreshes.
class TestMonitor : public QObject, CatalogueTest {
    Q_OBJECT

    std::unique_ptr<TUnvFWaitS> wait;
    // Recreated in each init, so one test's pending refresh timer cannot fill another test's grid.
    std::unique_ptr<TUnvFUpgV> monitor;
    std::unique_ptr<QTemporaryDir> scratch;
    int option = 0;
    // Counts the times the gauge is shown, which is once per fill started; a fill that ends early
    // never shows it.
    int fills = 0;

    // Returns the new row's id through RETURNING, so tests can read that row back. noupg goes in
    // as an SQL boolean literal, and no body is written.
    int addFile(const QString& naz, const QString& data, int siz, bool noupg = false)
    {
        return pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz,noupg) "
                                         "VALUES (%1,'<prg>',%2,%3,%4,%5) RETURNING id")
                              .arg(option)
                              .arg(Quoted(naz), Quoted(data))
                              .arg(siz)
                              .arg(noupg ? QStringLiteral("true") : QStringLiteral("false")))
            .toInt();
    }

    // The row of the grid that shows naz; -1 when none does.
    int rowOf(const QString& naz) const
    {
        // A linear scan over column 0, which holds the file name; -1 leads to an invalid model
        // index.
        for (int r = 0; r < monitor->DSUpg_->rowCount(); ++r)
            if (monitor->DSUpg_->data(monitor->DSUpg_->index(r, 0)).toString() == naz)
                return r;
        return -1;
    }

    int columnOf(const QString& field) const
    {
        // Matches on the field behind each column rather than its position, so a change in column
        // order does not break the tests.
        for (int c = 0; c < monitor->DSUpg_->columnCount(); ++c)
            if (monitor->DSUpg_->columnField(c) == field)
                return c;
        return -1;
    }

    QColor colour(const QString& naz, const QString& field) const
    {
        // Reads the cell's ForegroundRole as a QColor; this is where the monitor's marks show up.
        return monitor->DSUpg_->data(monitor->DSUpg_->index(rowOf(naz), columnOf(field)), Qt::ForegroundRole).value<QColor>();
    }

    // Shows the monitor (without its modal loop) and waits for its first fill.
    void openMonitor()
    {
        // Showing the window starts the first refresh after its delay; the dialog's modal loop is
        // not entered.
        monitor->show();
        // fills rises when the fill starts, so the second wait, on Refreshing(), is what ensures
        // the fill has finished.
        QTRY_COMPARE(fills, 1);
        QTRY_VERIFY(!monitor->Refreshing());
    }

    // Makes the current row the one of naz.
    void select(const QString& naz)
    {
        monitor->A_DBG1->setCurrentIndex(monitor->DSUpg_->index(rowOf(naz), 0));
        // The check confirms that the record the actions work on follows the grid's current row.
        QCOMPARE(monitor->Upg.Upg_.fieldByName(QStringLiteral("faplk")).asString(), naz);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(start(QStringLiteral("tst_monitor"), error), qPrintable(error));
        wait = std::make_unique<TUnvFWaitS>();
        // The global points at the wait window that refreshes show; cleanupTestCase clears it
        // before deleting the window.
        UnvFWaitS = wait.get();
    }

    void cleanupTestCase()
    {
        // The monitor goes first because it may still use the wait window through the global.
        monitor.reset();
        UnvFWaitS = nullptr;
        wait.reset();
        stop();
    }

    // An option of the program with its files beside a program folder holding the store, the
    // updater and the parameter file; a fresh monitor whose fills are counted.
    void init()
    {
        // The previous monitor is destroyed before the new option and folder are made, so it never
        // refreshes against them.
        monitor.reset();
        option = freshProgramOption();
        scratch = MonitorProgramFolder();
        seams->prompter.clear();
        // No modifier keys are held unless a test sets them; datesOfNow and
        // unsafeNameNeverReachesTheDisk rely on this.
        seams->platform.keys = {};
        fills = 0;
        monitor = std::make_unique<TUnvFUpgV>();
        UnvFUpgV = monitor.get();
        // Keeps a copy of the original gauge handler, so the wrapper calls it rather than itself
        // and the gauge still appears.
        const auto gauge = monitor->Upg.ShowGauge;
        monitor->Upg.ShowGauge = [this, gauge](bool shown) {
            fills += shown ? 1 : 0;
            gauge(shown);
        };
    }

    void cleanup()
    {
        // done(0) closes the dialog before the next init destroys it.
        if (monitor)
            monitor->done(0);
        UnvFUpgV = nullptr;
    }

    void sizeColumnsStartHiddenAndToggle()
    {
        const int lcsiz = columnOf(QStringLiteral("lcsiz"));
        const int fasiz = columnOf(QStringLiteral("fasiz"));
        // The two size columns start hidden, and typ is hidden too; CheckBox1 toggles only the
        // size columns.
        QVERIFY(monitor->A_DBG1->isColumnHidden(lcsiz) && monitor->A_DBG1->isColumnHidden(fasiz));
        QVERIFY(monitor->A_DBG1->isColumnHidden(columnOf(QStringLiteral("typ"))));
        monitor->CheckBox1->click();
        QVERIFY(!monitor->A_DBG1->isColumnHidden(lcsiz) && !monitor->A_DBG1->isColumnHidden(fasiz));
        monitor->CheckBox1->click();
        QVERIFY(monitor->A_DBG1->isColumnHidden(lcsiz) && monitor->A_DBG1->isColumnHidden(fasiz));
    }

    void refreshShowsMarksAsColours()
    {
        // Each of these files has its local copy dated 2024-03-05 14:07:09; rowny matches that
        // date, nowszy is a day newer, starszy is a day older, and brak has no local file.
        addFile(QStringLiteral("rowny.dll"), QStringLiteral("2024-03-05 14:07:09"), 10);
        addFile(QStringLiteral("nowszy.dll"), QStringLiteral("2024-03-06 14:07:09"), 10);
        addFile(QStringLiteral("starszy.dll"), QStringLiteral("2024-03-04 14:07:09"), 10);
        addFile(QStringLiteral("brak.dll"), QStringLiteral("2024-03-04 14:07:09"), 10);
        for (const char* name : {"rowny.dll", "nowszy.dll", "starszy.dll"})
            putFile(ProgDir + QLatin1String(name), 10, QStringLiteral("2024-03-05 14:07:09"));
        openMonitor();

        QCOMPARE(monitor->L_Progr->text(), QStringLiteral("WERYFIKACJA PLIKÓW PROGRAMU Instalator :"));
        QCOMPARE(monitor->DSUpg_->rowCount(), 4);
        // An equal date greys both the catalogue name and its date.
        QCOMPARE(colour(QStringLiteral("rowny.dll"), QStringLiteral("faplk")), Gray);
        QCOMPARE(colour(QStringLiteral("rowny.dll"), QStringLiteral("fadat")), Gray);
        // A newer catalogue copy marks the local date red, so the side that is behind is the one
        // marked.
        QCOMPARE(colour(QStringLiteral("nowszy.dll"), QStringLiteral("lcdat")), Red);
        QVERIFY(colour(QStringLiteral("nowszy.dll"), QStringLiteral("fadat")) != Red);
        // An older catalogue copy marks the catalogue date red instead.
        QCOMPARE(colour(QStringLiteral("starszy.dll"), QStringLiteral("fadat")), Red);
        QVERIFY(colour(QStringLiteral("starszy.dll"), QStringLiteral("lcdat")) != Red);
        // A missing local file also marks the local date red.
        QCOMPARE(colour(QStringLiteral("brak.dll"), QStringLiteral("lcdat")), Red);
        // After the refresh: the gauge and the wait window gone, the catalogue let go.
        QVERIFY(monitor->Gge->isHidden());
        QVERIFY(!wait->isVisible());
        // The catalogue connection is closed again once the fill ends.
        QVERIFY(!dm->ZConFa.isOpen());
        // The menu and the sort box are usable again after the fill.
        QVERIFY(monitor->ppMenu->isEnabled() && monitor->CBx_Order->isEnabled());
        QVERIFY(seams->prompter.texts().isEmpty());
    }

    void quickChangesGiveOneRefresh()
    {
        addFile(QStringLiteral("a.dll"), QStringLiteral("2024-03-05 14:07:09"), 10, true);
        openMonitor();
        // Rows with noupg set are left out of the grid unless Chx_AllFds is checked.
        QCOMPARE(monitor->DSUpg_->rowCount(), 0); // excluded from updates: not listed
        // Two changes in quick succession each ask for a refresh, but only one fill follows.
        monitor->CBx_Order->setCurrentIndex(2);
        monitor->Chx_AllFds->click();
        QTRY_COMPARE(fills, 2);
        // The extra 700 ms wait, longer than the half-second delay, shows that no second fill was
        // left pending.
        QTest::qWait(700);
        QCOMPARE(fills, 2);
        QCOMPARE(monitor->DSUpg_->rowCount(), 1);
        QCOMPARE(monitor->DSUpg_->data(monitor->DSUpg_->index(0, columnOf(QStringLiteral("noupg"))), Qt::CheckStateRole)
                     .toInt(),
                 int(Qt::Unchecked));
    }

    void refreshAskedDuringAFillRunsOnceAfter()
    {
        addFile(QStringLiteral("a.dll"), QStringLiteral("2024-03-05 14:07:09"), 10);
        const auto gauge = monitor->Upg.ShowGauge;
        int nested = 0;
        // This wraps the counting wrapper from init, so gauge(shown) increments fills first; fills
        // == 1 is therefore true only during the first fill's show.
        monitor->Upg.ShowGauge = [&, gauge](bool shown) {
            gauge(shown);
            if (shown && fills == 1) {
                // A refresh asked while a fill is running is deferred, not started inside the
                // running fill.
                monitor->TmrTimer(); // a timer turn reached through the fill's pump
                nested = fills;
            }
        };
        openMonitor();
        // The nested call happened during the first fill, and the fill count stayed at 1 at that
        // point.
        QCOMPARE(nested, 1);
        // The deferred refresh runs exactly once after the first one ends.
        QTRY_COMPARE(fills, 2);
        QTRY_VERIFY(!monitor->Refreshing());
        QTest::qWait(700);
        QCOMPARE(fills, 2);
        QCOMPARE(monitor->DSUpg_->rowCount(), 1);
    }

    void missingSupportFileEndsTheRefresh_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // The store's message names no folder; the other two include the program folder through
        // %1.
        QTest::newRow("store") << QStringLiteral("Bz_Ugrd.db3")
                               << QStringLiteral("Brak pliku Bazy SQlite Bz_Ugrd.db3 na dysku lub w Kor5100 !");
        QTest::newRow("updater") << QStringLiteral("Swapex.exe") << QStringLiteral("Brak pliku %1Swapex.exe na dysku lub w Kor5100 !");
        QTest::newRow("parameter file") << QStringLiteral("Kor5100.src")
                                        << QStringLiteral("Brak pliku %1Kor5100.src na dysku lub w Kor5100 !");
    }

    void missingSupportFileEndsTheRefresh()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        addFile(QStringLiteral("a.dll"), QStringLiteral("2024-03-05 14:07:09"), 10);
        // Removes one support file after MonitorProgramFolder has created them all.
        QVERIFY(QFile::remove(ProgDir + file));
        monitor->show();
        QTRY_VERIFY(!seams->prompter.texts().isEmpty());
        QTRY_VERIFY(!monitor->Refreshing());
        // arg is applied only when the message holds %1, since QString::arg on a string without
        // markers leaves it unchanged and emits a warning.
        QCOMPARE(seams->prompter.texts(), QStringList{message.contains(QLatin1String("%1")) ? message.arg(ProgDir) : message});
        // The missing file is detected before the gauge is shown, so no fill is counted.
        QCOMPARE(fills, 0);
        QCOMPARE(monitor->DSUpg_->rowCount(), 0);
        QVERIFY(!wait->isVisible());
        QVERIFY(!dm->ZConFa.isOpen());
        // The store is not touched: a missing one is not made.
        QCOMPARE(QFileInfo::exists(ProgDir + QStringLiteral("Bz_Ugrd.db3")), file != QLatin1String("Bz_Ugrd.db3"));
    }

    void parameterFileWithoutOption()
    {
        // The parameter file names an option, XXX, that the catalogue does not know.
        ScratchFiles::write(ProgDir + QStringLiteral("Kor5100.src"), "KRV;INS;XXX\r\n");
        openMonitor();
        // With no option found, the label's name is empty, which leaves two blanks before the
        // colon, and the grid has no rows.
        QCOMPARE(monitor->L_Progr->text(), QStringLiteral("WERYFIKACJA PLIKÓW PROGRAMU  :"));
        QCOMPARE(monitor->DSUpg_->rowCount(), 0);
    }

    void updateFlagToggles()
    {
        const int id = addFile(QStringLiteral("a.dll"), QStringLiteral("2024-03-05 14:07:09"), 10);
        openMonitor();
        select(QStringLiteral("a.dll"));
        // A no leaves the flag as it was; only the second, answered yes, changes it.
        seams->prompter.answers << false;
        monitor->Utworzgalerizdj1->trigger();
        // Postgres prints booleans as text, as f or t.
        QCOMPARE(pg->scalar(QStringLiteral("select noupg from env.\"PLKS0000\" where id=%1").arg(id)), QStringLiteral("f"));
        seams->prompter.answers << true;
        monitor->Utworzgalerizdj1->trigger();
        // The same question is asked both times, whatever the answer.
        QCOMPARE(seams->prompter.texts(), QStringList(2, QStringLiteral("Zmienić Status pliku na \"nie aktualizować\" ?")));
        QCOMPARE(pg->scalar(QStringLiteral("select noupg from env.\"PLKS0000\" where id=%1").arg(id)), QStringLiteral("t"));
        QTRY_COMPARE(fills, 2);
        QTRY_VERIFY(!monitor->Refreshing());
        // The refresh after the change drops the row, now marked noupg, from the grid.
        QCOMPARE(monitor->DSUpg_->rowCount(), 0);
    }

    void commandLineAndTimeZone()
    {
        // A blank in the path and an empty argument each become a quoted argument, so the empty
        // one shows as "".
        seams->platform.commandLine = {QStringLiteral("/opt/Kor 5100/Kor5100"), QStringLiteral("-x"), QString()};
        monitor->Wywietlciekdostpu1->trigger();
        // For the UTC+1 zone with one hour of summer time, the expected text has Bias -60,
        // StandardBias 0 and DaylightBias -60 minutes.
        seams->platform.zone = QTimeZone("Europe/Warsaw");
        monitor->SpeedButton1Click();
        const QStringList texts = seams->prompter.texts();
        QCOMPARE(texts.value(0), QStringLiteral("\"/opt/Kor 5100/Kor5100\" -x \"\""));
        QVERIFY2(texts.value(1).contains(QStringLiteral("\r\nBias: \t-60\r\n")), qPrintable(texts.value(1)));
        QVERIFY(texts.value(1).contains(QStringLiteral("\r\nStandardBias: \t0\r\n")));
        QVERIFY(texts.value(1).endsWith(QStringLiteral("\r\nDaylightBias: \t-60\r\n")));
        // Clicking the label opens the instruction dialog, which is closed again so no window is
        // left open.
        monitor->Label1Click();
        QVERIFY(monitor->TaskDlg->isVisible());
        QCOMPARE(monitor->TaskDlg->windowTitle(), QStringLiteral("INSTRUKCJA MONITORA AKTUALIZACJI"));
        QVERIFY(monitor->TaskDlg->informativeText().startsWith(QStringLiteral("Monitor wyświetla Pliki na Kor5100")));
        monitor->TaskDlg->close();
    }

    void localDatesFromCatalogue()
    {
        const QString catalogueDate = QStringLiteral("2024-03-05 14:07:09");
        const QString newer = QStringLiteral("2024-06-01 10:00:00");
        addFile(QStringLiteral("Kor5100"), catalogueDate, 10);
        addFile(QStringLiteral("Raport.fr3"), catalogueDate, 10);
        addFile(QStringLiteral("Inny.txt"), catalogueDate, 10);
        addFile(QStringLiteral("Wiekszy.fr3"), catalogueDate, 10);
        // All five files carry the same catalogue date, and their local copies are dated
        // 2024-06-01. Only Kor5100 and Raport.fr3 take the catalogue date: Inny.txt keeps its date
        // despite an equal size, Wiekszy.fr3 is one byte larger, and Wylaczony.fr3 is marked
        // noupg.
        addFile(QStringLiteral("Wylaczony.fr3"), catalogueDate, 10, true);
        for (const char* name : {"Kor5100", "Raport.fr3", "Inny.txt", "Wylaczony.fr3"})
            putFile(ProgDir + QLatin1String(name), 10, newer);
        putFile(ProgDir + QStringLiteral("Wiekszy.fr3"), 11, newer);
        // Checked before the monitor opens, so the noupg row is listed as well.
        monitor->Chx_AllFds->setChecked(true);
        openMonitor();
        seams->prompter.answers << true;
        monitor->AktualizujLokalneDaty1->trigger();
        QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Na pewno aktualizować różne Daty wg Kor5100 (przy zmiane komp.) ?")});
        QCOMPARE(localDate(ProgDir + QStringLiteral("Kor5100")), catalogueDate);
        QCOMPARE(localDate(ProgDir + QStringLiteral("Raport.fr3")), catalogueDate);
        for (const char* name : {"Inny.txt", "Wiekszy.fr3", "Wylaczony.fr3"})
            QCOMPARE(localDate(ProgDir + QLatin1String(name)), newer);
        // The change is followed by one refresh.
        QTRY_COMPARE(fills, 2);
    }

    void datesOfNow_data()
    {
        QTest::addColumn<int>("localSize");
        QTest::addColumn<bool>("serviceKeys");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same sizes") << 10 << false << true;
        QTest::newRow("sizes differ: stops after the warning") << 11 << false << false;
        // The size warning stops the change unless Ctrl and Shift are held with Scroll Lock on.
        QTest::newRow("sizes differ, service keys held: goes on") << 11 << true << true;
    }

    void datesOfNow()
    {
        QFETCH(int, localSize);
        QFETCH(bool, serviceKeys);
        QFETCH(bool, changed);
        const QString old = QStringLiteral("2024-03-05 14:07:09");
        const int id = addFile(QStringLiteral("a.dll"), old, 10);
        const QString path = ProgDir + QStringLiteral("a.dll");
        // The local file has the catalogue's date and either 10 bytes (equal) or 11 bytes
        // (different).
        putFile(path, localSize, old);
        openMonitor();
        select(QStringLiteral("a.dll"));
        if (serviceKeys) {
            seams->platform.keys.ctrl = true;
            seams->platform.keys.shift = true;
            seams->platform.keys.scrollLockOn = true;
        }
        seams->prompter.answers << true;
        monitor->ZmiedateLokalnegoplikunadzisiejsz1->trigger();
        QStringList expected{QStringLiteral("Na pewno aktualizować datę pliku a.dll na dzisiejszą ?")};
        if (localSize != 10)
            expected << QStringLiteral("Wielkosći plików Lokal-Fa się różnią (CS) !");
        QCOMPARE(seams->prompter.texts(), expected);
        // The catalogue date is read back in the same form DateTimeText gives, so the two sides
        // can be compared as strings.
        const QString catalogue = pg->scalar(QStringLiteral("select to_char(data,'YYYY-MM-DD HH24:MI:SS') from env.\"PLKS0000\" where id=%1").arg(id));
        if (!changed) {
            QCOMPARE(catalogue, old);
            QCOMPARE(localDate(path), old);
            return;
        }
        // One instant on both sides, to the second.
        QCOMPARE(localDate(path), catalogue);
        // That moment must be within a minute of now, so it really is the current time.
        QVERIFY(qAbs(ParseDateTimeText(catalogue).secsTo(QDateTime::currentDateTime())) < 60);
        QVERIFY(!dm->ZConFa.isOpen());
        QTest::qWait(700);
        // With the service keys held, no refresh follows the change, so fills stays at 1;
        // otherwise one refresh follows.
        QCOMPARE(fills, serviceKeys ? 1 : 2);
    }

    void unsafeNameNeverReachesTheDisk()
    {
        addFile(QStringLiteral("../poza.dll"), QStringLiteral("2024-03-05 14:07:09"), 10);
        // The file sits one level above the temporary folder, where the catalogue name
        // "../poza.dll" would lead if it were joined to a folder path as it stands.
        putFile(scratch->path() + QStringLiteral("/../poza.dll"), 10, QStringLiteral("2020-01-01 00:00:00"));
        openMonitor();
        select(QStringLiteral("../poza.dll"));
        seams->platform.keys.ctrl = true; // past the size warning (the local side is shown missing)
        seams->platform.keys.shift = true;
        seams->platform.keys.scrollLockOn = true;
        seams->prompter.answers << true;
        monitor->ZmiedateLokalnegoplikunadzisiejsz1->trigger();
        QCOMPARE(seams->prompter.texts().size(), 3); // the question, the size warning, the refusal
        QVERIFY(seams->prompter.texts().last().contains(QStringLiteral("../poza.dll")));
        // The date of the file outside the folder is unchanged, so the name never reached the
        // disk.
        QCOMPARE(localDate(scratch->path() + QStringLiteral("/../poza.dll")), QStringLiteral("2020-01-01"));
        // The file lies outside the temporary folder, so QTemporaryDir does not remove it.
        QFile::remove(scratch->path() + QStringLiteral("/../poza.dll"));
    }

    // Item 4 sends the local file of a newer row (it turns gray), item 8 fetches a row newer in the
    // catalogue (the old file kept as ".001"), item 13 deletes without a question.
    void rowsSentFetchedAndDeleted()
    {
        addFile(QStringLiteral("u.dll"), QStringLiteral("2024-03-04 14:07:09"), 10);
        // No body column is written by addFile, so the size is given as 0 and the body is set by
        // the UPDATE below.
        addFile(QStringLiteral("a.dll"), QStringLiteral("2024-03-06 14:07:09"), 0);
        sql(QStringLiteral("UPDATE env.\"PLKS0000\" SET body='catalogue' WHERE naz='a.dll'"));
        putFile(ProgDir + QStringLiteral("u.dll"), 10, QStringLiteral("2024-03-05 14:07:09"));
        putFile(ProgDir + QStringLiteral("a.dll"), 10, QStringLiteral("2024-03-05 14:07:09"));
        openMonitor();
        // The catalogue copy is older, so the catalogue date is red and sending the local file is
        // the matching action.
        QCOMPARE(colour(QStringLiteral("u.dll"), QStringLiteral("fadat")), Red);
        select(QStringLiteral("u.dll"));
        monitor->PrzelijPlikdoKOR51001->trigger();
        QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Wykonano przerzut %1u.dll do KRV-INS-K51 !").arg(ProgDir)});
        QTRY_COMPARE(fills, 2);
        QTRY_VERIFY(!monitor->Refreshing());
        // After the send and its refresh, the two sides are equal and the row is grey.
        QCOMPARE(colour(QStringLiteral("u.dll"), QStringLiteral("faplk")), Gray);

        seams->prompter.clear();
        select(QStringLiteral("a.dll"));
        seams->prompter.answers << true;
        monitor->PobierzwidocznyPlikZKOR00001->trigger();
        // The first text is the question, answered yes above; the second reports the fetch.
        QCOMPARE(seams->prompter.texts().value(1), QStringLiteral("Wykonano Pobranie %1a.dll z KRV-INS-K51 !").arg(ProgDir));
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("a.dll")), QByteArray("catalogue"));
        // The replaced local file keeps its 10 bytes of 'x' under ".001".
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("a.001")), QByteArray(10, 'x'));
        QTRY_COMPARE(fills, 3);
        QTRY_VERIFY(!monitor->Refreshing());

        seams->prompter.clear();
        select(QStringLiteral("a.dll"));
        monitor->UsupodwietlonyPlikzKor51001->trigger();
        QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Usunięto a.dll z KRV-INS-K51 !")});
        // Deleting asks nothing and removes the catalogue row itself.
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where naz='a.dll'")), QStringLiteral("0"));
        QTRY_COMPARE(fills, 4);
    }

    // The program file's row: item 8 asks and hands it to the updater (the monitor closes), item
    // 9 refuses to save over it and saves elsewhere.
    void programFileRow()
    {
        addFile(QStringLiteral("Kor5100"), QStringLiteral("2024-03-06 14:07:09"), 0);
        sql(QStringLiteral("UPDATE env.\"PLKS0000\" SET body='new' WHERE naz='Kor5100'"));
        putFile(ProgExe, 10, QStringLiteral("2024-03-05 14:07:09"));
        openMonitor();
        select(QStringLiteral("Kor5100"));
        // The save dialog's answer resolves through "/./" to the program, so the save is refused.
        seams->prompter.answers << QStringLiteral("%1/./Kor5100").arg(scratch->path());
        monitor->PobierzPliknaDyskLokalny1->trigger();
        QCOMPARE(seams->prompter.texts().last(), MainFileRefusal);
        const QString elsewhere = scratch->path() + QStringLiteral("/kopia");
        // The second attempt picks another path and then answers yes.
        seams->prompter.answers << elsewhere << true;
        monitor->PobierzPliknaDyskLokalny1->trigger();
        QTRY_VERIFY(!monitor->Refreshing());
        QCOMPARE(ScratchFiles::read(elsewhere), QByteArray());  // looked up by the name chosen: none such
        seams->prompter.clear();
        seams->prompter.answers << true;
        ExitForUpdate = false;
        // Fetching the program row is not a plain download: it asks the main file question and
        // hands off to the updater.
        monitor->PobierzwidocznyPlikZKOR00001->trigger();
        QCOMPARE(seams->prompter.texts(), QStringList{MainFileQuestion});
        QVERIFY(ExitForUpdate);
        // From the monitor's row action, the sixth argument is SHOWKOM; the automatic program mode
        // in the hand-off tests passes NOKOM.
        QCOMPARE(seams->platform.started.last().arguments.value(5), QStringLiteral("SHOWKOM"));
        // The monitor closes as part of the hand-off.
        QVERIFY(!monitor->isVisible());
        // The program's bytes are unchanged, because starts are only recorded and the update
        // itself is left to the updater.
        QCOMPARE(ScratchFiles::read(ProgExe), QByteArray(10, 'x'));
        // Reset so cleanup and later tests do not see a hand-off.
        ExitForUpdate = false;
    }

    void consoleLinkOpensTheMonitor()
    {
        TSysFPPlk console;
        QVERIFY(console.L_Aktual->isVisibleTo(&console));
        // Queued before the click because L_AktualClick returns only once the monitor closes; the
        // zero-delay timer runs inside its modal loop.
        QTimer::singleShot(0, monitor.get(), [this] {
            QVERIFY(monitor->isVisible());
            monitor->reject();
        });
        console.L_AktualClick();
        QVERIFY(!monitor->isVisible());
    }
};

// The include below supplies the meta-object code, because the QObject class is declared in this
// .cpp file.
QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
