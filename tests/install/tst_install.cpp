// "INSTALUJ" against a real catalogue (and a real FTP server for the DLL step): which files are
// written and dated, directory rows, "<prg>" resolution, refused names, a failure in the middle of
// the files, the steps left out, and the desktop launcher.

#include "ConsoleFixture.h"
#include "DateTimeText.h"
#include "FileInstall.h"
#include "FtpFixture.h"
#include "Str_LFtp.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QToolButton>

namespace {

// The date every catalogue row gets unless another is given. Installed files must end up with
// exactly this modification time, compared as text.
const QString CatalogueDate = QStringLiteral("2024-03-05 14:07:09");
// Shown texts are compared whole for success, or as the opening of the one box for a failure.
const QString Done = QStringLiteral("Zainstalowano wybrany Program !");
const QString ProgramFailed = QStringLiteral("Problemy z instalacją Programu !");

// Returns an empty array when the file can't be opened, so a missing file never matches a body
// that has content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the modification time in the same text format as CatalogueDate, so dates compare to the
// second.
QString fileDate(const QString& path) { return DateTimeText(QFileInfo(path).lastModified()); }

}

class TestInstall : public QObject {
    Q_OBJECT

    ConsoleFixture f;
    // Id of the Korvet/Kadry/Standard option that init recreates for every test; addFile attaches
    // rows to it.
    int option = 0;

