// The console's file grid against a real catalogue: files into and out of the catalogue, dates,
// parameter files, the definitions set, deletion, the source folder, the rows' order by menu and by
// drag and drop, and unlocked editing. A failure made by a test trigger leaves the catalogue as it
// was; the fixture's own session plays a second console.

#include "ConsoleFixture.h"
#include "DatasetModel.h"
#include "DateTimeText.h"
#include "FileDates.h"
#include "FileRowEdits.h"
#include "FileRoutines.h"
#include "ScratchFiles.h"
#include "Unv_ZKat.h"
#include "../windows/ModalDriver.h"

#include <QFileSystemModel>
#include <QLabel>
#include <QStandardPaths>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

// Runs the console's file-grid handlers against a database that the fixture starts, then reads
// both tables back through SQL to check the result. Before each test, init resets the fixture,
// drops any leftover test_fail trigger, makes the scratch folder, adds one option row and shows
// the console on the files tab. A test seeds rows with addRows or SQL and calls load so the
// console reads them. It then queues the prompter's answers, arms chooseFolder when a folder
// dialog will open, calls the handler and compares catalogue, rows or the prompter's texts. The
// answers and chooseFolder must come before the handler call, since the handler consumes them
// while it runs.
class TestConsoleFiles : public QObject {
    Q_OBJECT

    ConsoleFixture f;
    // Id of the STMS0000 row that init adds anew for each test; every seeded file row points at it
    // through stms_id, so tests use this value rather than a literal id.
    int option = 0;

    // Every row of both tables as text: what "nothing changed" compares.
    QString catalogue() const
    {
        // coalesce turns an empty table's null into an empty string, ordering by id makes the text
        // independent of physical row order, and the '#' keeps the two tables' texts apart.
        return f.pg->scalar(u"SELECT coalesce(string_agg(t::text, '|' ORDER BY id),'') FROM env.\"PLKS0000\" t"_s)
               + u"#"_s
               + f.pg->scalar(u"SELECT coalesce(string_agg(t::text, '|' ORDER BY id),'') FROM env.\"STMS0000\" t"_s);
    }

    // The columns argument is spliced into the SQL as is, so callers pass expressions such as
    // naz||':'||lpk. With no rows, string_agg gives null, which the tests compare with an empty
    // QString.
    QString rows(const QString& columns, int stmsId) const
    {
        return f.pg->scalar(u"SELECT string_agg(%1, ',' ORDER BY lpk) FROM env.\"PLKS0000\" WHERE stms_id=%2"_s.arg(columns)
                                .arg(stmsId));
    }

    // The tests expect versd to follow the newest file date of the option and to become empty once
    // no file row is left.
    QString versd(int id) const { return f.pg->scalar(u"SELECT versd FROM env.\"STMS0000\" WHERE id=%1"_s.arg(id)); }

    QString bodyHex(const QString& naz) const
    {
        // Hex turns binary bodies containing NUL or 0xff into comparable text; naz goes through
        // ConsoleFixture::quoted so that apostrophes survive.
        return f.pg->scalar(u"SELECT encode(body,'hex') FROM env.\"PLKS0000\" WHERE naz=%1"_s.arg(ConsoleFixture::quoted(naz)));
    }

