// The file-set verification against a real catalogue and real folders with set dates: the
// statuses of the option's files, the new files of the folder, the order and the marks, the
// synchronisation of every status (and what it leaves alone), a failure part way, bad input, and
// the console's "Sprawdź" that opens it.

#include "../install/ConsoleFixture.h"
#include "../windows/ModalDriver.h"
#include "DatasetModel.h"
#include "DateTimeText.h"
#include "FileDates.h"
#include "FileRoutines.h"
#include "Plk_Sprw.h"
#include "QueryHelpers.h"
#include "ScratchFiles.h"
#include "Unv_ZKat.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The fixed date every scratch file and catalogue row gets unless a test shifts it by whole
// seconds, so expected dates read as DateTimeText(Base.addSecs(n)), e.g. 3600 for a catalogue copy
// an hour newer.
const QDateTime Base(QDate(2024, 5, 6), QTime(7, 8, 9));

}

// Each slot builds its own state: init() resets the fixture, drops any failure trigger, recreates
// the tmp and cmp folders and adds a fresh option, so no row or file of one test reaches the next.
class TestVerification : public QObject {
    Q_OBJECT

    ConsoleFixture f;
    // The id of the option init() adds; row() writes it into stms_id, and the synchronisation test
    // expects the same id on the row inserted for a new file.
    int option = 0;
    // file() and the checks append relative names straight onto it, so it keeps its trailing
    // separator.
    QString folder; // the folder compared

    // The single global window created in initTestCase; every helper drives this one instance, and
    // init() closes its Check before each test.
    TPlkFSprw* w() const { return PlkFSprw; }

    // A catalogue row of the option with body bytes.
    void row(const QString& naz, const QDateTime& data, const QByteArray& body, const QString& kattar = u"<prg>"_s,
             const QString& katsrc = u"/src"_s)
    {
        // Names go through ConsoleFixture::quoted, the date through DateTimeText, siz is the
        // body's byte count and the body a bytea hex literal, so an empty body gives siz 0; dz is
        // fixed so a test can tell whether synchronisation rewrote it.
        f.sql(u"INSERT INTO env.\"PLKS0000\" (stms_id,oper,kattar,naz,katsrc,data,siz,dz,body) VALUES "
              "(%1,'UPD',%2,%3,%4,'%5',%6,'2020-01-01','\\x%7')"_s.arg(option)
                  .arg(ConsoleFixture::quoted(kattar), ConsoleFixture::quoted(naz), ConsoleFixture::quoted(katsrc),
                       DateTimeText(data))
                  .arg(body.size())
                  .arg(QString::fromLatin1(body.toHex())));
    }

    // Writes the bytes at folder plus rel, creating any missing subfolders first, and sets the
    // date only after writing, since the write itself would stamp the current time; returns the
    // full path so tests can later delete, read or redate the file.
    QString file(const QString& rel, const QByteArray& bytes, const QDateTime& date = Base) const
    {
        const QString path = folder + rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        ScratchFiles::write(path, bytes);
        SetFileDate(path, date);
        return path;
    }

    void load()
    {
        // Each test calls this after writing its rows and files and before analyse(); the loaded
        // console also becomes the global SysFPPlk.
        f.loadOption(u"Korvet"_s, u"Kadry"_s, u"Standard"_s);
        SysFPPlk = f.console.get();
    }

    // "Analiza" on folder, until the scan has finished.
    void analyse(bool noDll = true, bool subDir = true)
    {
        w()->Ed_PLProgr->setText(folder);
        w()->Chx_noDLL->setChecked(noDll);
        w()->Chx_SubDir->setChecked(subDir);
        // The spy exists before the click, so a finished signal is counted even if it comes at
        // once; QTRY_COMPARE keeps processing events until exactly one has arrived, failing on
        // timeout.
        QSignalSpy done(&w()->Check, &FileSetCheck::finished);
        w()->SBt_AnalizaClick();
        QTRY_COMPARE(done.count(), 1);
    }

