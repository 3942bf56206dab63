// The hand-off to the external updater against a real catalogue: a stand-in updater script that
// records its arguments and folder, the command file's bytes, the refusals, and the monitor's
// modes that update the program or one of its files without the window.

#include "CatalogueTest.h"
#include "DatedFiles.h"
#include "DhExch.h"
#include "FileRoutines.h"
#include "TextRoutines.h"
#include "Unv_DM.h"
#include "Unv_UpgV.h"
#include "UpdaterHandOff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Runs during static initialisation, before QTEST_MAIN's main, so every local date these tests
// write or read is converted in the Europe/Warsaw zone rather than the machine's own zone; the
// bool exists only to force the call.
const bool ZoneOffUtc = qputenv("TZ", "Europe/Warsaw");

// Writes its folder and then each argument on a line of its own, in one step.
const QByteArray StandIn = "#!/bin/sh\n"
                           "log=\"$(dirname \"$0\")/Swapex.log\"\n"
                           "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$log.tmp\" && mv \"$log.tmp\" \"$log\"\n";

}

// Drives the monitor's hand-off paths against the catalogue opened in initTestCase. init gives
// each test a fresh program option and a fresh program folder, and resets the platform seams so
// that starts are only recorded unless a test sets startForReal.
class TestHandOff : public QObject, CatalogueTest {
    Q_OBJECT

    std::unique_ptr<TUnvFUpgV> monitor;
    // Replaced in every init; replacing it deletes the previous test's folder, because
    // QTemporaryDir removes itself on destruction by default.
    std::unique_ptr<QTemporaryDir> scratch;
    // The stms_id that addFile writes. A new one from freshProgramOption per test keeps rows
    // inserted by earlier tests from matching the current program.
    int option = 0;

