// The quick installer against a real catalogue and a real DLL server: the console opened for the
// program files and installed in, the launcher written again from the option's data, the steps'
// failures, the sources that change nothing and the version date's double click.

#include "ConsoleFixture.h"
#include "ClickableLabel.h"
#include "DesktopShortcut.h"
#include "FtpFixture.h"
#include "Str_LFtp.h"
#include "Sys_Main.h"
#include "Unv_WaitS.h"
#include "../windows/ModalDriver.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QStandardPaths>

#include <memory>

namespace {

// Success text. The console's install shows it once and the quick window's own run shows it a
// second time.
const QString Done = QStringLiteral("Zainstalowano wybrany Program !");

}

class TestQuick : public QObject {
    Q_OBJECT

    ConsoleFixture f;
    // Shared by every test; initTestCase starts it with one SYSTEM32 DLL.
    std::unique_ptr<FtpFixture> ftp;
    // Rebuilt in init, so each test starts with the window's default boxes.
    std::unique_ptr<TSysFMain> quick;

    // The console as the user meets it: what the step inside it does, given by name.
    void inConsole(const QString& what)
    {
        // The handler acts on the console once it runs modally, so each test sets it up before the
        // click that opens the console.
        WhenModal<TSysFPPlk>([this, what](TSysFPPlk* c) {
            if (what == QLatin1String("close")) {
                c->close();
                return;
            }
            // ExitForUpdate is set before closing, and handedOffInTheConsole expects this to cut
            // the rest of the run short.
            if (what == QLatin1String("hand off")) {
                ExitForUpdate = true;
                c->close();
                return;
            }
            // The other actions reload the option so the test's rows are listed, then install;
            // 'install, no launcher' unticks the console's shortcut box first.
            f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
            if (what == QLatin1String("install, no launcher"))
                c->Chx_Skrot->setChecked(false);
            c->SBt_InstClick();
        });
    }

    QString link(const QString& name) const { return f.at(QStringLiteral("Desktop/KORVET5100/") + name + QStringLiteral(".desktop")); }
    QStringList desktop() const
    {
        return QDir(f.at(QStringLiteral("Desktop/KORVET5100"))).entryList(QDir::Files | QDir::Hidden);
    }

    // A closed port makes the DLL server unreachable for the failure cases.
    void ftpUp(bool up)
    {
        if (up)
            qputenv("KOR5100_FTP", ftp->url().toUtf8());
        else
            qputenv("KOR5100_FTP", QStringLiteral("ftp://u:p@127.0.0.1:%1/").arg(ClosedPort()).toUtf8());
    }