    // The rows of the result as the grid orders them: fields joined by "|", rows by ",".
    QString result(const QStringList& fields = {u"stat"_s, u"plk"_s}) const
    {
        // Walks the memory table in its current order with first/eof/next; two rows with fields
        // stat and plk give e.g. "OK|a.txt,NW|b.txt".
        MemTable& t = w()->Check.MPl_;
        QStringList rows;
        for (t.first(); !t.eof(); t.next()) {
            QStringList values;
            for (const QString& field : fields)
                values << t.fieldByName(field).asString();
            rows << values.join(u'|');
        }
        return rows.join(u',');
    }

    QString catalogue() const
    {
        // Every row of both tables as text in id order, joined by "|" with "#" between tables;
        // coalesce turns an empty table into an empty string, so comparing a snapshot before and
        // after proves nothing was written.
        return f.pg->scalar(u"SELECT coalesce(string_agg(t::text, '|' ORDER BY id),'') FROM env.\"PLKS0000\" t"_s)
               + u"#"_s
               + f.pg->scalar(u"SELECT coalesce(string_agg(t::text, '|' ORDER BY id),'') FROM env.\"STMS0000\" t"_s);
    }

    QString rowOf(const QString& naz, const QString& columns) const
    {
        // Only the name is quoted; the column text is pasted in raw so callers can pass
        // expressions such as concatenations or casts.
        return f.pg->scalar(u"SELECT %1 FROM env.\"PLKS0000\" WHERE naz=%2"_s.arg(columns, ConsoleFixture::quoted(naz)));
    }

    QByteArray bodyOf(const QString& naz) const
    {
        // The server hex-encodes the body and it is decoded here, so bytes such as NUL survive the
        // trip through a text scalar.
        return QByteArray::fromHex(rowOf(naz, u"encode(body,'hex')"_s).toLatin1());
    }

    QString dateOf(const QString& path) const { return FileDateText(path); }

    void failWhen(const QString& event, const QString& condition)
    {
        // The trigger fires BEFORE the given event only for rows matching the condition, e.g.
        // INSERT with NEW.naz='b.txt', so other rows of the same run still go through; init()
        // drops it again.
        f.sql(u"CREATE OR REPLACE FUNCTION env.test_fail() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN RAISE EXCEPTION 'test failure'; END$$"_s);
        f.sql(u"CREATE TRIGGER test_fail BEFORE %1 ON env.\"PLKS0000\" FOR EACH ROW WHEN (%2) EXECUTE FUNCTION env.test_fail()"_s
                  .arg(event, condition));
    }

    // "Synchro" answered Yes; the last text shown.
    QString synchronise()
    {
        // The Yes is queued before the click because the prompt takes its answer from this queue;
        // afterwards the last text is the outcome and the one before it the question.
        f.seams->prompter.answers << true;
        w()->SpeedButton2Click();
        return f.seams->prompter.texts().last();
    }

private slots:
    void initTestCase()
    {
        // Test mode moves QStandardPaths to test locations, keeping the run out of the user's own
        // folders.
        QStandardPaths::setTestModeEnabled(true);
        QString error;
        QVERIFY2(f.start(u"tst_verification"_s, error), qPrintable(error));
        // Both windows are globals created once and shared by every slot; cleanupTestCase deletes
        // them and clears the pointers, SysFPPlk included, before stopping the fixture.
        UnvFZKat = new TUnvFZKat;
        PlkFSprw = new TPlkFSprw;
    }

    void cleanupTestCase()
    {
        delete PlkFSprw;
        PlkFSprw = nullptr;
        delete UnvFZKat;
        UnvFZKat = nullptr;
        SysFPPlk = nullptr;
        f.stop();
    }

    void init()
    {
        f.reset();
        f.sql(u"DROP TRIGGER IF EXISTS test_fail ON env.\"PLKS0000\""_s);
        // The global TempDir and the compared folder are recreated below the fixture's root for
        // each test.
        TempDir = f.at(u"tmp/"_s);
        QDir().mkpath(TempDir);
        folder = f.at(u"cmp/"_s);
        QDir().mkpath(folder);
        option = f.addOption(u"Korvet"_s, u"Kadry"_s, u"Standard"_s);
        // Clears any result left by the previous test so every analysis starts from an empty
        // table.
        w()->Check.Close();
    }

