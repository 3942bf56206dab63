// The updater companion as a real process against a real catalogue: a program folder with a blank
// in its name, a stand-in program (a script that records the version that ran and its arguments),
// its parameter file, the command file and arguments built by the hand-off's own routines.

#include "CatalogueTest.h"
#include "DateTimeText.h"
#include "FileDates.h"
#include "ScratchFiles.h"
#include "TextRoutines.h"
#include "UpdaterHandOff.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The program's file name in the program folder, also used as the name stem of the numbered
// copies, such as Kor5100.001.
const QString Program = QStringLiteral("Kor5100");
const QString Parameters = QStringLiteral("Kor5100.src");
// init stamps this date on the program file. LaterDate is a row date after it, so that row counts
// as newer.
const QString ProgramDate = QStringLiteral("2024-03-05 14:07:09");
const QString LaterDate = QStringLiteral("2024-03-06 09:00:00");

// A program that appends its version and arguments to runs.txt in its working directory.
QByteArray Version(const char* tag)
{
    // The tag and each argument in brackets go on one line of runs.txt. Run with "/x" and "a b",
    // Version("v2") appends "v2 [/x] [a b]\n". Each tag gives different bytes, so the file's
    // content shows which version is in place.
    return QByteArray("#!/bin/sh\n{ printf '%s' '") + tag + "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; } >> runs.txt\n";
}

// Lowercase hex of the digest. verification also tries it in upper case.
QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// The files of a folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    // Sorted by name and including hidden entries, so staged ".~" names and dot files are seen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}