    // Inserts one catalogue row whose siz is the body's byte count and whose body travels as
    // Latin-1 text.
    void addFile(const QString& naz, const QString& data, const QByteArray& body)
    {
        // QString::arg fills the lowest remaining marker each time, so the chain puts option in
        // %1, the quoted name and date in %2 and %3, the size in %4 and the quoted body in %5.
        sql(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz,body) VALUES (%1,'<prg>',%2,%3,%4,%5)")
                .arg(option)
                .arg(Quoted(naz), Quoted(data))
                .arg(body.size())
                .arg(Quoted(QString::fromLatin1(body))));
    }

    // A program folder (its name given) holding the program, its parameter file and the updater.
    void makeProgramFolder(const QString& name)
    {
        // Ends with a slash; every other path in the folder is built by appending a bare file name
        // to it.
        ProgDir = scratch->path() + QLatin1Char('/') + name + QLatin1Char('/');
        QVERIFY(QDir().mkpath(ProgDir));
        // The program's name carries no extension; the catalogue rows in programMode and
        // programFileRefused use the same name.
        ProgFileName = QStringLiteral("Kor5100");
        ProgExe = ProgDir + ProgFileName;
        // The program's modification time, 2024-03-05 14:07:09, is the local date that
        // programMode's catalogue dates are measured against.
        ScratchFiles::writeDated(ProgExe, "program", QStringLiteral("2024-03-05 14:07:09"));
        ScratchFiles::write(ProgDir + QStringLiteral("Kor5100.src"), "KRV;INS;K51\r\n");
        // The script is stored under the updater's file name, so the hand-off runs it as if it
        // were the updater.
        ScratchFiles::write(ProgDir + QStringLiteral("Swapex.exe"), StandIn);
        // Owner-only permissions including execute let the platform run the script;
        // updaterProblems drops ExeOwner to make the start fail.
        QFile::setPermissions(ProgDir + QStringLiteral("Swapex.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the stand-in wrote: its folder, then its arguments.
    QStringList standInLog() const
    {
        const QString log = ProgDir + QStringLiteral("Swapex.log");
        // An absent log yields an empty list, which updaterProblems expects whenever the script
        // never ran.
        if (!QFileInfo::exists(log))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline. The first line is the
        // folder printed by pwd, and the arguments follow it.
        return QString::fromLocal8Bit(ScratchFiles::read(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // On failure, start() leaves its reason in error, which becomes the failure message.
        QVERIFY2(start(QStringLiteral("tst_handoff"), error), qPrintable(error));
        monitor = std::make_unique<TUnvFUpgV>();
        // The global points at the single monitor that every test triggers; cleanupTestCase clears
        // it before the monitor is destroyed, so it never refers to a freed object.
        UnvFUpgV = monitor.get();
    }

    void cleanupTestCase()
    {
        // Cleared before reset so the global stops pointing at the monitor before the monitor is
        // deleted.
        UnvFUpgV = nullptr;
        monitor.reset();
        stop();
    }

    void init()
    {
        option = freshProgramOption();
        scratch = std::make_unique<QTemporaryDir>();
        // The folder is named prog; programFileByItsPath relies on that name in its
        // "../prog/Kor5100" path.
        makeProgramFolder(QStringLiteral("prog"));
        seams->prompter.clear();
        seams->platform.started.clear();
        // With false, a start is only appended to platform.started and nothing is launched;
        // updaterGetsSixArguments and updaterProblems switch it on.
        seams->platform.startForReal = false;
        seams->platform.startSucceeds = true;
        // By default the program was started with no arguments beyond its own path.
        seams->platform.commandLine = {ProgExe};
        // A successful hand-off sets this flag, so it must start false for each test's check to
        // mean anything.
        ExitForUpdate = false;
    }

    void commandLineToken_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("token");
        // The quote characters become '*' and the blank inside the quoted path becomes '#'. The
        // blank before /x stays, and the whole token is wrapped in quotes.
        QTest::newRow("quoted path with a blank") << QStringLiteral("\"C:\\Prog Dir\\Kor5100\" /x")
                                                  << QStringLiteral("\"*C:\\Prog#Dir\\Kor5100* /x\"");
        // The program's name is absent from the line, so every blank becomes '#' and Kor5100 is
        // appended at the end.
        QTest::newRow("started under another name") << QStringLiteral("/usr/bin/inny -a b")
                                                    << QStringLiteral("\"/usr/bin/inny#-a#bKor5100\"");
        // Everything from the second occurrence of the name onward is cut, together with the blank
        // before it, leaving "/p/Kor5100 a".
        QTest::newRow("name twice: the rest dropped") << QStringLiteral("/p/Kor5100 a Kor5100 b")
                                                      << QStringLiteral("\"/p/Kor5100 a\"");
        // Each of CR and LF turns into one blank, so "\r\n" yields two blanks between a and b.
        QTest::newRow("line breaks become blanks") << QStringLiteral("/p/Kor5100 a\r\nb")
                                                   << QStringLiteral("\"/p/Kor5100 a  b\"");
        // Non-ASCII letters pass through unchanged; only the blank inside the path becomes '#'.
        QTest::newRow("Polish letters") << QStringLiteral("/p/Zażółć gęślą/Kor5100 ł")
                                        << QStringLiteral("\"/p/Zażółć#gęślą/Kor5100 ł\"");
    }

    void commandLineToken()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, token);
        QCOMPARE(CommandLineToken(commandLine, QStringLiteral("Kor5100")), token);
    }

    // The stand-in updater gets the six tokens as six arguments in the program folder, whatever
    // the folder's name and the command line hold; the command file holds the same line.
    void updaterGetsSixArguments_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("commandLine");
        QTest::newRow("plain") << QStringLiteral("prog") << QStringList{QStringLiteral("-x")};
        QTest::newRow("blanks in the folder") << QStringLiteral("Prog Dir 2") << QStringList{QStringLiteral("a b")};
        // The folder name and the arguments hold command substitution, backticks, '&', '|', '*',
        // quotes, ';' and a newline. The checks at the end require that none of them were run by a
        // shell.
        QTest::newRow("shell characters") << QStringLiteral("p$(touch pwned);`touch pwned2`&|*")
                                          << QStringList{QStringLiteral("$(touch pwned3)"), QStringLiteral("\"q\" ; x\ny")};
    }

    void updaterGetsSixArguments()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, commandLine);
        // Rebuilds the folder under this row's name, which replaces ProgDir, ProgExe and the
        // script for this row only.
        makeProgramFolder(folder);
        seams->platform.commandLine = QStringList{ProgExe} + commandLine;
        // The script really runs here, so the log it writes shows the argument list exactly as the
        // system delivered it.
        seams->platform.startForReal = true;
        monitor->AktualizujProgramexe1->trigger();
        QVERIFY(ExitForUpdate);
        // Builds the expected tokens with the same helpers the hand-off uses; the sixth token is
        // NOKOM.
        const QStringList tokens = ParameterTokens(ProgDir, ProgFileName, QStringLiteral("Kor5100.src"), CommandLineText(),
                                                   QStringLiteral("NOKOM"));
        QStringList expected = tokens;
        // The fifth token is the quoted command-line token. The script receives it as one argument
        // without its outer quotes, so the first and last characters are cut; for example,
        // "\"/p/Kor5100 -x\"" becomes /p/Kor5100 -x.
        expected[4] = expected.at(4).mid(1, expected.at(4).size() - 2);
        // The script runs asynchronously. Because it writes to a temporary file and then renames
        // it, a non-empty log is already complete.
        QTRY_VERIFY(!standInLog().isEmpty());
        // The first line is the script's pwd, which shows the updater was started in the program
        // folder. The other lines show that each of the six tokens arrived as one argument.
        QCOMPARE(standInLog(), QStringList{NoBackslash(ProgDir)} + expected);
        // The first token is the folder with its blanks turned into '#' and a trailing slash; for
        // example, "Prog Dir 2" becomes Prog#Dir#2/.
        QCOMPARE(tokens.value(0), ReplaceChar(NoBackslash(ProgDir), QLatin1Char(' '), QLatin1Char('#')) + QLatin1Char('/'));
        QStringEncoder encode(QStringEncoder::System);
        // The command file holds the folder, CRLF, the updater's name, CRLF, the six tokens joined
        // by blanks, and a final CRLF, encoded in the system's 8-bit encoding.
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("Swapex.txt")),
                 QByteArray(encode(ProgDir + QStringLiteral("\r\nSwapex.exe\r\n") + tokens.join(QLatin1Char(' ')) + QStringLiteral("\r\n"))));
        QCOMPARE(seams->prompter.texts(), QStringList());
        const QStringList everything = QDir(scratch->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The folder's own name contains the word followed by other characters, so the search
        // looks for the word followed by the list's separator.
        QVERIFY2(!everything.join(QLatin1Char(',')).contains(QStringLiteral("pwned,")), qPrintable(everything.join(QLatin1Char(','))));
        // A bare relative name also checks the working directory of the test process.
        QVERIFY(!QFileInfo::exists(ProgDir + QStringLiteral("pwned")) && !QFileInfo::exists(QStringLiteral("pwned")));
    }

    void updaterProblems_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("message");
        QTest::newRow("updater missing") << QStringLiteral("missing") << QStringLiteral("Brak Pliku %1Swapex.exe ! ");
        // Only a prefix is compared: after "(" comes the system's reason, which differs between
        // platforms.
        QTest::newRow("updater not executable") << QStringLiteral("not executable") << QStringLiteral("Problem z Wykonaniem UPGRADE !\r\n(");
        QTest::newRow("command file not written") << QStringLiteral("command file") << QStringLiteral("Nie można zapisać pliku %1Swapex.txt !");
    }

    void updaterProblems()
    {
        QFETCH(QString, problem);
        QFETCH(QString, message);
        const QString updater = ProgDir + QStringLiteral("Swapex.exe");
        // Each problem is staged before the trigger; exactly one applies per row.
        if (problem == QLatin1String("missing"))
            QVERIFY(QFile::remove(updater));
        if (problem == QLatin1String("not executable"))
            QVERIFY(QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner));
        if (problem == QLatin1String("command file")) // a folder in its place: it cannot be replaced
            QVERIFY(QDir().mkpath(ProgDir + QStringLiteral("Swapex.txt/inside")));
        // With a real start, the missing execute permission fails in the system rather than in the
        // recorded start.
        seams->platform.startForReal = true;
        monitor->AktualizujProgramexe1->trigger();
        QVERIFY(!ExitForUpdate);
        const QStringList texts = seams->prompter.texts();
        // A single message per problem: the refusal does not also ask or report anything else.
        QCOMPARE(texts.size(), 1);
        // QString(message) copies the row's value first, because replace changes the string in
        // place; %1 becomes the program folder.
        QVERIFY2(texts.first().startsWith(QString(message).replace(QStringLiteral("%1"), ProgDir)), qPrintable(texts.first()));
        if (problem == QLatin1String("not executable")) // the system's reason on a line of its own
            QVERIFY2(texts.first().section(QStringLiteral("\r\n"), 2).size() > 3, qPrintable(texts.first()));
        else
            QVERIFY(seams->platform.started.isEmpty());
        // An empty log confirms the script never ran in any of the three cases.
        QVERIFY(standInLog().isEmpty());
    }

    void programMode_data()
    {
        QTest::addColumn<QString>("catalogueDate");
        QTest::addColumn<bool>("autom");
        QTest::addColumn<bool>("handedOff");
        QTest::addColumn<QStringList>("texts");
        const QString current = QStringLiteral("Używana wersja Programu jest wersją aktualną !");
        // The program's date is 14:07:09, so 14:08:00 counts as newer. Outside automatic mode the
        // user is asked once, and agreeing hands off.
        QTest::newRow("newer") << QStringLiteral("2024-03-05 14:08:00") << false << true << QStringList{MainFileQuestion};
        // Automatic mode asks nothing and hands off straight away.
        QTest::newRow("newer, automatic") << QStringLiteral("2024-03-05 14:08:00") << true << true << QStringList();
        // 14:07:59 is 50 seconds later but in the same minute, and it counts as current: after the
        // question comes the "current version" message and no hand-off.
        QTest::newRow("newer by seconds only") << QStringLiteral("2024-03-05 14:07:59") << false << false
                                               << QStringList{MainFileQuestion, current};
        // A current program in automatic mode produces no message at all.
        QTest::newRow("current, automatic: silent") << QStringLiteral("2024-03-05 14:07:09") << true << false << QStringList();
        // An empty date adds no row, and a program missing from the catalogue is reported like a
        // current one.
        QTest::newRow("not in the catalogue") << QString() << false << false << QStringList{MainFileQuestion, current};
    }

    void programMode()
    {
        QFETCH(QString, catalogueDate);
        QFETCH(bool, autom);
        QFETCH(bool, handedOff);
        QFETCH(QStringList, texts);
        if (!catalogueDate.isEmpty())
            addFile(QStringLiteral("Kor5100"), catalogueDate, "new");
        // A yes is queued only when the question will be asked; in automatic mode no answer is
        // consumed.
        if (!autom)
            seams->prompter.answers << true;
        monitor->Run_Modul(bzSQ, nullptr, upgProgram, QString(), autom);
        QCOMPARE(seams->prompter.texts(), texts);
        QCOMPARE(ExitForUpdate, handedOff);
        // startForReal is false, so the start is recorded but the script is not launched.
        QCOMPARE(seams->platform.started.size(), handedOff ? 1 : 0);
        if (handedOff) {
            QCOMPARE(seams->platform.started.first().program, ProgDir + QStringLiteral("Swapex.exe"));
            QCOMPARE(seams->platform.started.first().arguments.value(5), QStringLiteral("NOKOM"));
            QCOMPARE(seams->platform.started.first().workDir, ProgDir);
            // The updater's environment carries the running program's process id under
            // KOR5100_HANDOFF_PID.
            QCOMPARE(seams->platform.started.first().environment,
                     QStringList{QStringLiteral("KOR5100_HANDOFF_PID=%1").arg(QCoreApplication::applicationPid())});
        }
        // The catalogue connection must be closed again once the mode finishes, whatever the
        // outcome.
        QVERIFY(!dm->ZConFa.isOpen());
    }

    void unreachableCatalogueIsNoCurrentProgram()
    {
        const QByteArray settings = qgetenv("KOR5100_CATALOGUE");
        // Points the catalogue settings at a local port the test expects no catalogue on, so the
        // connection attempt fails.
        qputenv("KOR5100_CATALOGUE", "host=127.0.0.1 port=1");
        // DbKind and the settings are restored before any comparison, so a failing QCOMPARE, which
        // returns early, cannot leave them changed for later tests.
        DbKind = bzSQ;
        seams->prompter.answers << true;
        monitor->Run_Modul(bzSQ, nullptr, upgProgram, QString(), false);
        DbKind = bzPG;
        qputenv("KOR5100_CATALOGUE", settings);
        // After the question comes the access message and nothing else; a catalogue that cannot be
        // reached is never treated as holding a current program.
        QCOMPARE(seams->prompter.texts(), (QStringList{MainFileQuestion, QStringLiteral("Brak dostępu do ... ")}));
        QVERIFY(!ExitForUpdate);
    }

    void programFileRefused_data()
    {
        // The mode is stored as an int and turned back into TOpcMon in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("path");
        QTest::newRow("any file: the program itself") << int(upgAnyPlik) << QStringLiteral("Kor5100");
        // The path resolves through "." and ".." to the program itself, and it is refused just the
        // same.
        QTest::newRow("any file: through . and ..") << int(upgAnyPlik) << QStringLiteral("./x/../Kor5100");
        QTest::newRow("own file: the program, newer") << int(upgPrgPlik) << QStringLiteral("Kor5100");
    }

    void programFileRefused()
    {
        QFETCH(int, mode);
        QFETCH(QString, path);
        // A newer catalogue row ensures the refusal comes from the program file rule and not from
        // the file being current.
        addFile(QStringLiteral("Kor5100"), QStringLiteral("2024-03-06 00:00:00"), "new");
        monitor->Run_Modul(bzSQ, nullptr, TOpcMon(mode), ProgDir + path, true);
        QCOMPARE(seams->prompter.texts(), QStringList{MainFileRefusal});
        // The program's bytes are unchanged, and no ".001" copy is made, so a refusal leaves
        // nothing behind.
        QCOMPARE(ScratchFiles::read(ProgExe), QByteArray("program"));
        QVERIFY(!QFileInfo::exists(ProgDir + QStringLiteral("Kor5100.001")));
    }

    void programFileByItsPath()
    {
        // A symbolic link to the program counts as the program, so the check follows links to the
        // real file.
        QVERIFY(QFile::link(ProgExe, ProgDir + QStringLiteral("link")));
        QVERIFY(IsProgramFile(ProgDir + QStringLiteral("link")));
        QVERIFY(IsProgramFile(ProgDir + QStringLiteral("../prog/Kor5100")));
        // A name that differs only in case does not count.
        QVERIFY(!IsProgramFile(ProgDir + QStringLiteral("kor5100")));
        QVERIFY(!IsProgramFile(ProgDir + QStringLiteral("Kor5100.src")));
    }

    // A sibling program's file: its parameter file by how its name begins, in the file's folder;
    // fetched whenever the catalogue holds it, the old one kept.
    void siblingFileFetched()
    {
        // The catalogue date, 2020, is older than the local 2024, yet the file is still fetched.
        addFile(QStringLiteral("fenwick.dat"), QStringLiteral("2020-01-01 00:00:00"), "catalogue");
        const QString other = scratch->path() + QStringLiteral("/other/");
        QVERIFY(QDir().mkpath(other));
        ScratchFiles::write(other + QStringLiteral("Kor5100.src"), "KRV;INS;K51\r\n");
        ScratchFiles::writeDated(other + QStringLiteral("fenwick.dat"), "local", QStringLiteral("2024-01-01 00:00:00"));
        monitor->Run_Modul(bzSQ, nullptr, upgAnyPlik, other + QStringLiteral("fenwick.dat"), false);
        QCOMPARE(ScratchFiles::read(other + QStringLiteral("fenwick.dat")), QByteArray("catalogue"));
        // The old file survives under its base name with the extension ".001".
        QCOMPARE(ScratchFiles::read(other + QStringLiteral("fenwick.001")), QByteArray("local"));
        // An executable's parameter file is looked up next to it, under its base name with ".src".
        QCOMPARE(SiblingParameterFile(other + QStringLiteral("Quill.exe")), other + QStringLiteral("Quill.src"));
        // For any other file the program's own parameter file is used.
        QCOMPARE(SiblingParameterFile(other + QStringLiteral("a.dll")), ProgDir + QStringLiteral("Kor5100.src"));
    }

    void previousVersion_data()
    {
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QString>("token6");
        // Of the copies, ".010" is the highest numbered one and is chosen, while ".x1" has no
        // number and is ignored.
        QTest::newRow("with copies") << QStringList{QStringLiteral("Kor5100.003"), QStringLiteral("Kor5100.010"), QStringLiteral("Kor5100.x1")}
                                     << QStringLiteral("Kor5100.010");
        QTest::newRow("without copies") << QStringList() << QString();
    }

    void previousVersion()
    {
        QFETCH(QStringList, copies);
        QFETCH(QString, token6);
        for (const QString& c : copies)
            ScratchFiles::write(ProgDir + c, "old");
        // The old-version updater is the same logging script under its own name.
        ScratchFiles::write(ProgDir + QStringLiteral("SwapexOldV.exe"), StandIn);
        monitor->Run_Modul(bzSQ, nullptr, upgOldVExe, QString(), true);
        QCOMPARE(seams->prompter.texts(), QStringList());
        // Only an existing numbered copy leads to a hand-off; without one, the mode ends silently.
        QCOMPARE(ExitForUpdate, !token6.isEmpty());
        QCOMPARE(seams->platform.started.size(), token6.isEmpty() ? 0 : 1);
        // The command file, SwapexOV.txt, is written only when a hand-off happens.
        QCOMPARE(QFileInfo::exists(ProgDir + QStringLiteral("SwapexOV.txt")), !token6.isEmpty());
        if (token6.isEmpty())
            return;
        QCOMPARE(seams->platform.started.first().program, ProgDir + QStringLiteral("SwapexOldV.exe"));
        QCOMPARE(seams->platform.started.first().arguments.value(5), token6);
        // The command file starts with the folder, CRLF, the old-version updater's name and CRLF,
        // in the local 8-bit encoding.
        QVERIFY(ScratchFiles::read(ProgDir + QStringLiteral("SwapexOV.txt")).startsWith((ProgDir + QStringLiteral("\r\nSwapexOldV.exe\r\n")).toLocal8Bit()));
    }
};

// The include below supplies the meta-object code, because the QObject class is declared in this
// .cpp file.
QTEST_MAIN(TestHandOff)
#include "tst_handoff.moc"