    void catalogueFiles_data()
    {
        QTest::addColumn<QByteArray>("body");     // the catalogue's
        QTest::addColumn<int>("localSecs");       // the file's date after the catalogue's; -99: no file
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QString>("expected");    // stat|opst|datd
        const QString base = DateTimeText(Base);
        // Equal dates give OK although the sizes differ, so only the date decides; datd is then
        // Base.
        QTest::newRow("same date, sizes differ") << QByteArray("abc") << 0 << QByteArray("longer") << u"OK|LOC==FTP|"_s + base;
        // One second newer locally gives NL with LOC->FTP, and datd carries the local date, Base
        // plus one second.
        QTest::newRow("a second newer here") << QByteArray("abc") << 1 << QByteArray("abc")
                                             << u"NL|LOC->FTP|"_s + DateTimeText(Base.addSecs(1));
        QTest::newRow("a second older here") << QByteArray("abc") << -1 << QByteArray("abc")
                                             << u"NF|FTP->LOC|"_s + DateTimeText(Base.addSecs(-1));
        // -99 writes no file: BR with an empty datd.
        QTest::newRow("missing here") << QByteArray("abc") << -99 << QByteArray() << u"BR|\?\?\?->FTP|"_s;
        QTest::newRow("empty in the catalogue") << QByteArray() << 2 << QByteArray("x")
                                                << u"NL|LOC->FTP|"_s + DateTimeText(Base.addSecs(2));
    }