// Uses CatalogueTest's pg, sql, start and stop against a real database. init gives each test a
// fresh catalogue and a fresh program folder.
class TestSwapex : public QObject, CatalogueTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> scratch;
    QString dir;      // the program folder, without a trailing separator
    QString program;  // its program file
    // The id of the option row that init inserts; every file row added refers to it as stms_id.
    int option = 0;

    // siz is spliced into the SQL verbatim, so "NULL" stores a null size. A null body stores NULL;
    // any other body, even an empty one, goes in as decoded hex. A null sha256 leaves the column
    // out of the insert; an empty one stores an empty quoted string.
    int addRow(const QString& data, const QByteArray& body, const QString& siz, const QString& sha256 = {})
    {
        // The column is named only when a hash is given, because verification adds the sha256
        // column only for those rows and init drops it again.
        const QString hash = sha256.isNull() ? QString() : QStringLiteral(",sha256");
        const QString hashValue = sha256.isNull() ? QString() : QStringLiteral(",") + Quoted(sha256);
        return pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz,body%1) "
                                         "VALUES (%2,'<prg>',%3,%4,%5,%6%7) RETURNING id")
                              .arg(hash)
                              .arg(option)
                              .arg(Quoted(Program), Quoted(data), siz,
                                   body.isNull() ? QStringLiteral("NULL")
                                                 : QStringLiteral("decode('") + QString::fromLatin1(body.toHex())
                                                       + QStringLiteral("','hex')"),
                                   hashValue))
            .toInt();
    }

    // The hand-off's six tokens for mode word, the program started as "Kor5100 /x "a b"".
    QStringList tokens(const QString& modeWord) const
    {
        // The program path is quoted because the folder name has a blank. The program then gets
        // "/x" and "a b" as two arguments, as the runs.txt lines expect.
        const QString commandLine = QLatin1Char('"') + program + QStringLiteral("\" /x \"a b\"");
        return ParameterTokens(dir + QLatin1Char('/'), Program, Parameters, commandLine, modeWord);
    }

    // The command file as the hand-off writes it, and the arguments it passes (token 5 unquoted).
    QStringList handOff(const QString& modeWord)
    {
        const QStringList t = tokens(modeWord);
        // Any mode word other than NOKOM and SHOWKOM, such as a numbered copy's name, selects the
        // other updater and the other command file.
        const bool previous = modeWord != QLatin1String("NOKOM") && modeWord != QLatin1String("SHOWKOM");
        const QString updater = previous ? QStringLiteral("SwapexOldV.exe") : QStringLiteral("Swapex.exe");
        const QString crlf = QStringLiteral("\r\n");
        // The command file has three CRLF lines (folder with a slash, updater, tokens joined by
        // blanks), encoded in the system's 8-bit encoding.
        QStringEncoder encode(QStringEncoder::System);
        writeCommandFile(previous ? QStringLiteral("SwapexOV.txt") : QStringLiteral("Swapex.txt"),
                         encode(dir + QLatin1Char('/') + crlf + updater + crlf + t.join(QLatin1Char(' ')) + crlf));
        QStringList arguments = t;
        // Token 5 arrives as a process argument without its surrounding quotes, so the first and
        // last characters are cut.
        arguments[4] = arguments.at(4).mid(1, arguments.at(4).size() - 2);
        return arguments;
    }

    void writeCommandFile(const QString& name, const QByteArray& bytes) { ScratchFiles::write(dir + QLatin1Char('/') + name, bytes); }

    // Runs the companion in the program folder; its exit code, -1 when it did not end normally.
    // wrapper: a command that runs the companion (strace with its options), in front of it.
    int swapex(const QStringList& arguments, const QStringList& environment = {}, QByteArray* output = nullptr,
               const QStringList& wrapper = {})
    {
        // Returns -1 on a 60 s timeout or an abnormal end. The expected codes run from 0 to 6, so
        // -1 never matches one.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed so that a value from the outer environment cannot reach the companion; processId
        // passes it through environment.
        env.remove(QStringLiteral("KOR5100_HANDOFF_PID"));
        // Small values for the companion's wait settings. secondCompanion starts its first
        // companion with a wait of 20 instead.
        env.insert(QStringLiteral("KOR5100_SWAPEX_WAIT"), QStringLiteral("2"));
        env.insert(QStringLiteral("KOR5100_SWAPEX_GRACE"), QStringLiteral("1"));
        for (const QString& e : environment)
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
        // The companion runs in the program folder.
        p.setWorkingDirectory(dir);
        if (wrapper.isEmpty())
            p.start(QStringLiteral(KOR_SWAPEX), arguments);
        else
            p.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(KOR_SWAPEX)} + arguments);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        // Standard output is read only once the process has finished normally.
        if (output)
            *output = p.readAllStandardOutput();
        return p.exitCode();
    }

    QByteArray runs() const { return ScratchFiles::read(dir + QStringLiteral("/runs.txt")); }
    QByteArray log() const { return ScratchFiles::read(dir + QStringLiteral("/Swapex.log")); }
    bool has(const QString& name) const { return QFileInfo::exists(dir + QLatin1Char('/') + name); }

    // What every outcome keeps: nothing written outside the program folder, no staged file left,
    // the log's last line giving the exit code.
    void checkAftermath(int code)
    {
        // Only "Prog Dir" may sit in the scratch folder, so nothing was written beside the program
        // folder.
        QCOMPARE(Entries(scratch->path()), QStringList{QStringLiteral("Prog Dir")});
        // A name starting with ".~" would be a staged copy left behind.
        for (const QString& name : Entries(dir))
            QVERIFY2(!name.startsWith(QLatin1String(".~")), qPrintable(name));
        const QList<QByteArray> lines = log().trimmed().split('\n');
        // Blanks on both sides keep " exit: 1 " from matching a line that says 10.
        const QByteArray exit = " exit: " + QByteArray::number(code) + ' ';
        QVERIFY2(lines.last().contains(exit), lines.last().constData());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(start(QStringLiteral("tst_swapex"), error), qPrintable(error));
    }

    void cleanupTestCase() { stop(); }

    void init()
    {
        // The query returns nothing when the column is absent, so the column is dropped only if a
        // verification row added it.
        if (!pg->scalar(QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_name='PLKS0000' AND column_name='sha256'"))
                 .isEmpty())
            sql(QStringLiteral("ALTER TABLE env.\"PLKS0000\" DROP COLUMN sha256"));
        // RESTART IDENTITY makes ids start again, so each test's rows do not depend on earlier
        // tests.
        sql(QStringLiteral("TRUNCATE env.\"STMS0000\", env.\"PLKS0000\" RESTART IDENTITY"));
        // The option's short symbols KRV, INS and K51 are the same values the parameter file
        // written below holds.
        option = pg->scalar(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb,akt) "
                                           "VALUES ('Korvet','KRV','Instalator','INS','Kor5100','K51',true) RETURNING id"))
                     .toInt();
        scratch = std::make_unique<QTemporaryDir>();
        // The blank in the folder name tests quoting. canonicalFilePath resolves any link in the
        // temporary path, so the paths that rollbackFails looks for in the log are exact.
        dir = scratch->path() + QStringLiteral("/Prog Dir");
        QVERIFY(QDir().mkpath(dir));
        dir = QFileInfo(dir).canonicalFilePath();
        program = dir + QLatin1Char('/') + Program;
        ScratchFiles::write(program, Version("v1"));
        // The execute bits are needed for the companion to start the program again. The date must
        // be ProgramDate for the newer-copy comparisons.
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser));
        QVERIFY(SetFileDate(program, ParseDateTimeText(ProgramDate)));
        // The parameter file holds the option's symbols on one CRLF line.
        ScratchFiles::write(dir + QLatin1Char('/') + Parameters, "KRV;INS;K51\r\n");
    }

    // The newer copy replaces the program only when it is later to the second; whichever runs
    // afterwards gets the program's arguments (the self-upgrade's three arguments: none).
    void newerCopy_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("rowDate");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("ran");
        // A row dated the same second as the program gives code 1 and leaves v1 running. One
        // second later is enough to replace it. With no row at all, the result is also code 1.
        QTest::newRow("later, NOKOM") << QStringLiteral("NOKOM") << LaterDate << 0 << QByteArray("v2 [/x] [a b]\n");
        QTest::newRow("later, SHOWKOM") << QStringLiteral("SHOWKOM") << LaterDate << 0 << QByteArray("v2 [/x] [a b]\n");
        QTest::newRow("later, self-upgrade beside a stale command file") << QStringLiteral("self") << LaterDate << 0 << QByteArray("v2\n");
        QTest::newRow("same second") << QStringLiteral("NOKOM") << ProgramDate << 1 << QByteArray("v1 [/x] [a b]\n");
        QTest::newRow("a second later") << QStringLiteral("NOKOM") << QStringLiteral("2024-03-05 14:07:10") << 0 << QByteArray("v2 [/x] [a b]\n");
        QTest::newRow("no row") << QStringLiteral("self") << QString() << 1 << QByteArray("v1\n");
    }

    void newerCopy()
    {
        QFETCH(QString, form);
        QFETCH(QString, rowDate);
        QFETCH(int, code);
        QFETCH(QByteArray, ran);
        const QByteArray v2 = Version("v2");
        // An older v0 row sits beside the candidate. The success checks compare the program with
        // v2, so the older row must not win.
        if (!rowDate.isEmpty()) {
            addRow(QStringLiteral("2020-01-01"), Version("v0"), QString::number(Version("v0").size()));
            addRow(rowDate, v2, QString::number(v2.size()));
        }
        QStringList arguments;
        // The self-upgrade gets three arguments. The stale Swapex.txt is written to show it does
        // not stop the update; the restarted program then gets no arguments ("v2\n").
        if (form == QLatin1String("self")) {
            writeCommandFile(QStringLiteral("Swapex.txt"), "stale\r\nSwapex.exe\r\nnothing to do with it\r\n");
            arguments = QStringList{dir, Program, Parameters};
        } else {
            arguments = handOff(form);
        }
        QByteArray output;
        QCOMPARE(swapex(arguments, {}, &output), code);
        // QTRY because the restarted program may write runs.txt after the companion has ended.
        QTRY_COMPARE(runs(), ran);
        const bool replaced = code == 0;
        QCOMPARE(ScratchFiles::read(program), replaced ? v2 : Version("v1"));
        // On success the old program is kept as Kor5100.001. The new file is executable and
        // carries the row's date as its modification time.
        QCOMPARE(has(QStringLiteral("Kor5100.001")), replaced);
        if (replaced) {
            QCOMPARE(ScratchFiles::read(dir + QStringLiteral("/Kor5100.001")), Version("v1"));
            QVERIFY(QFileInfo(program).isExecutable());
            QCOMPARE(FileDateText(program), rowDate);
        }
        // Only SHOWKOM prints "rename: " on standard output.
        QCOMPARE(output.contains("rename: "), form == QLatin1String("SHOWKOM"));
        checkAftermath(code);
    }

    // A copy that is not what its row promises never reaches the program's place.
    void verification_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("siz");
        QTest::addColumn<QString>("sha256"); // null: the catalogue has no such column
        QTest::addColumn<int>("code");
        // A 2 MB body under a 5 MB siz: the size does not match, so the copy is refused with 4.
        const QByteArray big = QByteArray(2 * 1024 * 1024, 'x').prepend(Version("v2"));
        const QByteArray v2 = Version("v2");
        QTest::newRow("siz 5 MB, body 2 MB") << big << QStringLiteral("5242880") << QString() << 4;
        QTest::newRow("siz NULL") << v2 << QStringLiteral("NULL") << QString() << 4;
        QTest::newRow("body NULL") << QByteArray() << QStringLiteral("10") << QString() << 4;
        QTest::newRow("body empty, siz 0") << QByteArray("") << QStringLiteral("0") << QString() << 4;
        QTest::newRow("sha256 wrong") << v2 << QString::number(v2.size()) << QString::fromLatin1(Sha256("other")) << 4;
        QTest::newRow("sha256 not hex") << v2 << QString::number(v2.size()) << QStringLiteral("xyz") << 4;
        QTest::newRow("sha256 right") << v2 << QString::number(v2.size()) << QString::fromLatin1(Sha256(v2)) << 0;
        QTest::newRow("sha256 right, upper case") << v2 << QString::number(v2.size()) << QString::fromLatin1(Sha256(v2).toUpper()) << 0;
        // An empty sha256 value is accepted like a missing column, and an upper-case digest
        // matches as well.
        QTest::newRow("sha256 column empty") << v2 << QString::number(v2.size()) << QStringLiteral("") << 0;
    }

    void verification()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, siz);
        QFETCH(QString, sha256);
        QFETCH(int, code);
        // The column exists only for rows that give a hash; init drops it again before the next
        // row.
        if (!sha256.isNull())
            sql(QStringLiteral("ALTER TABLE env.\"PLKS0000\" ADD COLUMN sha256 varchar(64)"));
        addRow(LaterDate, body, siz, sha256);
        QCOMPARE(swapex(handOff(QStringLiteral("NOKOM"))), code);
        const bool replaced = code == 0;
        QTRY_COMPARE(runs(), replaced ? QByteArray("v2 [/x] [a b]\n") : QByteArray("v1 [/x] [a b]\n"));
        QCOMPARE(ScratchFiles::read(program), replaced ? body : Version("v1"));
        QCOMPARE(has(QStringLiteral("Kor5100.001")), replaced);
        checkAftermath(code);
    }

    // Every numbered name taken: the old file cannot be kept, so it is not replaced.
    void noFreeNumber()
    {
        // Names .001 to .999 all exist (ZeroPad gives three digits), so no number is free for
        // keeping the old file.
        for (int n = 1; n <= 999; ++n)
            ScratchFiles::write(dir + QStringLiteral("/Kor5100.") + ZeroPad(n, 3), "kept");
        addRow(LaterDate, Version("v2"), QString::number(Version("v2").size()));
        QCOMPARE(swapex(handOff(QStringLiteral("NOKOM"))), 4);
        QTRY_COMPARE(runs(), QByteArray("v1 [/x] [a b]\n"));
        QCOMPARE(ScratchFiles::read(program), Version("v1"));
        // The log records the failure under "link: ".
        QVERIFY(log().contains("link: "));
        checkAftermath(4);
    }

    // Going back: the numbered copy named runs, the current file is kept under the next number, the
    // copies stay as they were.
    void previousVersion()
    {
        // Two numbered copies; .002 gets a date of its own so the date carried to the program
        // place can be checked.
        ScratchFiles::write(dir + QStringLiteral("/Kor5100.001"), Version("v0"));
        ScratchFiles::write(dir + QStringLiteral("/Kor5100.002"), Version("v-1"));
        QVERIFY(SetFileDate(dir + QStringLiteral("/Kor5100.002"), ParseDateTimeText(QStringLiteral("2023-01-02 03:04:05"))));
        // The mode word names the copy to go back to, so handOff uses the previous-version updater
        // and command file.
        QCOMPARE(swapex(handOff(QStringLiteral("Kor5100.002"))), 0);
        QTRY_COMPARE(runs(), QByteArray("v-1 [/x] [a b]\n"));
        QCOMPARE(ScratchFiles::read(program), Version("v-1"));
        QCOMPARE(FileDateText(program), QStringLiteral("2023-01-02 03:04:05"));
        QVERIFY(QFileInfo(program).isExecutable());
        // The current v1 is kept under .003, the first number not taken by .001 and .002.
        QCOMPARE(ScratchFiles::read(dir + QStringLiteral("/Kor5100.003")), Version("v1"));
        QCOMPARE(ScratchFiles::read(dir + QStringLiteral("/Kor5100.001")), Version("v0"));
        QCOMPARE(ScratchFiles::read(dir + QStringLiteral("/Kor5100.002")), Version("v-1"));
        checkAftermath(0);
    }

    // A new file that does not start is replaced by the old one again, which is started.
    void failedStart_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The first 600 bytes of /bin/true make the cut binary row, a file that cannot run to
        // completion.
        QFile tru(QStringLiteral("/bin/true"));
        QVERIFY(tru.open(QIODevice::ReadOnly));
        QTest::newRow("exits 3") << QByteArray("#!/bin/sh\nexit 3\n");
        QTest::newRow("killed by a signal") << QByteArray("#!/bin/sh\nkill -9 $$\n");
        QTest::newRow("cut binary") << tru.read(600);
    }

    void failedStart()
    {
        QFETCH(QByteArray, body);
        addRow(LaterDate, body, QString::number(body.size()));
        // Code 5: the old file is moved back and started. No .001 is left, because the kept copy
        // became the program again.
        QCOMPARE(swapex(handOff(QStringLiteral("NOKOM"))), 5);
        QTRY_COMPARE(runs(), QByteArray("v1 [/x] [a b]\n"));
        QCOMPARE(ScratchFiles::read(program), Version("v1"));
        QVERIFY(!has(QStringLiteral("Kor5100.001")));
        QVERIFY(log().contains("rollback: "));
        checkAftermath(5);
    }

    // The new file does not start and the system refuses to rename the old one back (the second
    // rename fails): both files are named, nothing more is tried.
    void rollbackFails()
    {
        // The replacement exits with 3, so the companion tries to put the old file back.
        const QByteArray body("#!/bin/sh\nexit 3\n");
        addRow(LaterDate, body, QString::number(body.size()));
        const QString renames = QStringLiteral("rename,renameat,renameat2");
        // strace injects EIO into the second call among rename, renameat and renameat2, which is
        // the rename back. -o /dev/null discards the trace output.
        const QStringList strace{QStringLiteral("strace"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                 QStringLiteral("-e"), QStringLiteral("trace=") + renames, QStringLiteral("-e"),
                                 QStringLiteral("inject=") + renames + QStringLiteral(":error=EIO:when=2")};
        // The leak check of a sanitizer build cannot run under strace.
        QCOMPARE(swapex(handOff(QStringLiteral("NOKOM")), {QStringLiteral("ASAN_OPTIONS=detect_leaks=0")}, nullptr, strace), 6);
        // The failing file stays in place and the old program stays as .001; code 6 shows nothing
        // more was tried.
        QCOMPARE(ScratchFiles::read(program), body);
        QCOMPARE(ScratchFiles::read(dir + QStringLiteral("/Kor5100.001")), Version("v1"));
        const QByteArray failed = " rollback: failed: ";
        const QByteArray text = log();
        const qsizetype at = text.indexOf(failed);
        // Cuts out the "rollback: failed:" line, or an empty one if it is absent. The line must
        // name both the .001 copy and the full program path.
        const QByteArray line = at < 0 ? QByteArray() : text.mid(at, text.indexOf('\n', at) - at);
        QVERIFY2(line.contains("Kor5100.001") && line.contains(program.toUtf8()), text.constData());
        checkAftermath(6);
    }

    // An unreachable catalogue: the old program is started again at once.
    void closedPort()
    {
        addRow(LaterDate, Version("v2"), QString::number(Version("v2").size()));
        // Port 1 on loopback refuses the connection, so no copy can be read; code 4 and v1 runs
        // again.
        QCOMPARE(swapex(handOff(QStringLiteral("NOKOM")), {QStringLiteral("KOR5100_CATALOGUE=host=127.0.0.1 port=1 dbname=x")}), 4);
        QTRY_COMPARE(runs(), QByteArray("v1 [/x] [a b]\n"));
        QCOMPARE(ScratchFiles::read(program), Version("v1"));
        checkAftermath(4);
    }

    // The hand-off's process id: waited for while it runs the program; any other process counts as
    // ended; what is no number is refused.
    void processId_data()
    {
        QTest::addColumn<QString>("pid"); // "running": a program process; "ended": one that ended
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("ran");
        // An id that is not a number, or 0, is refused with 2, yet v1 is still started. Process 1
        // is not the program, so the update goes ahead.
        QTest::newRow("abc") << QStringLiteral("abc") << 2 << QByteArray("v1 [/x] [a b]\n");
        QTest::newRow("0") << QStringLiteral("0") << 2 << QByteArray("v1 [/x] [a b]\n");
        QTest::newRow("1, not the program") << QStringLiteral("1") << 0 << QByteArray("v2 [/x] [a b]\n");
        QTest::newRow("ended") << QStringLiteral("ended") << 0 << QByteArray("v2 [/x] [a b]\n");
        // With the program still running, whether or not its id is given, the result is 3 and
        // nothing is started.
        QTest::newRow("still running") << QStringLiteral("running") << 3 << QByteArray();
        QTest::newRow("none given, program running") << QStringLiteral("") << 3 << QByteArray();
    }

    void processId()
    {
        QFETCH(QString, pid);
        QFETCH(int, code);
        QFETCH(QByteArray, ran);
        addRow(LaterDate, Version("v2"), QString::number(Version("v2").size()));
        const QStringList arguments = handOff(QStringLiteral("NOKOM"));
        QProcess lingering;
        // The program becomes a 30 s sleeper that keeps running. Rewriting it changes its date, so
        // ProgramDate is set again to keep the row newer.
        if (pid == QLatin1String("running") || pid.isEmpty()) {
            ScratchFiles::write(program, "#!/bin/sh\nsleep 30\n");
            QVERIFY(SetFileDate(program, ParseDateTimeText(ProgramDate)));
            lingering.start(program, {});
            QVERIFY(lingering.waitForStarted());
            if (!pid.isEmpty())
                pid = QString::number(lingering.processId());
        } else if (pid == QLatin1String("ended")) {
            // The shell blocks on "read line" until its input is closed, so its id is taken while
            // it runs and it has ended before the companion starts.
            QProcess ended;
            ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read line")});
            QVERIFY(ended.waitForStarted());
            pid = QString::number(ended.processId());
            ended.closeWriteChannel();
            QVERIFY(ended.waitForFinished());
        }
        const QStringList before = Entries(dir);
        const QByteArray programBytes = ScratchFiles::read(program);
        const int result = swapex(arguments, pid.isEmpty() ? QStringList() : QStringList{QStringLiteral("KOR5100_HANDOFF_PID=") + pid});
        // The sleeper must still be running, so the companion did not stop it; it is then killed
        // so it does not outlive the test.
        if (code == 3) {
            QCOMPARE(lingering.state(), QProcess::Running);
            lingering.kill();
            lingering.waitForFinished();
        }
        QCOMPARE(result, code);
        if (code == 3) {
            // With code 3 the folder gains only Swapex.log and the program's bytes are unchanged.
            QStringList expected = QStringList(before) << QStringLiteral("Swapex.log");
            expected.sort();
            QStringList after = Entries(dir);
            after.sort();
            QCOMPARE(after, expected);
            QCOMPARE(ScratchFiles::read(program), programBytes);
        } else {
            QTRY_COMPARE(runs(), ran);
        }
        checkAftermath(code);
    }

    // Arguments and command files that do not agree are refused (2); once the program is known to
    // be one of this folder, it is started again.
    void badInput_data()
    {
        // "<drop>" keeps only the arguments before index, so "2 arguments" leaves two and "5
        // arguments" leaves five. "<add:4>" turns six into ten.
        QTest::addColumn<int>("index");         // the argument replaced (-1: none)
        QTest::addColumn<QString>("value");     // its new value; "<drop>" removes it, "<add:n>" adds n
        QTest::addColumn<QByteArray>("commandFile"); // replaces the command file when not null
        QTest::addColumn<bool>("restarted");
        QTest::newRow("2 arguments") << 2 << QStringLiteral("<drop>") << QByteArray() << false;
        QTest::newRow("5 arguments") << 5 << QStringLiteral("<drop>") << QByteArray() << false;
        QTest::newRow("10 arguments") << -1 << QStringLiteral("<add:4>") << QByteArray() << false;
        // Rows with restarted false break the folder or program name, or the self-upgrade folder,
        // so the companion must not start anything. The rest must start v1 again.
        QTest::newRow("token 1 another folder") << 0 << QStringLiteral("/tmp/") << QByteArray() << false;
        QTest::newRow("token 1 with blanks") << 0 << QStringLiteral("<blanks>") << QByteArray() << false;
        QTest::newRow("N ../x") << 1 << QStringLiteral("../x") << QByteArray() << false;
        QTest::newRow("N /bin/sh") << 1 << QStringLiteral("/bin/sh") << QByteArray() << false;
        QTest::newRow("N Swapex.exe") << 1 << QStringLiteral("Swapex.exe") << QByteArray() << false;
        QTest::newRow("N missing") << 1 << QStringLiteral("Kor5200") << QByteArray() << false;
        QTest::newRow("S /etc/passwd") << 2 << QStringLiteral("/etc/passwd") << QByteArray() << true;
        QTest::newRow("token 4 not ONLYEXE") << 3 << QStringLiteral("ALL") << QByteArray() << true;
        QTest::newRow("token 6 ../../etc/passwd") << 5 << QStringLiteral("../../etc/passwd") << QByteArray() << true;
        QTest::newRow("token 6 Kor5100.000") << 5 << QStringLiteral("Kor5100.000") << QByteArray() << true;
        QTest::newRow("token 6 Kor5100.007 missing") << 5 << QStringLiteral("Kor5100.007") << QByteArray() << true;
        QTest::newRow("mode word X") << 5 << QStringLiteral("X") << QByteArray() << true;
        // The command file is replaced by the bytes given in hex.
        QTest::newRow("command file binary") << -1 << QStringLiteral("") << QByteArray::fromHex("7f454c460000010d0afffe0d0a") << true;
        QTest::newRow("command file 1 MB") << -1 << QStringLiteral("") << QByteArray(1024 * 1024, 'a') << true;
        // "<cr>" writes the right lines separated by CR only. Its empty, non-null commandFile
        // skips every later branch, so that file stays.
        QTest::newRow("command file CR-only lines") << -1 << QStringLiteral("<cr>") << QByteArray("") << true;
        // Token 5 is changed but the command file handOff wrote is kept ("<keep>"), so the file
        // and the arguments disagree.
        QTest::newRow("command file of another hand-off") << 4 << QStringLiteral("*/other/Kor5100* /x *a b*") << QByteArray("<keep>") << true;
        QTest::newRow("command file missing") << -1 << QStringLiteral("") << QByteArray("<none>") << true;
        // mid(6).chopped(1) takes "/tmp" out of "<self:/tmp>".
        QTest::newRow("self-upgrade, D another folder") << -1 << QStringLiteral("<self:/tmp>") << QByteArray() << false;
    }

    void badInput()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        QFETCH(QByteArray, commandFile);
        QFETCH(bool, restarted);
        addRow(LaterDate, Version("v2"), QString::number(Version("v2").size()));
        // Kor5100.000 exists, so "token 6 Kor5100.000" names an existing file and is still
        // refused.
        ScratchFiles::write(dir + QStringLiteral("/Kor5100.000"), Version("v0"));
        QStringList arguments = handOff(QStringLiteral("NOKOM"));
        const QString rightLine = tokens(QStringLiteral("NOKOM")).join(QLatin1Char(' '));
        if (value == QLatin1String("<drop>"))
            arguments = arguments.mid(0, index);
        else if (value == QLatin1String("<add:4>"))
            arguments << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("c") << QStringLiteral("d");
        else if (value == QLatin1String("<blanks>"))
            arguments[0] = dir + QLatin1Char('/');
        else if (value.startsWith(QLatin1String("<self:")))
            arguments = QStringList{value.mid(6).chopped(1), Program, Parameters};
        else if (value == QLatin1String("<cr>"))
            writeCommandFile(QStringLiteral("Swapex.txt"), (dir + QStringLiteral("/\rSwapex.exe\r") + rightLine + QStringLiteral("\r")).toLocal8Bit());
        else if (index >= 0)
            arguments[index] = value;
        if (commandFile == "<none>")
            QVERIFY(QFile::remove(dir + QStringLiteral("/Swapex.txt")));
        else if (!commandFile.isEmpty() && commandFile != "<keep>")
            writeCommandFile(QStringLiteral("Swapex.txt"), commandFile);
        else if (commandFile.isNull() && index >= 0 && value != QLatin1String("<drop>")) {
            // The command file agrees with the changed arguments: the refusal is the arguments' own.
            QStringList line = arguments;
            // Token 5 is quoted again, as handOff writes it in the command file.
            line[4] = QLatin1Char('"') + line.at(4) + QLatin1Char('"');
            writeCommandFile(QStringLiteral("Swapex.txt"), (dir + QStringLiteral("/\r\nSwapex.exe\r\n") + line.join(QLatin1Char(' '))
                                                            + QStringLiteral("\r\n")).toLocal8Bit());
        }
        QCOMPARE(swapex(arguments), 2);
        // Refused runs that do not restart get 300 ms to show that no program started.
        if (restarted)
            QTRY_COMPARE(runs(), QByteArray("v1 [/x] [a b]\n"));
        else
            QTest::qWait(300);
        if (!restarted)
            QCOMPARE(runs(), QByteArray());
        // A refusal never touches the program and never keeps a copy.
        QCOMPARE(ScratchFiles::read(program), Version("v1"));
        QVERIFY(!has(QStringLiteral("Kor5100.001")));
        checkAftermath(2);
    }

    // One companion per folder: a second one is refused while the first waits.
    void secondCompanion()
    {
        // The sleeper's id is given with a wait of 20, so the first companion is still waiting
        // when the second starts.
        ScratchFiles::write(program, "#!/bin/sh\nsleep 30\n");
        QProcess lingering;
        lingering.start(program, {});
        QVERIFY(lingering.waitForStarted());
        const QStringList arguments = handOff(QStringLiteral("NOKOM"));
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOR5100_HANDOFF_PID"), QString::number(lingering.processId()));
        env.insert(QStringLiteral("KOR5100_SWAPEX_WAIT"), QStringLiteral("20"));
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(dir);
        first.start(QStringLiteral(KOR_SWAPEX), arguments);
        // The log's " wait: " line shows that the first companion is waiting in this folder.
        QTRY_VERIFY(log().contains(" wait: "));
        // The second companion in the same folder is refused with 2 while the first keeps running.
        QCOMPARE(swapex(arguments), 2);
        QCOMPARE(first.state(), QProcess::Running);
        lingering.kill();
        lingering.waitForFinished();
        QVERIFY(first.waitForFinished(30000));
        // No row was added, so once the program ends the first companion finds no newer copy and
        // ends with 1, as in newerCopy's no-row case.
        QCOMPARE(first.exitCode(), 1);
    }
};

QTEST_MAIN(TestSwapex)
#include "tst_swapex.moc"