    // Adds the option with the given launcher name, argument '/x' and kadry.exe, plus one file row
    // for kadry.exe.
    void option(const QString& skrnaz)
    {
        const int id = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"),
                                   QStringLiteral(",skrnaz,skrpar,plkexe"),
                                   QLatin1Char(',') + ConsoleFixture::quoted(skrnaz) + QStringLiteral(",'/x','kadry.exe'"));
        f.sql(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,body) "
                             "VALUES (%1,'<prg>','kadry.exe','2024-03-05 14:07:09','\\x6578')")
                  .arg(id));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QString error;
        QVERIFY2(f.start(QStringLiteral("tst_quick"), error), qPrintable(error));
        // Globals that are deleted and nulled again in cleanupTestCase.
        UnvFWaitS = new TUnvFWaitS;
        StrFLFtp = new TStrFLFtp;
        ftp = std::make_unique<FtpFixture>();
        QVERIFY2(ftp->start(), qPrintable(ftp->error()));
        QVERIFY(ftp->addFile(QStringLiteral("Korvet5100/SYSTEM32/lib.dll"), "dll bytes", QDateTime(QDate(2023, 6, 1), QTime(12, 0))));
    }

    void cleanupTestCase()
    {
        quick.reset();
        // The console belongs to the fixture, so the global is only cleared, never deleted.
        SysFPPlk = nullptr;
        delete StrFLFtp;
        delete UnvFWaitS;
        StrFLFtp = nullptr;
        UnvFWaitS = nullptr;
        ftp.reset();
        f.stop();
        qunsetenv("KOR5100_FTP");
    }

    void init()
    {
        f.reset();
        // Points the global at the fixture's fresh console for each test.
        SysFPPlk = f.console.get();
        quick = std::make_unique<TSysFMain>();
        ftpUp(true);
        // Cleared for each test so a value left by an earlier test can't end the run early.
        ExitForUpdate = false;
    }

    // The default scope, whichever source is chosen: the console's install with its success and
    // launcher, then the launcher again and the success a second time.
    void installInTheConsole_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("z serwera FTP") << 1;
        QTest::newRow("z serwera lokalnego") << 2;
        QTest::newRow("z pliku db3") << 3;
    }

    void installInTheConsole()
    {
        QFETCH(int, source);
        option(QStringLiteral("Kadry"));
        QVERIFY(quick->RadioButton1->isChecked() && quick->Chx_Prog->isChecked() && quick->Chx_Skrot->isChecked());
        QVERIFY(!quick->Chx_dll->isChecked());
        // Sources 1 to 3 pick the matching radio button; every source is expected to give the same
        // outcome.
        QRadioButton* chosen = QList<QRadioButton*>{quick->RadioButton1, quick->RadioButton2, quick->RadioButton3}.at(source - 1);
        chosen->setChecked(true);
        inConsole(QStringLiteral("install"));
        quick->Sbt_WykonClick();
        // Two successes and two launcher records: the console's install, then the quick window
        // writing the launcher again.
        QCOMPARE(f.seams->prompter.texts(), (QStringList{Done, Done}));
        QCOMPARE(f.seams->platform.links.size(), 2);
        QCOMPARE(f.seams->platform.links.last().linkFile, link(QStringLiteral("Kadry")));
        QCOMPARE(f.seams->platform.links.last().target, ProgDir + QStringLiteral("kadry.exe"));
        QCOMPARE(f.seams->platform.links.last().arguments, QStringLiteral("/x"));
        QCOMPARE(quick->ShCutN, QStringLiteral("Kadry"));
        QVERIFY(QFileInfo::exists(ProgDir + QStringLiteral("kadry.exe")));
        QVERIFY(f.seams->platform.halts.isEmpty());
        // The connection is closed again once the run ends.
        QVERIFY(!f.dm->ZConN.isOpen());
    }

    void consoleClosedUnused_data()
    {
        QTest::addColumn<bool>("installedBefore");
        QTest::newRow("first use: no launcher") << false;
        QTest::newRow("after an install: the earlier launcher again") << true;
    }

    // No success message either: no option was installed.
    void consoleClosedUnused()
    {
        QFETCH(bool, installedBefore);
        option(QStringLiteral("Kadry"));
        if (installedBefore) {
            inConsole(QStringLiteral("install"));
            quick->Sbt_WykonClick();
            f.seams->prompter.clear();
            f.seams->platform.links.clear();
        }
        inConsole(QStringLiteral("close"));
        quick->Sbt_WykonClick();
        QCOMPARE(f.seams->prompter.texts(), QStringList());
        // After an earlier install the launcher is written again from the option's data, even
        // though nothing was installed this time.
        QCOMPARE(f.seams->platform.links.size(), installedBefore ? 1 : 0);
        QCOMPARE(desktop(), installedBefore ? QStringList{QStringLiteral("Kadry.desktop")} : QStringList());
    }

    void dllStep_data()
    {
        QTest::addColumn<bool>("up");
        QTest::newRow("server up") << true;
        QTest::newRow("server down: the program ends") << false;
    }

    void dllStep()
    {
        QFETCH(bool, up);
        ftpUp(up);
        quick->Chx_dll->setChecked(true);
        // Only the DLL step is ticked, so the console is never opened.
        quick->Chx_Prog->setChecked(false);
        quick->Chx_Skrot->setChecked(false);
        quick->Sbt_WykonClick();
        const QStringList texts = f.seams->prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(up ? Done : QStringLiteral("Problemy z instalacją DLL-s!\n\n")), qPrintable(texts.first()));
        // A DLL failure here ends the program, with one halt of 0.
        QCOMPARE(f.seams->platform.halts, up ? QList<int>() : QList<int>{0});
        QCOMPARE(QFileInfo::exists(ProgDir + QStringLiteral("lib.dll")), up);
        QVERIFY(!quick->L_Stat->isVisibleTo(quick.get()));
    }

    // The console cannot open (its own DLL check fails): told, the launcher step goes on (nothing
    // to write), no success.
    void consoleCannotOpen()
    {
        option(QStringLiteral("Kadry"));
        ftpUp(false);
        // The console's own DLL check fails against the closed port, so it never opens and no
        // handler is needed.
        quick->Sbt_WykonClick();
        const QStringList texts = f.seams->prompter.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(QStringLiteral("Problemy z instalacją Programu !\n\n")), qPrintable(texts.first()));
        // Unlike the DLL step, this failure doesn't halt the program.
        QVERIFY(f.seams->platform.halts.isEmpty());
        QCOMPARE(desktop(), QStringList());
    }

    // A launcher name that would leave the folder: told, nothing written outside it, no success.
    void launcherNameLeavingTheFolder()
    {
        option(QStringLiteral("../x"));
        inConsole(QStringLiteral("install, no launcher"));
        quick->Sbt_WykonClick();
        const QStringList texts = f.seams->prompter.texts();
        // The install succeeds, then the quick window's launcher step refuses '../x'; the
        // console's launcher box was unticked, so only that step tries the name.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.first(), Done);
        QVERIFY2(texts.last().startsWith(QStringLiteral("Problemy z instalacją Skrótu !\n\n")), qPrintable(texts.last()));
        QVERIFY(texts.last().contains(QStringLiteral("../x")));
        QVERIFY(!QFileInfo::exists(f.at(QStringLiteral("Desktop/x.desktop"))));
        QVERIFY(f.seams->platform.links.isEmpty());
    }

    // The console's monitor handed the program to the updater: the rest is left out.
    void handedOffInTheConsole()
    {
        option(QStringLiteral("Kadry"));
        inConsole(QStringLiteral("hand off"));
        quick->Sbt_WykonClick();
        // Cleared at once so later tests are unaffected even if a check below fails.
        ExitForUpdate = false;
        QCOMPARE(f.seams->prompter.texts(), QStringList());
        // The quick window ends rejected, with no messages and no launcher.
        QCOMPARE(quick->result(), int(QDialog::Rejected));
        QVERIFY(f.seams->platform.links.isEmpty());
    }

    // The version date's double click opens the console alone.
    void versionDateOpensTheConsole()
    {
        option(QStringLiteral("Kadry"));
        quick->show();
        QVERIFY(quick->L_Dat->text().startsWith(QStringLiteral("dat.: ")) && quick->L_Dat->text().endsWith(QLatin1Char('*')));
        inConsole(QStringLiteral("install, no launcher"));
        // The double click opens only the console: one success, ShCutN taken from the option, no
        // launcher written, and the quick window stays open.
        QTest::mouseDClick(quick->L_Dat, Qt::LeftButton);
        QCOMPARE(f.seams->prompter.texts(), QStringList{Done});
        QCOMPARE(quick->ShCutN, QStringLiteral("Kadry"));
        QVERIFY(f.seams->platform.links.isEmpty());
        QVERIFY(quick->isVisible());
        // Hidden again so the next test starts with the window closed.
        quick->hide();
    }
};

QTEST_MAIN(TestQuick)
#include "tst_quick.moc"