    void catalogueFiles()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, localSecs);
        QFETCH(QByteArray, local);
        QFETCH(QString, expected);
        // Found in the folder itself whatever kattar says.
        row(u"plik.txt"_s, Base, body, u"<prg>\\BIN"_s);
        // -99 is the marker for no local file.
        if (localSecs != -99)
            file(u"plik.txt"_s, local, Base.addSecs(localSecs));
        load();
        analyse();
        QCOMPARE(result({u"stat"_s, u"opst"_s, u"datd"_s}), expected);
        // The catalogue side passes through unchanged: datf is the catalogue's date and siz the
        // catalogue body's size, 0 for an empty body, never the local file's.
        QCOMPARE(result({u"plk"_s, u"katt"_s, u"kats"_s, u"datf"_s, u"siz"_s}),
                 u"plik.txt|<prg>\\BIN|/src|"_s + DateTimeText(Base) + u"|"_s + QString::number(body.size()));
    }

    void newFiles_data()
    {
        QTest::addColumn<QStringList>("files"); // in the folder (a catalogue row is named "known.txt")
        QTest::addColumn<bool>("noDll");
        QTest::addColumn<bool>("subDir");
        QTest::addColumn<QString>("listed");    // the NW rows: plk|kats below the folder
        // With noDll, x.dll and SQLite3.dll drop out while sqlite3.dll stays listed; without it
        // all three appear, with the upper-case name sorting before the lower-case one.
        const QStringList dlls{u"x.dll"_s, u"sqlite3.dll"_s, u"SQLite3.dll"_s};
        QTest::newRow("DLLs left out") << dlls << true << true << u"sqlite3.dll|"_s;
        QTest::newRow("DLLs listed") << dlls << false << true << u"SQLite3.dll|,sqlite3.dll|,x.dll|"_s;
        // Only the lower-case kor5100.log is listed, so this name is excluded by an exact,
        // case-sensitive match.
        QTest::newRow("the suite's own, case-sensitive") << QStringList{u"Kor5100.log"_s, u"kor5100.log"_s} << true << true
                                                         << u"kor5100.log|"_s;
        // A file named like a catalogue row is not listed as new, even from a subfolder.
        QTest::newRow("catalogue name in a subfolder") << QStringList{u"sub/known.txt"_s} << true << true << QString();
        // kats holds the subfolder path below the folder and stays empty for files at its top.
        QTest::newRow("subfolder scanned") << QStringList{u"sub/deep/n.txt"_s, u"m.txt"_s} << true << true
                                           << u"m.txt|,n.txt|/sub/deep"_s;
        QTest::newRow("subfolder left") << QStringList{u"sub/deep/n.txt"_s, u"m.txt"_s} << true << false << u"m.txt|"_s;
        // Semicolons, quotes, non-ASCII letters and a name without a dot all come through
        // unchanged.
        QTest::newRow("names kept whole") << QStringList{u"a;b/c;d'ł.txt"_s, u"bez kropki"_s} << true << true
                                          << u"bez kropki|,c;d'ł.txt|/a;b"_s;
    }

    void newFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, noDll);
        QFETCH(bool, subDir);
        QFETCH(QString, listed);
        row(u"known.txt"_s, Base, "k");
        for (const QString& name : files)
            file(name, "data");
        // A zero-byte file that no expected list contains.
        file(u"empty.txt"_s, QByteArray()); // never listed
        load();
        analyse(noDll, subDir);
        QStringList rows;
        for (const QString& r : result({u"stat"_s, u"plk"_s, u"kats"_s}).split(u','))
            if (r.startsWith(u"NW|"_s))
                rows << r.mid(3).replace(QDir::toNativeSeparators(NoBackslash(folder)), QString());
        QCOMPARE(rows.join(u','), listed);
    }

    void walkSurvivesLoopsPipesAndLargeFiles()
    {
        file(u"a.txt"_s, "a");
        QVERIFY(QDir().mkpath(folder + u"sub"_s));
        // A symlink back to the folder: a walk that followed it would never end.
        QVERIFY(QFile::link(folder, folder + u"sub/loop"_s));
        // A pipe is no file to compare: reading it for the catalogue would wait for ever.
        QVERIFY(::mkfifo(QFile::encodeName(folder + u"sub/pipe"_s).constData(), 0600) == 0);
        QDir().mkpath(folder + u"closed"_s);
        file(u"closed/hidden.txt"_s, "h");
        // An unreadable subfolder; its permissions are restored after the analysis so the fixture
        // can delete it.
        QFile::setPermissions(folder + u"closed"_s, QFileDevice::Permissions());
        // Three gigabytes that take no room.
        QFile big(folder + u"big.bin"_s);
        // 3 << 30 is 3221225472 bytes, the size the result must report, beyond the range of a
        // 32-bit signed int.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(3) << 30));
        big.close();
        load();
        analyse();
        QFile::setPermissions(folder + u"closed"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString rows = result({u"plk"_s, u"siz"_s});
        QVERIFY2(rows.startsWith(u"a.txt|1,big.bin|3221225472"_s) && !rows.contains(u"pipe"_s), qPrintable(rows));
        // The 3 GB file cannot go into the catalogue: said so, nothing written.
        const QString before = catalogue();
        QVERIFY(w()->Check.MPl_.locate(u"plk"_s, u"big.bin"_s));
        // Marks the row by setting zazn directly, the field the menu actions and the grid's check
        // box change.
        w()->Check.MPl_.edit();
        w()->Check.MPl_.fieldByName(u"zazn"_s).setBoolean(true);
        w()->Check.MPl_.post();
        const QString shown = synchronise();
        // The message names the file and the 1 GiB limit it exceeded.
        QVERIFY2(shown.startsWith(u"Synchronizacja przerwana na pliku big.bin !"_s) && shown.contains(u"1 GiB"_s),
                 qPrintable(shown));
        QCOMPARE(catalogue(), before);
    }

    void orderAndMarks()
    {
        row(u"ok.txt"_s, Base, "o");
        row(u"nl.txt"_s, Base, "l");
        row(u"nf.txt"_s, Base, "f");
        row(u"br.txt"_s, Base, "b");
        file(u"ok.txt"_s, "o");
        file(u"nl.txt"_s, "l", Base.addSecs(60));
        file(u"nf.txt"_s, "f", Base.addSecs(-60));
        file(u"nw.txt"_s, "w");
        load();
        analyse();
        // Rows come ordered by status, then name.
        QCOMPARE(result(), u"BR|br.txt,NF|nf.txt,NL|nl.txt,NW|nw.txt,OK|ok.txt"_s);
        const auto marked = [this] {
            QStringList on;
            for (const QString& r : result({u"zazn"_s, u"stat"_s}).split(u','))
                if (r.startsWith(u"True|"_s))
                    on << r.mid(5);
            return on.join(u',');
        };
        QCOMPARE(marked(), QString());
        // Marks build up: each status action adds its rows to those already marked, Odznacz1
        // clears all, Cao1 marks all, and Rnicesi1 leaves exactly the rows that are not OK.
        const QList<QPair<QAction*, QString>> steps{
            {w()->Nowe, u"NW"_s},
            {w()->AktualizacjaFtpLoc1, u"NF,NW"_s},
            {w()->AktualizacjaLocFtp1, u"NF,NL,NW"_s},
            {w()->Braknadysku, u"BR,NF,NL,NW"_s},
            {w()->Odznacz1, QString()},
            {w()->Cao1, u"BR,NF,NL,NW,OK"_s},
            {w()->Rnicesi1, u"BR,NF,NL,NW"_s},
            {w()->Nowe, u"BR,NF,NL,NW"_s},
            {w()->Odznacz1, QString()},
        };
        for (const auto& [item, expected] : steps) {
            item->trigger();
            QVERIFY2(marked() == expected, qPrintable(item->text() + u": "_s + marked()));
        }
        // A row of kind DIR or DLL is never marked.
        MemTable& t = w()->Check.MPl_;
        QVERIFY(t.locate(u"plk"_s, u"nw.txt"_s));
        t.edit();
        // As DLL, nw.txt is skipped by the Cao1 that follows, so only four of the five rows get
        // marked.
        t.fieldByName(u"rpl"_s).setString(u"DLL"_s);
        t.post();
        w()->Cao1->trigger();
        QCOMPARE(marked(), u"BR,NF,NL,OK"_s);
        // The grid's check box marks a row.
        w()->Odznacz1->trigger();
        // Row 2 of the ordered grid (BR, NF, NL, ...) is nl.txt and column 0 is zazn; post()
        // writes the edit back to the table.
        QVERIFY(w()->DSMPl_->setData(w()->DSMPl_->index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(w()->DSMPl_->post());
        QCOMPARE(marked(), u"NL"_s);
    }

    void synchroniseEveryStatus()
    {
        // nl.txt's katsrc names another folder holding another nl.txt: the file compared goes up.
        const QString elsewhere = f.at(u"elsewhere"_s);
        QDir().mkpath(elsewhere);
        ScratchFiles::write(elsewhere + u"/nl.txt"_s, "not this one");
        row(u"ok.txt"_s, Base, "same");
        row(u"nl.txt"_s, Base, "old", u"<prg>"_s, elsewhere);
        // The explicit length of 13 keeps the NUL byte and everything after it in the body.
        row(u"nf.txt"_s, Base.addSecs(3600), QByteArray("new\0catalogue", 13));
        row(u"br.txt"_s, Base.addSecs(7), "missing");
        file(u"ok.txt"_s, "same");
        file(u"nl.txt"_s, "newer here", Base.addSecs(61));
        file(u"nf.txt"_s, "older here");
        // An odd second: the same date comes back from the catalogue.
        const QString nw = file(u"nw.bin"_s, QByteArray("\x00\x01new", 5), Base.addSecs(33));
        load();
        analyse();
        // Taken before synchronising to show the OK file is left untouched.
        const QString okDate = dateOf(folder + u"ok.txt"_s);
        w()->Cao1Click();
        QCOMPARE(synchronise(), u"Przekopiowano Pliki !"_s);
        // The question before the outcome names the folder being synchronised.
        QCOMPARE(f.seams->prompter.texts().at(f.seams->prompter.texts().size() - 2),
                 u"Przeprowadzić synchoronizację zaznaczonych plików \r\n "_s + folder + u" <-> FTP ?"_s);

        QCOMPARE(bodyOf(u"nl.txt"_s), QByteArray("newer here"));
        // nl.txt's row is updated in place: oper, katsrc and kattar stay, siz becomes 10 for
        // "newer here", data the local date, and dz keeps its fixed value.
        QCOMPARE(rowOf(u"nl.txt"_s, u"oper||'|'||katsrc||'|'||kattar||'|'||siz||'|'||data||'|'||dz"_s),
                 u"UPD|"_s + elsewhere + u"|<prg>|10|"_s + DateTimeText(Base.addSecs(61)) + u"|2020-01-01 00:00:00"_s);
        QCOMPARE(bodyOf(u"nw.bin"_s), QByteArray("\x00\x01new", 5));
        // The new file gets an inserted row with the option's id, the folder as katsrc in native
        // separators, size 5 and the local date; the next check shows dz set to the current time.
        QCOMPARE(rowOf(u"nw.bin"_s, u"stms_id||'|'||oper||'|'||katsrc||'|'||kattar||'|'||siz||'|'||data"_s),
                 QString::number(option) + u"|UPD|"_s + QDir::toNativeSeparators(NoBackslash(folder)) + u"|<prg>|5|"_s
                     + DateTimeText(Base.addSecs(33)));
        QCOMPARE(rowOf(u"nw.bin"_s, u"(dz > localtimestamp - interval '1 minute')::text"_s), u"true"_s);
        // NF and BR files are written from the catalogue body, NUL byte included, and given the
        // catalogue's date.
        QCOMPARE(ScratchFiles::read(folder + u"nf.txt"_s), QByteArray("new\0catalogue", 13));
        QCOMPARE(dateOf(folder + u"nf.txt"_s), DateTimeText(Base.addSecs(3600)));
        QCOMPARE(ScratchFiles::read(folder + u"br.txt"_s), QByteArray("missing"));
        QCOMPARE(dateOf(folder + u"br.txt"_s), DateTimeText(Base.addSecs(7)));
        QCOMPARE(dateOf(folder + u"ok.txt"_s), okDate);
        QCOMPARE(ScratchFiles::read(nw), QByteArray("\x00\x01new", 5));
        // versd becomes the newest catalogue date, here nf.txt's Base plus 3600.
        QCOMPARE(f.pg->scalar(u"SELECT versd FROM env.\"STMS0000\""_s), DateTimeText(Base.addSecs(3600)));
        // The console's list and date show the new state; the result stays until the next analysis.
        QCOMPARE(f.console->DSQPlks_->rowCount(), 5);
        QCOMPARE(f.console->DBText1->text(), DateTimeText(Base.addSecs(3600)));
        QCOMPARE(result(), u"BR|br.txt,NF|nf.txt,NL|nl.txt,NW|nw.bin,OK|ok.txt"_s);
        // Only a new analysis replaces the old result; all five files then agree with the
        // catalogue.
        analyse();
        QCOMPARE(result({u"stat"_s}), u"OK,OK,OK,OK,OK"_s);
    }

    void leftAlone()
    {
        // The catalogue copy is an hour newer, so nf.txt is NF.
        row(u"nf.txt"_s, Base.addSecs(3600), "catalogue");
        const QString nf = file(u"nf.txt"_s, "here");
        file(u"nw.txt"_s, "new");
        load();
        analyse();
        w()->Cao1Click();
        const QString before = catalogue();
        // No: nothing at all.
        f.seams->prompter.answers << false;
        w()->SpeedButton2Click();
        // Answering No shows the question and nothing after it.
        QCOMPARE(f.seams->prompter.shown.size(), 1);
        QCOMPARE(catalogue(), before);
        // The local file became newer than the catalogue's meanwhile: it stays.
        SetFileDate(nf, Base.addSecs(7200));
        w()->Odznacz1Click();
        w()->AktualizacjaFtpLoc1Click();
        QCOMPARE(synchronise(), u"Przekopiowano Pliki !"_s);
        QCOMPARE(ScratchFiles::read(nf), QByteArray("here"));
        QCOMPARE(dateOf(nf), DateTimeText(Base.addSecs(7200)));
        QCOMPARE(catalogue(), before);
    }

    void failurePartWay()
    {
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s})
            file(name, name.toLatin1());
        load();
        analyse();
        // Only b.txt's insert is rejected, so a.txt, handled before it, gets in.
        failWhen(u"INSERT"_s, u"NEW.naz='b.txt'"_s);
        w()->Nowe->trigger();
        const QString shown = synchronise();
        QVERIFY2(shown.startsWith(u"Synchronizacja przerwana na pliku b.txt !"_s) && shown.contains(u"test failure"_s),
                 qPrintable(shown));
        QVERIFY(!f.seams->prompter.texts().contains(u"Przekopiowano Pliki !"_s));
        // a.txt's row stays and nothing after the failing file is written.
        QCOMPARE(f.pg->scalar(u"SELECT string_agg(naz, ',') FROM env.\"PLKS0000\""_s), u"a.txt"_s);
        // versd is a.txt's date, Base, the only row in the catalogue.
        QCOMPARE(f.pg->scalar(u"SELECT versd FROM env.\"STMS0000\""_s), DateTimeText(Base));
        QCOMPARE(f.console->DSQPlks_->rowCount(), 1);
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message"); // what the box holds
        QTest::newRow("local file deleted before the sync") << u"deleted"_s << u"Plik {folder}nl.txt:"_s;
        QTest::newRow("catalogue row deleted before the sync") << u"row gone"_s << u"Wiersza pliku nie ma już w katalogu"_s;
        QTest::newRow("name leading out of the folder") << u"parent"_s << u"Odrzucono nazwę pliku \"../x\""_s;
        QTest::newRow("a folder at the target") << u"folder"_s << u"Plik {folder}br.txt:"_s;
        QTest::newRow("folder wider than its column") << u"wide"_s << u"Katalog źródłowy jest dłuższy"_s;
    }

    void badInput()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        // The placeholder becomes the compared folder, e.g. "Plik <folder>nl.txt:".
        message.replace(u"{folder}"_s, folder);
        // The path "../x" would reach from the folder; it must still not exist after the run.
        const QString outside = f.at(u"x"_s);
        if (setup == u"deleted"_s) {
            row(u"nl.txt"_s, Base, "old");
            file(u"nl.txt"_s, "new", Base.addSecs(10));
        } else if (setup == u"row gone"_s) {
            row(u"br.txt"_s, Base, "gone");
        } else if (setup == u"parent"_s) {
            row(u"../x"_s, Base, "out");
        } else if (setup == u"folder"_s) {
            row(u"br.txt"_s, Base, "b");
            QDir().mkpath(folder + u"br.txt/inside"_s);
        } else {
            QString deep = u"d"_s;
            // Five components of 220 characters make a katsrc longer than 1100 characters.
            for (int i = 0; i < 5; ++i)
                deep += u"/"_s + QString(220, u'k');
            file(deep + u"/n.txt"_s, "n");
        }
        load();
        analyse();
        // The file and the row are removed only after the analysis, so the result still lists them
        // when synchronising.
        if (setup == u"deleted"_s)
            QFile::remove(folder + u"nl.txt"_s);
        if (setup == u"row gone"_s)
            f.sql(u"DELETE FROM env.\"PLKS0000\""_s);
        const QString before = catalogue();
        w()->Cao1Click();
        const QString shown = synchronise();
        QVERIFY2(shown.startsWith(u"Synchronizacja przerwana na pliku "_s) && shown.contains(message), qPrintable(shown));
        QCOMPARE(catalogue(), before);
        QVERIFY(!QFile::exists(outside));
        if (setup == u"folder"_s)
            QVERIFY(QFileInfo(folder + u"br.txt/inside"_s).isDir());
        // No file whose name contains ".br.txt" is left in the folder after the failed write.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(u".br.txt"_s), QStringList());
    }

    void folderThatCannotBeRead()
    {
        row(u"a.txt"_s, Base, "a");
        load();
        // A folder that does not exist: the message below is the only text, no scan starts and the
        // grid stays empty.
        w()->Ed_PLProgr->setText(f.at(u"nowhere"_s));
        w()->SBt_AnalizaClick();
        QCOMPARE(f.seams->prompter.texts(), QStringList{u"Plik "_s + f.at(u"nowhere"_s) + u":\nnie ma takiego katalogu"_s});
        QVERIFY(!w()->Check.isScanning());
        QCOMPARE(w()->DSMPl_->rowCount(), 0);
    }

    void sprawdzOpensTheVerification()
    {
        // lib.txt comes first, but its kattar is not plain "<prg>", so the chooser must start at
        // prog.txt's katsrc, the folder; last.txt shows a later row is not taken.
        row(u"lib.txt"_s, Base, "l", u"<prg>\\BIN"_s, u"/elsewhere"_s);
        row(u"prog.txt"_s, Base, "p", u"<prg>"_s, NoBackslash(folder));
        row(u"last.txt"_s, Base, "z", u"<prg>"_s, u"/other"_s);
        file(u"prog.txt"_s, "p");
        load();
        f.console->show();
        f.console->Y_Ntbk->setCurrentWidget(f.console->TSh_pliki);
        QVERIFY(f.console->SpeedButton3->isEnabled());
        QCOMPARE(f.console->SpeedButton3->text(), u"Sprawdź"_s);

        // Cancelled: no window.
        WhenModal<TUnvFZKat>([](TUnvFZKat* d) { QTest::mouseClick(d->B_SB_Anl, Qt::LeftButton); });
        QTest::mouseClick(f.console->SpeedButton3, Qt::LeftButton);
        QVERIFY(!w()->Check.MPl_.isOpen());
        // The console's query is left on prog.txt.
        QCOMPARE(FieldStr(f.console->QPlks_, u"naz"_s), u"prog.txt"_s);

        // Accepted: the chooser starts at the first "<prg>" row's source folder, the analysis runs
        // and the window shows it.
        QString startedAt;
        QString caption;
        QString rows;
        // The verification window opens modally while the chooser handles its accept, so its
        // handler is registered inside the chooser's.
        WhenModal<TUnvFZKat>([&](TUnvFZKat* d) {
            startedAt = d->Directory();
            WhenModal<TPlkFSprw>([&](TPlkFSprw* v) {
                // Rows are read only once the scan has ended.
                QTRY_VERIFY(!v->Check.isScanning());
                caption = v->windowTitle();
                rows = QString::number(v->DSMPl_->rowCount()) + u" "_s + v->Ed_PLProgr->text();
                v->close();
            });
            QTest::mouseClick(d->B_SB_End, Qt::LeftButton);
        });
        QTest::mouseClick(f.console->SpeedButton3, Qt::LeftButton);
        QCOMPARE(startedAt, NoBackslash(folder));
        QCOMPARE(caption, u"TEST AKTUALNIZACJI PLIKÓW PROGRAMU"_s);
        // All three catalogue rows are listed, lib.txt and last.txt as missing locally, together
        // with the chosen folder.
        QCOMPARE(rows, u"3 "_s + NoBackslash(folder));
        QVERIFY(!w()->Check.MPl_.isOpen()); // closed with the window
        QStringList headers;
        for (int c = 0; c < w()->DSMPl_->columnCount(); ++c)
            headers << w()->DSMPl_->headerData(c, Qt::Horizontal).toString();
        // The grid's columns in display order.
        QCOMPARE(headers.join(u','), u"zazn,opst,stat,plk,kats,katt,datf,datd,siz"_s);
        QCOMPARE(w()->Label2->text(), u"Uwaga ! Foldery i pliki *.dll\nnie są uwzględniane !"_s);
    }
};

// QTEST_MAIN creates the application and runs every private slot, calling init() before each test.
QTEST_MAIN(TestVerification)
#include "tst_verification.moc"