    // Writes under the fixture root, creating parent folders first, and sets the file date only
    // when a valid date is given; the returned path is what the prompter hands to the handlers.
    QString file(const QString& rel, const QByteArray& bytes, const QDateTime& date = {}) const
    {
        const QString path = f.at(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ScratchFiles::write(path, bytes);
        if (date.isValid())
            SetFileDate(path, date);
        return path;
    }

    // Rows of the loaded option: naz with lpk, as inserted.
    void addRows(int stmsId, const QList<QPair<QString, int>>& rowsToAdd)
    {
        // Every row gets the same oper, kattar '<prg>', katsrc '/src', date, size 1 and the
        // one-byte body 0x41; tests that need other values overwrite them with UPDATE afterwards.
        // versd is left untouched.
        for (const auto& [naz, lpk] : rowsToAdd)
            f.sql(u"INSERT INTO env.\"PLKS0000\" (stms_id,lpk,oper,kattar,naz,katsrc,data,siz,body) VALUES "
                  "(%1,%2,'UPD','<prg>',%3,'/src','2024-01-02 03:04:05',1,'\\x41')"_s.arg(stmsId)
                      .arg(lpk)
                      .arg(ConsoleFixture::quoted(naz)));
    }

    // Must run after seeding, because the grid shows only what was read here.
    void load() { f.loadOption(u"Korvet"_s, u"Kadry"_s, u"Standard"_s); }

    void currentRow(const QString& naz)
    {
        // QVERIFY returns only from this helper, so after a failed locate the calling test carries
        // on with whatever row is current.
        QVERIFY(f.console->QPlks_.locate(u"naz"_s, naz));
        // The reload keeps the grid model in step with the dataset's new cursor.
        f.console->DSQPlks_->reload();
    }

    // Reads the dataset's current record, not the view's selection.
    QString currentNaz() const { return f.console->QPlks_.fieldByName(u"naz"_s).asString(); }

    // A test trigger: statement fails on table when condition holds for the row.
    void failWhen(const QString& table, const QString& event, const QString& condition)
    {
        // The function always raises; the WHEN clause alone decides which rows fail. Because the
        // trigger fires BEFORE each row, the failing statement is aborted before that row is
        // written.
        f.sql(u"CREATE OR REPLACE FUNCTION env.test_fail() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN RAISE EXCEPTION 'test failure'; END$$"_s);
        // Table, event and condition are spliced in raw. init drops the trigger on both tables, so
        // it never outlives its test.
        f.sql(u"CREATE TRIGGER test_fail BEFORE %1 ON env.\"%2\" FOR EACH ROW WHEN (%3) EXECUTE FUNCTION env.test_fail()"_s
                  .arg(event, table, condition));
    }

    void chooseFolder(const QString& folder)
    {
        // Registers the dialog's behaviour ahead of time: once a TUnvFZKat dialog is shown, the
        // folder is selected in its file-system view and B_SB_End is clicked.
        WhenModal<TUnvFZKat>([folder](TUnvFZKat* d) {
            auto* model = qobject_cast<QFileSystemModel*>(d->DirLBx1->model());
            // QFileSystemModel::index(path) resolves the absolute folder path to its index in the
            // tree.
            d->DirLBx1->setCurrentIndex(model->index(folder));
            QTest::mouseClick(d->B_SB_End, Qt::LeftButton);
        });
    }

    QPoint rowPoint(int row) const
    {
        // Centre of the column-3 cell, which holds naz, in viewport coordinates; this is the point
        // the drop handlers are given.
        return f.console->XDBG_PLK->visualRect(f.console->DSQPlks_->index(row, 3)).center();
    }

private slots:
    void initTestCase()
    {
        // Test mode sends QStandardPaths' writable locations to test folders, keeping the user's
        // own settings out of the run.
        QStandardPaths::setTestModeEnabled(true);
        QString error;
        QVERIFY2(f.start(u"tst_console_files"_s, error), qPrintable(error));
        // UnvFZKat is a global created once for the whole run; cleanupTestCase deletes it before
        // the fixture stops.
        UnvFZKat = new TUnvFZKat;
    }

    void cleanupTestCase()
    {
        delete UnvFZKat;
        UnvFZKat = nullptr;
        f.stop();
    }

    void init()
    {
        f.reset();
        // IF EXISTS keeps this harmless when the previous test created no trigger.
        f.sql(u"DROP TRIGGER IF EXISTS test_fail ON env.\"STMS0000\"; DROP TRIGGER IF EXISTS test_fail ON env.\"PLKS0000\""_s);
        // parameterFile expects this folder to be empty after the handler runs.
        TempDir = f.at(u"tmp/"_s);
        QDir().mkpath(TempDir);
        option = f.addOption(u"Korvet"_s, u"Kadry"_s, u"Standard"_s);
        f.console->show();
        // With the files tab current, the grid is laid out, so rowPoint returns cells that are
        // really on screen.
        f.console->Y_Ntbk->setCurrentWidget(f.console->TSh_pliki);
    }

    void addReplaceDelete()
    {
        // Apostrophe, backslash and Polish letters stored exactly.
        const QByteArray bytes("first\0body\xff", 11);
        const QDateTime date(QDate(2024, 5, 6), QTime(7, 8, 9));
        const QString path = file(u"src/O'Neil\\łódź.bin"_s, bytes, date);
        load();
        // A queued string stands for the open-file dialog's result.
        f.seams->prompter.answers << path;
        f.console->DodajPlik1Click();
        // katsrc is the source folder in native separators, siz is 11 (the byte count) and data is
        // the file date to the second.
        QCOMPARE(rows(u"oper||'|'||naz||'|'||katsrc||'|'||kattar||'|'||siz||'|'||data"_s, option),
                 u"UPD|O'Neil\\łódź.bin|"_s + QDir::toNativeSeparators(f.at(u"src"_s)) + u"|<prg>|11|2024-05-06 07:08:09"_s);
        QCOMPARE(bodyHex(u"O'Neil\\łódź.bin"_s), QString::fromLatin1(bytes.toHex()));
        // With a single file, versd takes that file's date.
        QCOMPARE(versd(option), u"2024-05-06 07:08:09"_s);
        QCOMPARE(f.console->DSQPlks_->rowCount(), 1);
        QCOMPARE(f.console->DBText1->text(), u"2024-05-06 07:08:09"_s);
        QCOMPARE(f.console->QSys_.fieldByName(u"versd"_s).asString(), u"2024-05-06 07:08:09"_s); // shown again as stored
        // The lpk chosen by the database is the console's current record, so the new row becomes
        // current.
        QCOMPARE(f.pg->scalar(u"SELECT lpk FROM env.\"PLKS0000\""_s), f.console->QPlks_.fieldByName(u"lpk"_s).asString());

        // Replaced: name, size, date and bytes; katsrc, kattar and dz stay.
        const QString dz = f.pg->scalar(u"SELECT dz FROM env.\"PLKS0000\""_s);
        // Set by hand so the replace can show that katsrc and kattar survive it.
        f.sql(u"UPDATE env.\"PLKS0000\" SET kattar='<prg>/BIN', katsrc='C:\\Prog'"_s);
        const QString second = file(u"other/new.exe"_s, "NEW", QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        f.seams->prompter.answers << second;
        f.console->PoprawPlik1Click();
        QCOMPARE(rows(u"naz||'|'||katsrc||'|'||kattar||'|'||siz||'|'||dz"_s, option),
                 u"new.exe|C:\\Prog|<prg>/BIN|3|"_s + dz);
        // "NEW" is the bytes 4e 45 57.
        QCOMPARE(bodyHex(u"new.exe"_s), u"4e4557"_s);
        QCOMPARE(versd(option), u"2025-01-01"_s); // midnight: the date alone
        QCOMPARE(f.console->DBText1->text(), u"2025-01-01"_s);

        // A cancelled choice changes nothing.
        const QString before = catalogue();
        // An empty answer stands for a cancelled file dialog.
        f.seams->prompter.answers << QString();
        f.console->PoprawPlik1Click();
        QCOMPARE(catalogue(), before);

        // Deleting the last row empties versd.
        f.seams->prompter.answers << false;
        f.console->UsuPlik1Click();
        QCOMPARE(catalogue(), before);
        f.seams->prompter.answers << true;
        f.console->UsuPlik1Click();
        // The confirmation question names the file being deleted.
        QCOMPARE(f.seams->prompter.texts().last(), u"Usunąć plik new.exe ?"_s);
        QCOMPARE(rows(u"naz"_s, option), QString());
        QCOMPARE(versd(option), QString());
        QCOMPARE(f.console->DSQPlks_->rowCount(), 0);
    }

    void deleteRefreshesTheLoadedOption()
    {
        addRows(option, {{u"a.exe"_s, 1}, {u"b.dll"_s, 2}});
        // a.exe is made the newest, so versd depends on it. After a.exe is deleted, versd must
        // fall back to b.dll's 2024-01-02 03:04:05.
        f.sql(u"UPDATE env.\"PLKS0000\" SET data='2030-01-01 10:00:00' WHERE naz='a.exe'"_s);
        load();
        currentRow(u"a.exe"_s);
        f.seams->prompter.answers << true;
        f.console->UsuPlik1Click();
        QCOMPARE(versd(option), u"2024-01-02 03:04:05"_s);
        // The cursor moves to the remaining row.
        QCOMPARE(currentNaz(), u"b.dll"_s);
    }

    void failureChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("condition");
        // Condition true refuses every update of STMS0000, which is where the handler writes
        // versd.
        QTest::newRow("add: versd refused") << u"add"_s << u"STMS0000"_s << u"UPDATE"_s << u"true"_s;
        QTest::newRow("replace: versd refused") << u"replace"_s << u"STMS0000"_s << u"UPDATE"_s << u"true"_s;
        QTest::newRow("delete: versd refused") << u"delete"_s << u"STMS0000"_s << u"UPDATE"_s << u"true"_s;
        QTest::newRow("copy: versd of the set refused") << u"copy"_s << u"STMS0000"_s << u"UPDATE"_s << u"true"_s;
        // b.dll is the second row the move rewrites, so a.exe's change, already made, has to be
        // undone for catalogue() to match.
        QTest::newRow("move: second row refused") << u"move"_s << u"PLKS0000"_s << u"UPDATE"_s << u"NEW.naz='b.dll'"_s;
        // The swap updates both neighbours; refusing the row that gets a.exe makes the other row's
        // update part of a failed whole.
        QTest::newRow("swap: second row refused") << u"swap"_s << u"PLKS0000"_s << u"UPDATE"_s << u"NEW.naz='a.exe'"_s;
        // The drop parks the dragged row at lpk -1 before placing it (dragAndDrop checks that none
        // is left there). Refusing the update off -1 means the parking must also be undone.
        QTest::newRow("drop: parked row placed refused") << u"drop"_s << u"PLKS0000"_s << u"UPDATE"_s << u"OLD.lpk=-1"_s;
        // These two rows install no trigger: the failure comes from the file system, a path that
        // does not exist or a folder where a file is expected.
        QTest::newRow("add: source vanished") << u"vanished"_s << QString() << QString() << QString();
        QTest::newRow("add: folder as source") << u"folder"_s << QString() << QString() << QString();
    }

    void failureChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, table);
        QFETCH(QString, event);
        QFETCH(QString, condition);
        // A row with the SRC, DFS and STD symbols gives the copy a target, so the copy fails only
        // at the trigger.
        f.sql(u"INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) VALUES ('Def','SRC','Src','DFS','Std','STD')"_s);
        addRows(option, {{u"a.exe"_s, 1}, {u"b.dll"_s, 2}, {u"c.txt"_s, 3}});
        // A katsrc under /old gives the move something to rewrite.
        f.sql(u"UPDATE env.\"PLKS0000\" SET katsrc='/old/x'"_s);
        const QString source = file(u"src/n.bin"_s, "N");
        load();
        // b.dll is the middle row, so moving it up has a neighbour and the drop moves rows around
        // it.
        currentRow(u"b.dll"_s);
        // The trigger is created after seeding and loading, so the setup statements are not
        // refused.
        if (!table.isEmpty())
            failWhen(table, event, condition);
        const QString before = catalogue();