    // A file row of the test option with its body; returns its id.
    int addFile(const QString& kattar, const QString& naz, const QByteArray& body, const QString& data = CatalogueDate)
    {
        // A null naz is stored as SQL NULL instead of a quoted string, so directory rows can be
        // tested with NULL as well as empty and blank names.
        const QString nazValue = naz.isNull() ? QStringLiteral("NULL") : ConsoleFixture::quoted(naz);
        // The body goes in as a bytea hex literal, so "x" becomes '\x78'.
        return f.pg
            ->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,body) VALUES (%1,%2,%3,'%4','\\x%5') "
                                    "RETURNING id")
                         .arg(option)
                         .arg(ConsoleFixture::quoted(kattar), nazValue, data, QString::fromLatin1(body.toHex())))
            .toInt();
    }

    // Makes a local copy with a chosen modification time, older or newer than the catalogue's.
    static void writeLocal(const QString& path, const QByteArray& bytes, const QString& date)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Flushed before the time is set, so buffered bytes written later can't change the
        // modification time again.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(ParseDateTimeText(date), QFileDevice::FileModificationTime));
    }

    // Loads the test option and presses "INSTALUJ" with the steps chosen.
    void install(bool dll, bool prog, bool skrot)
    {
        // Reloads the option so rows added by the test after init are in the console's list.
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        TSysFPPlk& c = *f.console;
        c.Chx_dll->setChecked(dll);
        c.Chx_Prog->setChecked(prog);
        c.Chx_Skrot->setChecked(skrot);
        // The assertions after install() assume the whole install, message included, has run by
        // the time this returns.
        c.SBt_InstClick();
    }

    QStringList shown() const { return f.seams->prompter.texts(); }
    // A failed step shows one box: its own message first, then the cause naming what failed.
    void verifyOneBox(const QString& message, const QStringList& named) const
    {
        // Exactly one box in total, so no success message may follow a failure.
        QCOMPARE(shown().size(), 1);
        const QString box = shown().first();
        QVERIFY2(box.startsWith(message + QStringLiteral("\n\n")), qPrintable(box));
        for (const QString& text : named)
            QVERIFY2(box.contains(text), qPrintable(box));
    }
    QStringList programFolder() const { return QDir(ProgDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    // Everything under the program folder, hidden entries too, relative and sorted.
    QStringList programTree() const
    {
        QStringList entries;
        // Nested entries such as DANE/x.dat are listed too, so a stray temporary file in any
        // sub-folder would show up.
        QDirIterator it(ProgDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(ProgDir).relativeFilePath(it.next());
        entries.sort();
        return entries;
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode keeps standard locations away from the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        QString error;
        QVERIFY2(f.start(QStringLiteral("tst_install"), error), qPrintable(error));
        // One global DLL window for the whole case; cleanupTestCase deletes it and nulls the
        // global.
        StrFLFtp = new TStrFLFtp;
    }

    void cleanupTestCase()
    {
        delete StrFLFtp;
        StrFLFtp = nullptr;
        f.stop();
        qunsetenv("KOR5100_FTP");
    }

    void init()
    {
        // Each test starts from an empty catalogue holding one option, whose launcher name,
        // arguments and executable are 'Kadry Płace', '-u admin' and 'kadry.exe'.
        f.reset();
        option = f.addOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"),
                             QStringLiteral(",skrnaz,skrpar,plkexe"), QStringLiteral(",'Kadry Płace','-u admin','kadry.exe'"));
        f.console->show();
        // Waits until the console is really on screen, since some tests check that it closes after
        // an install.
        QVERIFY(QTest::qWaitForWindowExposed(f.console.get()));
    }

    void fileRow_data()
    {
        QTest::addColumn<QString>("kattar"); // "{abs}" stands for the scratch folder "abs", written with backslashes
        QTest::addColumn<QString>("naz");
        QTest::addColumn<QString>("localDate"); // empty: no local copy
        QTest::addColumn<QString>("target");    // relative to the scratch folder
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("oneRow"); // through Zapisz_plik on the current row instead of the step

        // Each case is added twice with the same expectations, once through the install step and
        // once through Zapisz_plik on the current row. Both paths must follow the same date and
        // path rules.
        const auto row = [](const char* name, const char* kattar, const char* naz, const QString& localDate,
                            const char* target, bool written) {
            for (const bool oneRow : {false, true})
                QTest::addRow("%s%s", name, oneRow ? " (Zapisz_plik)" : "")
                    << QString::fromUtf8(kattar) << QString::fromUtf8(naz) << localDate << QString::fromUtf8(target)
                    << written << oneRow;
        };
        row("missing: written and dated", "<prg>", "a.exe", QStringLiteral(""), "prg/a.exe", true);
        // Only a local copy strictly older than the catalogue date is replaced; an equal or newer
        // one is kept. Full date and time count, so 2024-03-04 23:59:59 is older than 2024-03-05
        // 14:07:09 even though its hour is later.
        row("older by a second: replaced and dated", "<prg>", "a.exe", QStringLiteral("2024-03-05 14:07:08"), "prg/a.exe", true);
        row("same date: left alone, no body read", "<prg>", "a.exe", CatalogueDate, "prg/a.exe", false);
        row("newer: left alone", "<prg>", "a.exe", QStringLiteral("2024-03-05 14:07:10"), "prg/a.exe", false);
        row("older day, later hour: replaced", "<prg>", "a.exe", QStringLiteral("2024-03-04 23:59:59"), "prg/a.exe", true);
        // Backslashes in kattar separate folders, and <prg> stands for ProgDir, the scratch
        // folder's "prg".
        row("sub-folder written with a backslash", "<prg>\\BIN", "b.dll", QStringLiteral(""), "prg/BIN/b.dll", true);
        // Only a leading <prg> is a token: a later one is a literal folder name, and upper-case
        // <PRG> never is one.
        row("second <prg> stays a folder name", "<prg>\\<prg>", "c.txt", QStringLiteral(""), "prg/<prg>/c.txt", true);
        row("upper-case <PRG> is no token", "{abs}\\<PRG>", "d.txt", QStringLiteral(""), "abs/<PRG>/d.txt", true);
        row("absolute folder with backslashes", "{abs}", "e.txt", QStringLiteral(""), "abs/e.txt", true);
    }

    void fileRow()
    {
        QFETCH(QString, kattar);
        QFETCH(QString, naz);
        QFETCH(QString, localDate);
        QFETCH(QString, target);
        QFETCH(bool, written);
        QFETCH(bool, oneRow);
        const QString path = f.at(target);
        // The target's folder is made first for every case, so none of them depend on the install
        // creating it.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (!localDate.isEmpty())
            writeLocal(path, "old", localDate);
        // {abs} becomes the absolute scratch path written with backslashes, for example /tmp/x/abs
        // turns into \tmp\x\abs.
        kattar.replace(QStringLiteral("{abs}"), QString(f.at(QStringLiteral("abs"))).replace(QLatin1Char('/'), QLatin1Char('\\')));
        addFile(kattar, naz, "new body");

        if (oneRow) {
            f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
            // Zapisz_plik is given the current row of QPlks_, so the cursor is moved to the only
            // row first.
            f.console->QPlks_.first();
            f.console->Zapisz_plik(kattar, naz);
            QVERIFY(shown().isEmpty());
        } else {
            install(false, true, false);
            QCOMPARE(shown(), QStringList{Done});
            // No halt is recorded, so the program keeps running after a clean install.
            QVERIFY(f.seams->platform.halts.isEmpty());
            // Akcept marks the program files as installed; the failure tests expect it to stay
            // false.
            QVERIFY(f.console->Akcept);
        }
        // A kept file keeps its own body and date, while a written one gets the catalogue's body
        // and date.
        QCOMPARE(readAll(path), written ? QByteArray("new body") : QByteArray("old"));
        QCOMPARE(fileDate(path), written ? CatalogueDate : localDate);
        const QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QFileInfo(path).fileName()}); // no temporary file behind
    }

    void directoryRow_data()
    {
        QTest::addColumn<QString>("naz");
        QTest::newRow("empty") << QString(QLatin1String(""));
        QTest::newRow("blanks") << "   ";
        QTest::newRow("NULL") << QString();
    }

    // A row with an empty, blank or NULL name stands for a folder: it is created and no file is
    // made for it.
    void directoryRow()
    {
        QFETCH(QString, naz);
        addFile(QStringLiteral("<prg>\\DANE\\ARCH"), naz, "ignored");
        addFile(QStringLiteral("<prg>\\DANE\\ARCH"), QStringLiteral("x.dat"), "x");

        install(false, true, false);

        QCOMPARE(shown(), QStringList{Done});
        QVERIFY(QFileInfo(ProgDir + QStringLiteral("DANE/ARCH")).isDir());
        QCOMPARE(QDir(ProgDir + QStringLiteral("DANE/ARCH")).entryList(QDir::Files), QStringList{QStringLiteral("x.dat")});
        // Only DANE is in the program folder, so no file came from the nameless row.
        QCOMPARE(programFolder(), QStringList{QStringLiteral("DANE")});
    }

    void unsafeNameRefused_data()
    {
        QTest::addColumn<QString>("naz");
        // Every one of these names either leaves the target folder or names a sub-path, and each
        // must be refused.
        QTest::newRow("parent folder") << "..";
        QTest::newRow("path up") << "../evil.txt";
        QTest::newRow("slash") << "BIN/evil.txt";
        QTest::newRow("backslash") << "..\\evil.txt";
    }

    void unsafeNameRefused()
    {
        QFETCH(QString, naz);
        // A good row comes before the bad one, so the test shows earlier rows are written before
        // the refusal stops the rest.
        addFile(QStringLiteral("<prg>"), QStringLiteral("first.exe"), "first");
        addFile(QStringLiteral("<prg>"), naz, "evil");

        // The shortcut step is chosen too, to show that a failed files step skips it.
        install(false, true, true);

        verifyOneBox(ProgramFailed, {naz, QStringLiteral("Odrzucono")});
        // A failed step leads to one recorded halt with the value 0.
        QCOMPARE(f.seams->platform.halts, QList<int>{0});
        QVERIFY(!f.console->Akcept);
        QCOMPARE(programFolder(), QStringList{QStringLiteral("first.exe")});
        // If '..' were honoured, evil.txt would land one level above ProgDir in the scratch
        // folder.
        QVERIFY(!QFileInfo::exists(f.at(QStringLiteral("evil.txt"))));
        QVERIFY(f.seams->platform.links.isEmpty());
    }

    void failedFileStopsInstall_data()
    {
        QTest::addColumn<QString>("failure"); // what goes wrong with b.dll, the third file row
        QTest::addColumn<QString>("named");   // in the message
        // For 'row gone', b.dll's row is deleted after the option is loaded: the console still
        // lists it, but its body can't be read.
        QTest::newRow("body cannot be read: older copy stays") << "row gone" << "not found";
        QTest::newRow("target folder missing") << "folder missing" << "NOPE";
        QTest::newRow("target folder cannot be written (a file)") << "folder is a file" << "BIN";
    }

    void failedFileStopsInstall()
    {
        QFETCH(QString, failure);
        QFETCH(QString, named);
        const QString oldDate = QStringLiteral("2020-01-01 10:00:00");
        addFile(QStringLiteral("<prg>"), QStringLiteral("a.exe"), "new a");
        // A directory row in the middle, so DANE exists before x.dat is written into it.
        addFile(QStringLiteral("<prg>\\DANE"), QString(), QByteArray());
        addFile(QStringLiteral("<prg>\\DANE"), QStringLiteral("x.dat"), "new x");
        // The failing row's folder picks the case: NOPE doesn't exist, BIN is made a plain file,
        // and otherwise b.dll goes straight into <prg>.
        const QString folder = failure == QLatin1String("folder missing") ? QStringLiteral("<prg>\\NOPE")
                               : failure == QLatin1String("folder is a file") ? QStringLiteral("<prg>\\BIN")
                                                                              : QStringLiteral("<prg>");
        const int third = addFile(folder, QStringLiteral("b.dll"), "new b");
        addFile(QStringLiteral("<prg>"), QStringLiteral("c.txt"), "new c");
        // An older local b.dll that would normally be replaced; it must be left untouched by the
        // failure.
        writeLocal(ProgDir + QStringLiteral("b.dll"), "old b", oldDate);
        if (failure == QLatin1String("folder is a file"))
            writeLocal(ProgDir + QStringLiteral("BIN"), "a file", oldDate);
        f.loadOption(QStringLiteral("Korvet"), QStringLiteral("Kadry"), QStringLiteral("Standard"));
        // Deleted only after loadOption, so the console still has the row.
        if (failure == QLatin1String("row gone"))
            f.sql(QStringLiteral("DELETE FROM env.\"PLKS0000\" WHERE id=%1").arg(third));

        // The DLL step is switched off so the install needs no FTP server.
        f.console->Chx_dll->setChecked(false);
        f.console->SBt_InstClick();

        verifyOneBox(ProgramFailed, {named});
        QCOMPARE(f.seams->platform.halts, QList<int>{0});
        QVERIFY(!f.console->Akcept);
        QVERIFY(f.seams->platform.links.isEmpty()); // the shortcut step never ran
        // The rows before the failing one are installed and dated, nothing else is there: no
        // temporary file in any folder, the failing target untouched, the row after never written.
        QCOMPARE(readAll(ProgDir + QStringLiteral("a.exe")), QByteArray("new a"));
        QCOMPARE(fileDate(ProgDir + QStringLiteral("a.exe")), CatalogueDate);
        QCOMPARE(readAll(ProgDir + QStringLiteral("DANE/x.dat")), QByteArray("new x"));
        QCOMPARE(fileDate(ProgDir + QStringLiteral("DANE/x.dat")), CatalogueDate);
        QCOMPARE(readAll(ProgDir + QStringLiteral("b.dll")), QByteArray("old b"));
        QCOMPARE(fileDate(ProgDir + QStringLiteral("b.dll")), oldDate);
        // Sorted, upper-case DANE and BIN come before a.exe. c.txt, which follows the failing row,
        // must not be there.
        QStringList expected{QStringLiteral("DANE"), QStringLiteral("DANE/x.dat"), QStringLiteral("a.exe"), QStringLiteral("b.dll")};
        if (failure == QLatin1String("folder is a file"))
            expected.prepend(QStringLiteral("BIN"));
        QCOMPARE(programTree(), expected);
        // Unlike after a success, the console stays open after a failed install.
        QVERIFY(f.console->isVisible());
    }

    // More rows than one batch holds: the batches in between are committed on their own.
    void moreFilesThanOneBatch()
    {
        // Two rows more than FileRowBatch::MaxFiles forces a second batch after a full one.
        const int files = FileRowBatch::MaxFiles + 2;
        QStringList expected;
        for (int i = 0; i < files; ++i) {
            // Padded to three digits, as in f007.dat, so creation order matches the sorted tree.
            // Each body is the file's own name.
            const QString naz = QStringLiteral("f%1.dat").arg(i, 3, 10, QLatin1Char('0'));
            addFile(QStringLiteral("<prg>"), naz, naz.toLatin1());
            expected << naz;
        }

        install(false, true, false);

        QCOMPARE(shown(), QStringList{Done});
        QCOMPARE(programTree(), expected);
        for (const QString& naz : expected) {
            QCOMPARE(readAll(ProgDir + naz), naz.toLatin1());
            QCOMPARE(fileDate(ProgDir + naz), CatalogueDate);
        }
    }

    void stepsChosen_data()
    {
        QTest::addColumn<bool>("prog");
        QTest::addColumn<bool>("skrot");
        QTest::newRow("files and shortcut") << true << true;
        QTest::newRow("files only") << true << false;
        QTest::newRow("shortcut only") << false << true;
        QTest::newRow("nothing") << false << false;
    }

    void stepsChosen()
    {
        QFETCH(bool, prog);
        QFETCH(bool, skrot);
        addFile(QStringLiteral("<prg>"), QStringLiteral("kadry.exe"), "exe");

        install(false, prog, skrot);

        QCOMPARE(shown(), QStringList{Done});
        // Akcept follows the files step only; the shortcut step doesn't set it.
        QCOMPARE(f.console->Akcept, prog);
        QCOMPARE(QFileInfo::exists(ProgDir + QStringLiteral("kadry.exe")), prog);
        // The launcher folder exists only when the shortcut step runs.
        QCOMPARE(QFileInfo::exists(f.at(QStringLiteral("Desktop/KORVET5100"))), skrot);
        QCOMPARE(f.seams->platform.links.size(), skrot ? 1 : 0);
        // Even with no step chosen the install counts as finished: success shown, button hidden
        // and console closed.
        QVERIFY(f.console->SBt_Inst->isHidden());
        QVERIFY(!f.console->isVisible()); // the console closes after an install
    }

    void shortcutFile()
    {
        // There are no file rows, so the launcher comes from the option's data alone.
        install(false, false, true);

        const QString link = f.at(QStringLiteral("Desktop/KORVET5100/Kadry Płace.desktop"));
        QFile file(link);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(link));
        // Exec joins ProgDir + plkexe and skrpar with one space, Path is ProgDir, and the file is
        // named skrnaz plus .desktop.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("[Desktop Entry]\nType=Application\nName=Kadry Płace\nExec=") + ProgDir
                     + QStringLiteral("kadry.exe -u admin\nPath=") + ProgDir + QStringLiteral("\nTerminal=false\n"));
        // The launcher file must be executable by its owner.
        QVERIFY(file.permissions() & QFileDevice::ExeOwner);
        QCOMPARE(f.seams->platform.links.size(), 1);
        // The seams record the same target and working folder that the file holds.
        QCOMPARE(f.seams->platform.links.at(0).target, ProgDir + QStringLiteral("kadry.exe"));
        QCOMPARE(f.seams->platform.links.at(0).workDir, ProgDir);
    }

    void blankShortcutNameWritesNothing_data()
    {
        QTest::addColumn<QString>("skrnaz");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
    }

    void blankShortcutNameWritesNothing()
    {
        QFETCH(QString, skrnaz);
        // A blank launcher name skips the launcher quietly: success is still shown and nothing is
        // written under Desktop.
        f.sql(QStringLiteral("UPDATE env.\"STMS0000\" SET skrnaz=%1 WHERE id=%2").arg(ConsoleFixture::quoted(skrnaz)).arg(option));

        install(false, false, true);

        QCOMPARE(shown(), QStringList{Done});
        QVERIFY(f.seams->platform.links.isEmpty());
        QVERIFY(!QFileInfo::exists(f.at(QStringLiteral("Desktop/KORVET5100"))));
        QCOMPARE(QDir(f.at(QStringLiteral("Desktop"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void shortcutNameLeavingFolderRefused()
    {
        // '../Kadry' would put the launcher beside the KORVET5100 folder, so it must be refused
        // with a box that names it.
        f.sql(QStringLiteral("UPDATE env.\"STMS0000\" SET skrnaz='../Kadry' WHERE id=%1").arg(option));

        install(false, false, true);

        verifyOneBox(QStringLiteral("Problemy z instalacją Skrótu !"), {QStringLiteral("../Kadry")});
        QCOMPARE(f.seams->platform.halts, QList<int>{0});
        QVERIFY(!QFileInfo::exists(f.at(QStringLiteral("Desktop/Kadry.desktop"))));
    }

    void dllStep_data()
    {
        QTest::addColumn<bool>("ftpUp");
        QTest::newRow("DLLs fetched, then the files") << true;
        QTest::newRow("DLL server unreachable: nothing else runs") << false;
    }

    void dllStep()
    {
        QFETCH(bool, ftpUp);
        // One server per row. When it is down, KOR5100_FTP names a closed port so the connection
        // is refused.
        FtpFixture ftp;
        if (ftpUp) {
            QVERIFY2(ftp.start(), qPrintable(ftp.error()));
            QVERIFY(ftp.addFile(QStringLiteral("Korvet5100/SYSTEM32/lib.dll"), "dll bytes",
                                QDateTime(QDate(2023, 6, 1), QTime(12, 0, 0))));
            qputenv("KOR5100_FTP", ftp.url().toUtf8());
        } else {
            qputenv("KOR5100_FTP", QStringLiteral("ftp://u:p@127.0.0.1:%1/").arg(ClosedPort()).toUtf8());
        }
        addFile(QStringLiteral("<prg>"), QStringLiteral("kadry.exe"), "exe");

        install(true, true, false);

        if (ftpUp) {
            QCOMPARE(shown(), QStringList{Done});
            QCOMPARE(readAll(ProgDir + QStringLiteral("lib.dll")), QByteArray("dll bytes"));
            QVERIFY(f.console->Akcept);
        } else {
            // The box names host:port and the refused connection. The files step is never reached,
            // so ProgDir stays empty.
            verifyOneBox(QStringLiteral("Problemy z instalacją DLL-s!"),
                         {QStringLiteral("127.0.0.1:"), QStringLiteral("serwer nie przyjmuje połączeń")});
            QCOMPARE(f.seams->platform.halts, QList<int>{0});
            QVERIFY(!f.console->Akcept);
            QCOMPARE(programFolder(), QStringList());
        }
        // In both rows the status label ends hidden and no busy cursor is left behind.
        QVERIFY(!f.console->L_Stat->isVisibleTo(f.console.get()));
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