        auto& answers = f.seams->prompter.answers;
        // The comma operator queues the answers and then calls the handler within one branch; the
        // answers must be queued before the call.
        if (action == u"add")
            answers << source, f.console->DodajPlik1Click();
        else if (action == u"vanished")
            answers << f.at(u"src/gone.bin"_s), f.console->DodajPlik1Click();
        else if (action == u"folder")
            answers << f.at(u"src"_s), f.console->DodajPlik1Click();
        else if (action == u"replace")
            answers << source, f.console->PoprawPlik1Click();
        else if (action == u"delete")
            answers << true, f.console->UsuPlik1Click();
        else if (action == u"copy")
            f.console->Przeniesrcdodefinicji1Click();
        else if (action == u"move")
            chooseFolder(f.at(u"src"_s)), answers << true, f.console->Zmiekatalogrdowy1Click();
        else if (action == u"swap")
            f.console->Pozycjadogory1Click();
        else if (action == u"drop") {
            // c.txt, with lpk 3, is dragged from XDBG_PLK onto row 0, a.exe.
            currentRow(u"c.txt"_s);
            f.console->ida = f.console->QPlks_.fieldByName(u"id"_s).asInteger();
            f.console->CntrDDp = u"XDBG_PLK"_s;
            f.console->Drop_Row(rowPoint(0).x(), rowPoint(0).y());
        }
        // Every case must leave both tables exactly as they were.
        QCOMPARE(catalogue(), before);
        const QStringList shown = f.seams->prompter.texts();
        QVERIFY(!shown.isEmpty());
        // Without a trigger, the message must name the src folder; with one, the database's "test
        // failure" text must reach the user.
        QVERIFY2(shown.join(u'\n').contains(table.isEmpty() ? QDir::toNativeSeparators(f.at(u"src"_s)) : u"test failure"_s),
                 qPrintable(shown.join(u'\n')));
        // The grid still shows all three rows.
        QCOMPARE(f.console->DSQPlks_->rowCount(), 3);
    }

    void fetchKeepsTheOldFile()
    {
        addRows(option, {{u"a.exe"_s, 1}, {u"empty.txt"_s, 2}});
        // a.exe gets a three-byte body and a date, and empty.txt gets a zero-length body.
        f.sql(u"UPDATE env.\"PLKS0000\" SET body='\\x00ff41'::bytea, data='2023-11-17 18:29:15' WHERE naz='a.exe';"
              "UPDATE env.\"PLKS0000\" SET body='' WHERE naz='empty.txt'"_s);
        const QString folder = f.at(u"out"_s);
        // An existing file of the same name in the target folder.
        const QString old = file(u"out/a.exe"_s, "old bytes");
        load();
        currentRow(u"a.exe"_s);
        chooseFolder(folder);
        f.console->PobierzPlikzFTP1Click();
        // The fetched file carries the stored bytes and the stored date.
        QCOMPARE(ScratchFiles::read(old), QByteArray("\x00\xff\x41", 3));
        QCOMPARE(FileDateText(old), u"2023-11-17 18:29:15"_s);
        // The old file is kept under the name a.001, with its extension replaced by a counter.
        QCOMPARE(ScratchFiles::read(f.at(u"out/a.001"_s)), QByteArray("old bytes"));
        QCOMPARE(f.seams->prompter.texts().last(),
                 u"Pobrano plik a.exe\n do katalogu "_s + QDir::toNativeSeparators(folder) + u"/ !"_s);

        currentRow(u"empty.txt"_s);
        chooseFolder(folder);
        f.console->PobierzPlikzFTP1Click();
        // A zero-length body is reported and nothing is written.
        QCOMPARE(f.seams->prompter.texts().last(), u"Problem przy pobraniu pliku (wielkość jest 0) !"_s);
        QVERIFY(!QFileInfo::exists(f.at(u"out/empty.txt"_s))); // an empty body replaces nothing
    }

    void fetchRefusesUnsafeNames_data()
    {
        QTest::addColumn<QString>("naz");
        // Three spaces, "..", and a name containing "../": none of them may produce a file.
        QTest::newRow("directory row") << u"   "_s;
        QTest::newRow("parent") << u".."_s;
        QTest::newRow("separator") << u"../evil"_s;
    }

    void fetchRefusesUnsafeNames()
    {
        QFETCH(QString, naz);
        addRows(option, {{naz, 1}});
        load();
        chooseFolder(f.at(u"tmp"_s));
        f.console->PobierzPlikzFTP1Click();
        // Each refusal is shown as a TypedMsg.
        QCOMPARE(f.seams->prompter.shown.last().kind, u"TypedMsg"_s);
        QCOMPARE(QDir(f.at(u"tmp"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        // tmp/../evil would resolve to the fixture root's evil, which must not exist.
        QVERIFY(!QFileInfo::exists(f.at(u"evil"_s)));
    }

    void dateRefresh()
    {
        addRows(option, {{u"a.exe"_s, 1}});
        // katsrc points at the fixture's src folder, so the handler looks for src/a.exe.
        f.sql(u"UPDATE env.\"PLKS0000\" SET katsrc=%1"_s.arg(ConsoleFixture::quoted(f.at(u"src"_s))));
        file(u"src/a.exe"_s, "A", QDateTime(QDate(2022, 2, 3), QTime(4, 5, 6)));
        // The refresh must leave versd as it is.
        f.sql(u"UPDATE env.\"STMS0000\" SET versd='keep'"_s);
        load();
        f.console->Aktualizacjadatypliku1Click();
        // The date is read from the file and siz is 1, the length of "A".
        QCOMPARE(rows(u"data::text||'|'||siz"_s, option), u"2022-02-03 04:05:06|1"_s);
        QCOMPARE(versd(option), u"keep"_s);

        // A missing file: the path in the message, the row as it was.
        QFile::remove(f.at(u"src/a.exe"_s));
        f.console->Aktualizacjadatypliku1Click();
        // The message names the missing file.
        QVERIFY(f.seams->prompter.texts().last().contains(u"a.exe"_s));
        QCOMPARE(rows(u"data::text"_s, option), u"2022-02-03 04:05:06"_s);
    }

    void parameterFile_data()
    {
        QTest::addColumn<QString>("naz");
        QTest::addColumn<QString>("expected"); // the new row's name, empty when refused
        QTest::newRow("program") << u"prog.exe"_s << u"prog.src"_s;
        // .exe in the middle is enough to count as a program. Only the final .bak is replaced,
        // giving setup.exe.src.
        QTest::newRow(".EXE inside the name") << u"setup.exe.bak"_s << u"setup.exe.src"_s;
        QTest::newRow("no program") << u"readme.txt"_s << QString();
    }

    void parameterFile()
    {
        QFETCH(QString, naz);
        QFETCH(QString, expected);
        addRows(option, {{naz, 1}});
        // A parameter file of that name beside the program stays as it is.
        const QByteArray mine("MY;OWN;SRC\r\n");
        // A file with the expected parameter file's name (x.src when refused) that must keep its
        // own content.
        const QString local = file(u"prg/"_s + (expected.isEmpty() ? u"x.src"_s : expected), mine);
        load();
        f.console->DopiszApliksrc1Click();
        QCOMPARE(ScratchFiles::read(local), mine);
        if (expected.isEmpty()) {
            QCOMPARE(f.seams->prompter.texts(), QStringList{u"Wskazany plik nie jest aplikacją !"_s});
            QCOMPARE(rows(u"naz"_s, option), naz);
            return;
        }
        QCOMPARE(rows(u"naz||'|'||katsrc||'|'||kattar"_s, option),
                 naz + u"|/src|<prg>,"_s + expected + u"|"_s + NoBackslash(ProgDir) + u"|<prg>"_s);
        // The stored body is what the handler writes, not the content of the local file.
        QCOMPARE(bodyHex(expected), QString::fromLatin1(QByteArray("F;S;O\r\n").toHex()));
        // The handler leaves nothing behind in TempDir.
        QCOMPARE(QDir(TempDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QCOMPARE(f.console->DSQPlks_->rowCount(), 2);
    }

    void copyToDefinitions()
    {
        addRows(option, {{u"prog.src"_s, 1}});
        load();
        // No definitions set: a message, nothing written.
        const QString withRow = catalogue();
        f.console->Przeniesrcdodefinicji1Click();
        QCOMPARE(f.seams->prompter.texts(), QStringList{NoDefinitionsSetText()});
        QCOMPARE(catalogue(), withRow);

        // RETURNING id gives the set's id, used for the checks below.
        const int set = f.pg->scalar(u"INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) VALUES "
                                     "('Korvet','SRC','Definicje','DFS','Std','STD') RETURNING id"_s)
                            .toInt();
        f.sql(u"UPDATE env.\"PLKS0000\" SET body='\\x00015a'::bytea, data='2024-03-04 05:06:07'"_s);
        // Copying twice must replace the set's row, not add a second one.
        for (int i = 0; i < 2; ++i)
            f.console->Przeniesrcdodefinicji1Click();
        QCOMPARE(f.seams->prompter.texts().last(), u"Przerzucono plik prog.src do Korvet-Definicje-Std"_s);
        // The copy keeps naz, oper, folders, size, date and body.
        QCOMPARE(rows(u"naz||'|'||oper||'|'||katsrc||'|'||kattar||'|'||siz||'|'||data||'|'||encode(body,'hex')"_s, set),
                 u"prog.src|UPD|/src|<prg>|1|2024-03-04 05:06:07|00015a"_s);
        QCOMPARE(versd(set), u"2024-03-04 05:06:07"_s);

        // The set's own row copied into the set: still one.
        f.sql(u"UPDATE env.\"STMS0000\" SET firsmb='SRC',syssmb='DFS',opcsmb='STD' WHERE id=%1;"
              "DELETE FROM env.\"STMS0000\" WHERE id=%2; UPDATE env.\"PLKS0000\" SET stms_id=%1"_s.arg(option).arg(set));
        load();
        f.console->Przeniesrcdodefinicji1Click();
        QCOMPARE(rows(u"naz"_s, option), u"prog.src"_s);
    }

    void moveSourceFolder_data()
    {
        QTest::addColumn<QStringList>("katsrc"); // in list order; the first row's kattar is <prg>
        QTest::addColumn<QString>("newFolder");
        QTest::addColumn<QString>("expected"); // katsrc after, or the message
        // The first row's C:\Prog is the old root. C:\Prog\Bin becomes D:\New\Bin, but C:\Programs
        // (same text, a different component) and X:\C:\Prog (not at the start) stay as they are.
        QTest::newRow("leading components only")
            << QStringList{u"C:\\Prog"_s, u"C:\\Prog\\Bin"_s, u"C:\\Programs"_s, u"E:\\Other"_s, u"X:\\C:\\Prog"_s}
            << u"D:\\New"_s << u"D:\\New,D:\\New\\Bin,C:\\Programs,E:\\Other,X:\\C:\\Prog"_s;
        QTest::newRow("forward separators") << QStringList{u"/opt/k"_s, u"/opt/k/lib"_s, u"/opt/kx"_s} << u"/srv/n"_s
                                             << u"/srv/n,/srv/n/lib,/opt/kx"_s;
        // The new folder here is 1024 characters long, so the edit is refused with a message.
        QTest::newRow("too long: nothing changes")
            << QStringList{u"/a"_s, u"/a/b"_s} << (u"/"_s + QString(1023, u'n')) << u"Katalog źródłowy"_s;
    }

    void moveSourceFolder()
    {
        QFETCH(QStringList, katsrc);
        QFETCH(QString, newFolder);
        QFETCH(QString, expected);
        // Rows are inserted directly with lpk i+1 and names f1, f2 and so on; only the first row
        // has kattar '<prg>'.
        for (int i = 0; i < katsrc.size(); ++i)
            f.sql(u"INSERT INTO env.\"PLKS0000\" (stms_id,lpk,kattar,naz,katsrc) VALUES (%1,%2,%3,'f%2',%4)"_s.arg(option)
                      .arg(i + 1)
                      .arg(i == 0 ? u"'<prg>'"_s : u"'<prg>/x'"_s, ConsoleFixture::quoted(katsrc.at(i))));
        const QString before = catalogue();
        try {
            // Called on the connection directly, with no dialogs involved.
            MoveSourceFolder(f.dm->ZConN, option, newFolder);
            QCOMPARE(rows(u"katsrc"_s, option), expected);
        } catch (const EditRefused& e) {
            QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
            QCOMPARE(catalogue(), before);
        }
    }

    void moveSourceFolderInTheConsole()
    {
        addRows(option, {{u"a.exe"_s, 1}});
        // With kattar '<prg>/x' no row has kattar '<prg>', so the handler has no root to move.
        f.sql(u"UPDATE env.\"PLKS0000\" SET kattar='<prg>/x', katsrc='/old'"_s);
        load();
        const QString target = f.at(u"tmp"_s);
        chooseFolder(target);
        f.seams->prompter.answers << true;
        f.console->Zmiekatalogrdowy1Click();
        // First the confirmation question, then the refusal message.
        QCOMPARE(f.seams->prompter.texts(),
                 (QStringList{u"Zmienić katalog pobierania na : \""_s + target + u"\""_s, u"Brak definicji katalogu \"<prg>\" !"_s}));
        QCOMPARE(rows(u"katsrc"_s, option), u"/old"_s);

        // Now a row has kattar '<prg>', so its katsrc becomes the chosen folder.
        f.sql(u"UPDATE env.\"PLKS0000\" SET kattar='<prg>'"_s);
        chooseFolder(target);
        f.seams->prompter.answers << true;
        f.console->Zmiekatalogrdowy1Click();
        QCOMPARE(rows(u"katsrc"_s, option), target);
        // The console's current record shows the new value as well.
        QCOMPARE(f.console->QPlks_.fieldByName(u"katsrc"_s).asString(), target);
    }

    void swapWithNeighbour()
    {
        // The gaps between 10, 20 and 30 show that a swap exchanges the two lpk values rather than
        // renumbering.
        addRows(option, {{u"a"_s, 10}, {u"b"_s, 20}, {u"c"_s, 30}});
        load();
        f.console->Pozycjadogory1Click(); // the first row: nothing
        currentRow(u"c"_s);
        f.console->Pozycjadodolu1Click(); // the last row: nothing
        QCOMPARE(rows(u"naz||lpk"_s, option), u"a10,b20,c30"_s);
        f.console->Pozycjadogory1Click();
        // c moves up and takes 20, while b takes 30.
        QCOMPARE(rows(u"naz||lpk"_s, option), u"a10,c20,b30"_s);
        QCOMPARE(currentNaz(), u"c"_s);
        currentRow(u"a"_s);
        f.console->Pozycjadodolu1Click();
        QCOMPARE(rows(u"naz||lpk"_s, option), u"c10,a20,b30"_s);
        QCOMPARE(currentNaz(), u"a"_s);
    }

    void dragAndDrop_data()
    {
        QTest::addColumn<int>("from"); // lpk dragged
        QTest::addColumn<int>("onto"); // lpk dropped on
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("other"); // the other option's rows
        // lpk is one sequence across options. Dropping 7 onto 3 gives f7 lpk 3 and shifts every
        // row from 3 to 6 up by one: f3 to 4, f4 to 5, and also g5 to 6 and g6 to 7. f8 stays.
        QTest::newRow("7 onto 3") << 7 << 3 << u"f3:4,f4:5,f7:3,f8:8"_s << u"g5:6,g6:7"_s;
        // Dropping 3 onto 7 shifts rows 4 to 7 down by one (f4 to 3, g5 to 4, g6 to 5, f7 to 6),
        // and f3 takes 7.
        QTest::newRow("3 onto 7") << 3 << 7 << u"f3:7,f4:3,f7:6,f8:8"_s << u"g5:4,g6:5"_s;
        QTest::newRow("onto itself") << 4 << 4 << u"f3:3,f4:4,f7:7,f8:8"_s << u"g5:5,g6:6"_s;
    }

    void dragAndDrop()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(QString, expected);
        QFETCH(QString, other);
        // The second option's rows fall between the first option's in lpk.
        const int second = f.addOption(u"Korvet"_s, u"Płace"_s, u"Standard"_s);
        addRows(option, {{u"f3"_s, 3}, {u"f4"_s, 4}, {u"f7"_s, 7}, {u"f8"_s, 8}});
        addRows(second, {{u"g5"_s, 5}, {u"g6"_s, 6}});
        load();
        currentRow(u"f"_s + QString::number(from));
        // The drag state a real drag would set: source grid name, dragged row's id and its lpk.
        f.console->CntrDDp = u"XDBG_PLK"_s;
        f.console->ida = f.console->QPlks_.fieldByName(u"id"_s).asInteger();
        f.console->lpka = from;
        const QStringList order{u"f3"_s, u"f4"_s, u"f7"_s, u"f8"_s};
        // Grid row of the target, counted in the loaded option's lpk order.
        const int row = int(order.indexOf(u"f"_s + QString::number(onto)));
        // Dragging over the row makes it current.
        f.console->XDBG_PLKDragOver(rowPoint(row));
        QCOMPARE(f.console->DSQPlks_->currentRow(), row);
        f.console->XDBG_PLKDragDrop(rowPoint(row));
        // lpkm records the lpk dropped on.
        QCOMPARE(f.console->lpkm, onto);
        QCOMPARE(f.pg->scalar(u"SELECT string_agg(naz||':'||lpk, ',' ORDER BY naz) FROM env.\"PLKS0000\" WHERE stms_id=%1"_s.arg(option)),
                 expected);
        QCOMPARE(rows(u"naz||':'||lpk"_s, second), other);
        // The dragged row stays current.
        QCOMPARE(currentNaz(), u"f"_s + QString::number(from));
        // No row is left parked at -1.
        QCOMPARE(f.pg->scalar(u"SELECT count(*) FROM env.\"PLKS0000\" WHERE lpk=-1"_s), u"0"_s);
    }

    void dropWithStalePositions()
    {
        addRows(option, {{u"a"_s, 1}, {u"b"_s, 2}, {u"c"_s, 3}, {u"d"_s, 4}});
        load();
        currentRow(u"d"_s);
        f.console->CntrDDp = u"XDBG_PLK"_s;
        f.console->ida = f.console->QPlks_.fieldByName(u"id"_s).asInteger();
        f.console->lpka = 4;
        // Another console moves d to the top meanwhile: d 1, a 2, b 3, c 4.
        f.sql(u"UPDATE env.\"PLKS0000\" SET lpk=CASE naz WHEN 'd' THEN 1 ELSE lpk+1 END"_s);
        f.console->Drop_Row(rowPoint(1).x(), rowPoint(1).y()); // onto b, shown as lpk 2, now 3
        // The handler uses the current positions, not lpka 4: d moves from 1 to b's 3, while a and
        // b move down to 1 and 2.
        QCOMPARE(rows(u"naz||lpk"_s, option), u"a1,b2,d3,c4"_s);
        // All four rows keep distinct positions.
        QCOMPARE(f.pg->scalar(u"SELECT count(DISTINCT lpk) FROM env.\"PLKS0000\""_s), u"4"_s);

        // Off a cell: the list is only read again.
        const QString before = catalogue();
        // A point off every cell changes nothing.
        f.console->Drop_Row(-5, -5);
        QCOMPARE(catalogue(), before);
        QCOMPARE(f.console->QPlks_.fieldByName(u"naz"_s).asString(), currentNaz());
    }

    void unlockedGrid()
    {
        addRows(option, {{u"a"_s, 1}, {u"b"_s, 2}});
        load();
        DatasetModel* model = f.console->DSQPlks_;
        // The grid starts read-only.
        QVERIFY(!(model->flags(model->index(0, 3)) & Qt::ItemIsEditable));
        f.console->Odblokuj1Click();
        QVERIFY(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
        // Column 3 is naz.
        QVERIFY(model->setData(model->index(0, 3), u"a2.exe"_s));
        QCOMPARE(rows(u"naz"_s, option), u"a,b"_s); // pending
        f.console->XDBG_PLK->setCurrentIndex(model->index(1, 3)); // the row left: written
        QCOMPARE(rows(u"naz"_s, option), u"a2.exe,b"_s);

        // A value the column cannot take: a message, nothing written.
        QVERIFY(!model->setData(model->index(1, 5), u"dużo"_s));
        QVERIFY(!model->setData(model->index(1, 4), u"2024-13-45"_s));
        QVERIFY(!f.seams->prompter.texts().isEmpty());
        // cancel drops the pending edit.
        model->cancel();
        // a2.exe keeps siz 1 and its date, and b is unchanged.
        QCOMPARE(rows(u"naz||siz||data"_s, option), u"a2.exe12024-01-02 03:04:05,b12024-01-02 03:04:05"_s);

        // A second click locks the grid again.
        f.console->Odblokuj1Click();
        QVERIFY(!(model->flags(model->index(0, 3)) & Qt::ItemIsEditable));
    }

    void itemsWithoutAnOptionDoNothing()
    {
        addRows(option, {{u"a"_s, 1}});
        // Only the tree is loaded and no option is chosen, so every handler below must return
        // early.
        f.console->Load_Tree();
        const QString before = catalogue();
        f.console->DodajPlik1Click();
        f.console->UsuPlik1Click();
        f.console->Pozycjadodolu1Click();
        f.console->Przeniesrcdodefinicji1Click();
        f.console->Zmiekatalogrdowy1Click();
        f.console->Drop_Row(rowPoint(0).x(), rowPoint(0).y());
        QCOMPARE(catalogue(), before);
        // Not even a message is shown.
        QCOMPARE(f.seams->prompter.texts(), QStringList());
    }
};

// QTEST_MAIN creates the application and runs each private slot, with init before every test.
QTEST_MAIN(TestConsoleFiles)
#include "tst_consoleFiles.moc"
