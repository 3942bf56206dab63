// The self-upgrade against a real catalogue, in a temporary program folder that is the working
// directory: the release check and its messages, the parameter files it reads or writes, the hand-
// off to a stand-in updater (fetched when missing), and the two transfers of the program file.

#include "CatalogueTest.h"
#include "DatedFiles.h"
#include "DhExch.h"
#include "FileDates.h"
#include "FtpFixture.h"
#include "StagedFile.h"
#include "TextRoutines.h"
#include "Unv_AUpg.h"
#include "Unv_DM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The assignment runs during static initialisation, before main, so the zone is already set when
// any file date is written or read. Europe/Warsaw is off UTC, so the local dates compared as text
// below go through a real conversion. The bool exists only so that the call is made.
const bool ZoneOffUtc = qputenv("TZ", "Europe/Warsaw");
// makeProgramFolder gives the running program this date, and release dates are measured against
// it. For example, a versd of 2024-05-01 08:00:01 is one second later and brings the question,
// while an equal versd brings Current.
const QString ProgramDate = QStringLiteral("2024-05-01 08:00:00");
// The one message expected when nothing newer is offered. It is also the expected outcome for a
// versd that is not a date and for a parameter file that names no option.
const QString Current = QStringLiteral("Aktualnie używany program jest najnowszą wersją systemu !");
// Writes the process id it was told, its argument count and its arguments, in one step.
const QByteArray StandIn = "#!/bin/sh\n"
                           "log=\"$(dirname \"$0\")/Swapex.log\"\n"
                           "printf '%s %s %s|%s|%s' \"$KOR5100_HANDOFF_PID\" $# \"$1\" \"$2\" \"$3\" > \"$log.tmp\" && mv \"$log.tmp\" \"$log\"\n";

}

// CatalogueTest is a private base, the default for a class. Each test starts from truncated
// catalogue tables holding one option row, whose id is kept in option, and from a new program
// folder that is the working directory.
class TestSelfUpgrade : public QObject, CatalogueTest {
    Q_OBJECT

    std::unique_ptr<TUnvFAUpg> upgrade;
    // Replaced in every init, so the previous temporary folder goes with the old object while the
    // program folder for the new test is made inside the new one.
    std::unique_ptr<QTemporaryDir> scratch;
    // The working directory before any test moved it. cleanupTestCase goes back to it before
    // shutting down.
    QString startDir;
    // The id of the option row inserted in init. addFile ties file rows to it, and release changes
    // its akt and versd.
    int option = 0;

    // Inserts a file row of the option and returns its id. siz defaults to the body's length, but
    // a caller may pass another value so that the stored size and the body disagree: fetchRefused
    // stores body "12345" with siz 10. Every row gets crtdat and crtinf, so a test can check
    // whether they survive a send.
    int addFile(const QString& naz, const QString& data, const QByteArray& body, int siz = -1)
    {
        // Each arg call fills the lowest placeholders still open: first %1 with option, then %2
        // and %3 with the quoted name and date, then %4 with the size, then %5 with the hex body.
        // The server decodes the hex, so any bytes reach body without escaping.
        return pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz,body,crtdat,crtinf) "
                                         "VALUES (%1,'<prg>',%2,%3,%4,decode('%5','hex'),'2023-05-06 07:08:09','pilne') RETURNING id")
                              .arg(option)
                              .arg(Quoted(naz), Quoted(data))
                              .arg(siz < 0 ? body.size() : siz)
                              .arg(QString::fromLatin1(body.toHex())))
            .toInt();
    }

    // Sets the option's release flag and its release date. akt false blocks the upgrade even for a
    // later date, and versd is the text compared with ProgramDate.
    void release(bool akt, const QString& versd)
    {
        // versd goes through Quoted, so non-date text such as "abc" or twenty digits is stored as
        // a literal for the release check to reject.
        sql(QStringLiteral("UPDATE env.\"STMS0000\" SET akt=%1, versd=%2 WHERE id=%3")
                .arg(akt ? QStringLiteral("true") : QStringLiteral("false"), Quoted(versd))
                .arg(option));
    }

    // The program folder (its name given) as the working directory, with the program dated
    // ProgramDate and its parameter file; a fresh self-upgrade reads the program's date.
    void makeProgramFolder(const QString& name, const QString& program = QStringLiteral("Kor5100"))
    {
        // ProgDir ends with a slash, which lets expected messages and paths append file names
        // directly, as in "%1Ksieg.src".
        ProgDir = scratch->path() + QLatin1Char('/') + name + QLatin1Char('/');
        // A QVERIFY inside this void helper returns only from the helper, so on failure the
        // calling test records it and goes on.
        QVERIFY(QDir().mkpath(ProgDir));
        ProgFileName = program;
        ProgExe = ProgDir + program;
        // "running program" is 15 bytes. sendReplacesTheRowsOfItsName expects that size, and the
        // fetch tests expect these bytes in the numbered copy.
        ScratchFiles::writeDated(ProgExe, "running program", ProgramDate);
        // The line KRV;INS;K51 matches firsmb, syssmb and opcsmb of the option row from init,
        // which is how the option is found. For Kor5100 the tests expect the name Kor5100.src.
        ScratchFiles::write(ProgDir + ParameterFileName(program), "KRV;INS;K51\r\n");
        ScratchFiles::write(ProgDir + QStringLiteral("Swapex.exe"), StandIn);
        // Owner read, write and execute, so that the shell script under the .exe name can really
        // be run when startForReal is set.
        QFile::setPermissions(ProgDir + QStringLiteral("Swapex.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The tests rely on the program folder being the working directory. parameterFiles moves
        // it elsewhere to see which folder is read.
        QVERIFY(QDir::setCurrent(ProgDir));
        // Made last, after the folder, the dated program and its parameter file exist. A new
        // object on every call also drops anything left from an earlier run.
        upgrade = std::make_unique<TUnvFAUpg>();
    }

    // Staged files beside the program, hidden ones included, named with the staging prefix. An
    // empty list means a transfer left nothing half-written behind.
    QStringList leftovers() const
    {
        return QDir(ProgDir).entryList({StagedFile::LeftoverPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The error text from start is shown if the catalogue cannot be started.
        QVERIFY2(start(QStringLiteral("tst_selfupgrade"), error), qPrintable(error));
        // Saved before any test changes the working directory.
        startDir = QDir::currentPath();
    }

    void cleanupTestCase()
    {
        // Leaves the last temporary program folder before the self-upgrade object and the
        // catalogue are torn down.
        QDir::setCurrent(startDir);
        upgrade.reset();
        stop();
    }

    void init()
    {
        // refusedSendChangesNothing creates this trigger and never drops it. Without this line it
        // would refuse every insert in the tests that follow.
        sql(QStringLiteral("DROP TRIGGER IF EXISTS refuse ON env.\"PLKS0000\""));
        // RESTART IDENTITY starts the ids again, so each test sees only the rows it made.
        sql(QStringLiteral("TRUNCATE env.\"STMS0000\", env.\"PLKS0000\" RESTART IDENTITY"));
        // akt is true and versd empty, so no release is offered until a test calls release. The
        // symbols match the default parameter file line.
        option = pg->scalar(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb,akt,versd) "
                                           "VALUES ('Korvet','KRV','Instalator','INS','Kor5100','K51',true,'') RETURNING id"))
                     .toInt();
        scratch = std::make_unique<QTemporaryDir>();
        // The prompter and platform seams start empty: no queued answers, texts, started processes
        // or tones.
        seams->prompter.clear();
        seams->platform.started.clear();
        seams->platform.tones.clear();
        seams->platform.startSucceeds = true;
        // Starts are only recorded unless a test sets this, as releaseCheck does to run the script
        // for real.
        seams->platform.startForReal = false;
        // A default folder for the tests that do not build their own.
        makeProgramFolder(QStringLiteral("prog"));
    }

    // After every test, whichever path it took, the self-upgrade must have closed ZConU.
    void cleanup() { QVERIFY(!upgrade->ZConU.isOpen()); }

    // ---- the release check

    void releaseCheck_data()
    {
        QTest::addColumn<bool>("akt");
        QTest::addColumn<QString>("versd");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        // Shows the catalogue date in full with CR LF breaks. Only rows that reach this question
        // take an answer and start the updater.
        const QString question = QStringLiteral("Istnieje nowa wersja programu \r\n z dnia 2024-05-01 08:00:01\r\n Wykonać aktualizację programu ?");
        QTest::newRow("released a second later, Yes") << true << QStringLiteral("2024-05-01 08:00:01") << QStringLiteral("prog") << true << question;
        // The folder name holds two inner blanks and a trailing one, to check that they reach the
        // updater's first argument unchanged.
        QTest::newRow("blanks in the folder kept, Yes") << true << QStringLiteral("2024-05-01 08:00:01") << QStringLiteral("Prog  Dir ")
                                                        << true << question;
        QTest::newRow("released, No") << true << QStringLiteral("2024-05-01 08:00:01") << QStringLiteral("prog") << false << question;
        // A date a month later is still refused, with the blocked message, because akt is false.
        QTest::newRow("newer, not released") << false << QStringLiteral("2024-06-01 00:00:00") << QStringLiteral("prog") << false
                                             << QStringLiteral("Zablokowano chwilowo możliwość aktualizacji !");
        QTest::newRow("equal") << true << ProgramDate << QStringLiteral("prog") << false << Current;
        // A bare day counts as before the program's 08:00 on that day, so the program is current.
        QTest::newRow("the day alone, before the hour") << true << QStringLiteral("2024-05-01") << QStringLiteral("prog") << false << Current;
        QTest::newRow("versd no date: words") << true << QStringLiteral("abc") << QStringLiteral("prog") << false << Current;
        // Twenty digits are not a date, just as words are not; both end in Current.
        QTest::newRow("versd no date: digits") << true << QStringLiteral("99999999999999999999") << QStringLiteral("prog") << false
                                               << Current;
    }

    void releaseCheck()
    {
        QFETCH(bool, akt);
        QFETCH(QString, versd);
        QFETCH(QString, folder);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        makeProgramFolder(folder);
        release(akt, versd);
        // The question is the only message that takes an answer, so an answer is queued only when
        // the expected message is the question.
        const bool asked = message.startsWith(QStringLiteral("Istnieje"));
        if (asked)
            seams->prompter.answers << answer;
        // Lets the start really run the script in Swapex.exe, so that its log can be checked
        // below.
        seams->platform.startForReal = true;
        upgrade->Run_Modul();
        QCOMPARE(seams->prompter.texts(), QStringList{message});
        // A tone sounds exactly when the question was asked.
        QCOMPARE(seams->platform.tones.isEmpty(), !asked); // the question's signal
        // The hand-off happens only on Yes to the question. Then Akcept is true and one start is
        // recorded.
        const bool started = asked && answer;
        QCOMPARE(upgrade->Akcept, started);
        QCOMPARE(seams->platform.started.size(), started ? 1 : 0);
        if (!started)
            return;
        const auto& call = seams->platform.started.first();
        QCOMPARE(call.program, ProgDir + QStringLiteral("Swapex.exe"));
        // The three arguments: the program folder, the program name, and its parameter file name.
        QCOMPARE(call.arguments, (QStringList{ProgDir, QStringLiteral("Kor5100"), QStringLiteral("Kor5100.src")}));
        QCOMPARE(call.workDir, ProgDir);
        // The environment carries this process's id for the updater, which the script writes out
        // first.
        QCOMPARE(call.environment, QStringList{QStringLiteral("KOR5100_HANDOFF_PID=%1").arg(QCoreApplication::applicationPid())});
        QVERIFY(!QFileInfo::exists(ProgDir + QStringLiteral("Swapex.txt")));
        // The updater itself: our process id, three arguments, the folder's blanks kept.
        const QString log = ProgDir + QStringLiteral("Swapex.log");
        // The script runs as its own process, so its log is polled for. It writes to .tmp and
        // renames, so once the log exists it is complete.
        QTRY_VERIFY(QFileInfo::exists(log));
        // The printf writes the pid, then $# (3), then the three arguments, each quoted in the
        // script. For the "Prog  Dir " row the blanks stay inside the second field.
        QCOMPARE(QString::fromLocal8Bit(ScratchFiles::read(log)),
                 QStringLiteral("%1 3 %2|Kor5100|Kor5100.src").arg(QCoreApplication::applicationPid()).arg(ProgDir));
    }

    void parameterFiles_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("inProgDir");
        QTest::addColumn<QString>("inWorkDir");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("kor5100Src");
        QTest::newRow("Ksieg.src only in the program folder") << QStringLiteral("Ksieg") << QStringLiteral("Ksieg.src") << QString()
                                                              << QStringLiteral("Brak pliku Ksieg.src !") << QByteArray();
        QTest::newRow("Ksieg.src only in the working directory") << QStringLiteral("Ksieg") << QString() << QStringLiteral("Ksieg.src")
                                                                 << QStringLiteral("Brak pliku %1Ksieg.src !") << QByteArray();
        QTest::newRow("Kor5100 without its parameter file") << QStringLiteral("Kor5100") << QString() << QString() << Current
                                                            << QByteArray("SFD;KR5;STD\r\n");
        QTest::newRow("Kor5100.src of another option kept") << QStringLiteral("Kor5100") << QStringLiteral("Kor5100.src") << QString()
                                                            << Current << QByteArray("ABC;DEF;GHI\r\n");
    }

    void parameterFiles()
    {
        QFETCH(QString, program);
        QFETCH(QString, inProgDir);
        QFETCH(QString, inWorkDir);
        QFETCH(QString, message);
        QFETCH(QByteArray, kor5100Src);
        makeProgramFolder(QStringLiteral("prog"), program);
        // A release far in the future, so any option that was found would be offered, which none
        // of the rows expects.
        release(true, QStringLiteral("2030-01-01 00:00:00"));
        // Removes the parameter file made by makeProgramFolder, so each row controls where one
        // exists.
        QVERIFY(QFile::remove(ProgDir + ParameterFileName(program)));
        if (!inProgDir.isEmpty())
            ScratchFiles::write(ProgDir + inProgDir, kor5100Src.isEmpty() ? QByteArray("KRV;INS;K51\r\n") : kor5100Src);
        const QString elsewhere = scratch->path() + QStringLiteral("/work/");
        QVERIFY(QDir().mkpath(elsewhere));
        // The working directory is moved away from the program folder to tell apart the two places
        // a parameter file can be looked for.
        QVERIFY(QDir::setCurrent(elsewhere));
        if (!inWorkDir.isEmpty())
            ScratchFiles::write(elsewhere + inWorkDir, "KRV;INS;K51\r\n");
        upgrade->Run_Modul();
        // QString(message) copies before replace, since the fetched message is const.
        QCOMPARE(seams->prompter.texts(), QStringList{QString(message).replace(QStringLiteral("%1"), ProgDir)});
        QVERIFY(!upgrade->Akcept);
        if (!kor5100Src.isEmpty())
            QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("Kor5100.src")), kor5100Src);
        // No parameter file may be written into the working directory.
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("Kor5100.src")));
    }

    void badParameterFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one field") << QByteArray("KRV");
        QTest::newRow("a 10 MB line") << QByteArray(10 * 1024 * 1024, 'K');
        // The length 14 is given so the embedded NUL and the bytes after it are kept; the const
        // char* constructor alone would stop at the NUL.
        QTest::newRow("binary") << QByteArray("KRV\0;INS;K51\xff\xfe", 14);
    }

    // No option by such a file: the program is current, with no error of a statement.
    void badParameterFile()
    {
        QFETCH(QByteArray, contents);
        // A future release date, so the Current message shows that no option was read from the
        // file.
        release(true, QStringLiteral("2030-01-01 00:00:00"));
        ScratchFiles::write(ProgDir + QStringLiteral("Kor5100.src"), contents);
        upgrade->Run_Modul();
        QCOMPARE(seams->prompter.texts(), QStringList{Current});
    }

    void catalogueOutOfReach_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("closed port") << false;
        // A server that accepts but never replies. The connect_timeout of 1 in the test bounds the
        // wait.
        QTest::newRow("server that never answers") << true;
    }

    // Told once; no statement's error, no "current".
    void catalogueOutOfReach()
    {
        QFETCH(bool, silent);
        // Kept alive for the whole run so that its port stays open but silent.
        SilentServer server;
        const int port = silent ? server.port() : ClosedPort();
        const QByteArray settings = qgetenv("KOR5100_CATALOGUE");
        // Points the self-upgrade's catalogue connection at the chosen local port.
        qputenv("KOR5100_CATALOGUE", QStringLiteral("host=127.0.0.1 port=%1 connect_timeout=1").arg(port).toUtf8());
        upgrade->Run_Modul();
        // The setting is restored before any check, so a failed comparison cannot leave later
        // tests pointed at the dead port.
        qputenv("KOR5100_CATALOGUE", settings);
        // A single message, neither a statement error nor Current.
        QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Brak dostępu do bazy FTP-a !")});
        QVERIFY(!upgrade->Akcept);
    }

    // ---- the updater missing

    void missingUpdater_data()
    {
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<bool>("inCatalogue");
        QTest::newRow("No") << false << true;
        QTest::newRow("Yes, in the option") << true << true;
        QTest::newRow("Yes, not in the option") << true << false;
    }

    void missingUpdater()
    {
        QFETCH(bool, fetch);
        QFETCH(bool, inCatalogue);
        const QString updater = ProgDir + QStringLiteral("Swapex.exe");
        // Bytes that do not say they are a program: the updater is made executable by its name.
        const QByteArray body = "updater without a program header";
        // Removes the updater made by makeProgramFolder, so the release question is followed by
        // the question whether to fetch it.
        QVERIFY(QFile::remove(updater));
        release(true, QStringLiteral("2030-01-01 00:00:00"));
        if (inCatalogue)
            addFile(QStringLiteral("Swapex.exe"), QStringLiteral("2020-01-01 00:00:00"), body);
        // The first answer is Yes to the release question, the second is this row's answer to the
        // fetch question.
        seams->prompter.answers << true << fetch;
        if (fetch && inCatalogue)
            seams->prompter.answers << true; // the date question
        upgrade->Run_Modul();
        const QStringList texts = seams->prompter.texts();
        // value(1) gives an empty string when there is no second message, so a missing question
        // fails the comparison instead of reading past the list.
        QCOMPARE(texts.value(1), QStringLiteral("Brak Pliku %1 ! Pobrać ?").arg(updater));
        const bool started = fetch && inCatalogue;
        QCOMPARE(upgrade->Akcept, started);
        QCOMPARE(seams->platform.started.size(), started ? 1 : 0);
        if (started) {
            QCOMPARE(ScratchFiles::read(updater), body);
            // The fetched updater must be executable even though its bytes carry no program
            // header.
            QVERIFY(QFileInfo(updater).permissions() & QFile::ExeOwner);
            QCOMPARE(seams->prompter.progressDone, 1);
        } else if (fetch) {
            // A fetch with no row of that name ends in a second report that names the missing
            // updater.
            QCOMPARE(texts.last(), QStringLiteral("Brak Pliku %1 !").arg(updater));
            QCOMPARE(seams->prompter.progress.last().first, QStringLiteral("Brak pliku na FTP... "));
        } else {
            // Declining the fetch ends after the two questions, with nothing started.
            QCOMPARE(texts.size(), 2);
        }
    }

    // ---- the program file fetched over itself and sent

    void fetchOverTheProgram_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("warning");
        QTest::newRow("newer") << QStringLiteral("2024-06-01 10:00:00") << QString();
        QTest::newRow("equal") << ProgramDate
                               << QStringLiteral("UWAGA ! Data Programu jest IDENTYCZNA\r\n(2024-05-01 08:00:00) jak pliku pobieranego.\r\n");
        QTest::newRow("older") << QStringLiteral("2024-04-01 10:00:00")
                               << QStringLiteral("UWAGA ! Pobierasz STARSZĄ wersję programu,\r\naktualna to : (2024-05-01 08:00:00)\r\n");
    }

    void fetchOverTheProgram()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, warning);
        // "new program" is 11 bytes, which the progress step below shows right-aligned in a field
        // of 11 characters.
        addFile(QStringLiteral("Kor5100"), catalogue, "new program");
        // Marks the program executable, so the check below shows that the fetched file keeps the
        // mode.
        QVERIFY(QFile::setPermissions(ProgExe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        seams->prompter.answers << true;
        upgrade->Pobierz_ExeZKor5100();
        const QString question = warning + QStringLiteral("Data pliku Programu do pobrania :") + catalogue + QStringLiteral("\r\n Kontynuować..?");
        const QString done = QStringLiteral("Wykonano Pobranie %1 z KRV-INS-K51 !").arg(ProgExe);
        QCOMPARE(seams->prompter.texts(), (QStringList{question, done}));
        QCOMPARE(seams->prompter.progress.at(1).first, QStringLiteral("Pobranie pliku (         11 Bjt)... "));
        QCOMPARE(seams->prompter.progress.last().first, QStringLiteral("Koniec pobrania... "));
        QCOMPARE(seams->prompter.progressDone, 1);
        QCOMPARE(ScratchFiles::read(ProgExe), QByteArray("new program"));
        // The fetched file takes the catalogue row's date, not the time of writing.
        QCOMPARE(FileDateText(ProgExe), catalogue);
        QCOMPARE(QFileInfo(ProgExe).permissions() & QFile::ExeOwner, QFile::ExeOwner);
        // The program that was replaced is kept under the first free number.
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("Kor5100.001")), QByteArray("running program"));
        // Once more: the first copy stays, the replaced one takes the next number.
        seams->prompter.answers << true;
        upgrade->Pobierz_ExeZKor5100();
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("Kor5100.001")), QByteArray("running program"));
        // The second fetch finds .001 taken, so the program it replaced, the first fetch's "new
        // program", becomes .002.
        QCOMPARE(ScratchFiles::read(ProgDir + QStringLiteral("Kor5100.002")), QByteArray("new program"));
        QVERIFY(leftovers().isEmpty());
        // Fetching alone never hands off to the updater.
        QVERIFY(!upgrade->Akcept);
    }

    void fetchRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("siz");
        QTest::addColumn<bool>("numbersTaken");
        QTest::addColumn<QString>("message");
        // -2 is this test's mark for "no catalogue row at all": addFile is skipped, and no answer
        // is queued.
        QTest::newRow("no row") << QByteArray() << -2 << false << QString();
        QTest::newRow("empty body") << QByteArray() << 0 << false << QStringLiteral("Problem przy pobraniu pliku (wielkość jest 0) !");
        // The stored size 10 disagrees with the 5-byte body, so the fetch is refused after the
        // question.
        QTest::newRow("short body") << QByteArray("12345") << 10 << false
                                    << QStringLiteral("Problem przy pobraniu pliku (wielkość 5 zamiast 10) !");
        // All of .001 to .999 are taken, so the program cannot be kept under a number and the
        // fetch is refused.
        QTest::newRow("no numbered name free") << QByteArray("new") << 3 << true << QStringLiteral(".001 do .999");
    }

    // The program file stays byte for byte, with nothing staged left beside it.
    void fetchRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, siz);
        QFETCH(bool, numbersTaken);
        QFETCH(QString, message);
        if (siz != -2)
            addFile(QStringLiteral("Kor5100"), QStringLiteral("2024-06-01 10:00:00"), body, siz);
        if (numbersTaken)
            for (int n = 1; n <= 999; ++n)
                ScratchFiles::write(ProgDir + QStringLiteral("Kor5100.") + ZeroPad(n, 3), {});
        if (siz != -2)
            seams->prompter.answers << true;
        upgrade->Pobierz_ExeZKor5100();
        const QStringList texts = seams->prompter.texts();
        if (message.isEmpty()) {
            // With no row there is no question and no message; the last progress step reports the
            // missing file.
            QCOMPARE(texts, QStringList());
            QCOMPARE(seams->prompter.progress.last().first, QStringLiteral("Brak pliku na FTP... "));
        } else {
            // The date question, then the refusal, whose text must contain this row's message.
            QCOMPARE(texts.size(), 2);
            QVERIFY2(texts.last().contains(message), qPrintable(texts.last()));
        }
        QCOMPARE(seams->prompter.progressDone, 1);
        QCOMPARE(ScratchFiles::read(ProgExe), QByteArray("running program"));
        // The refused fetch must leave the program's date as well as its bytes.
        QCOMPARE(FileDateText(ProgExe), ProgramDate);
        QVERIFY(leftovers().isEmpty());
        if (!numbersTaken)
            QVERIFY(!QFileInfo::exists(ProgDir + QStringLiteral("Kor5100.001")));
    }

    void sendReplacesTheRowsOfItsName()
    {
        // Both rows carry crtdat and crtinf from addFile.
        addFile(QStringLiteral("Kor5100"), QStringLiteral("2020-01-01 00:00:00"), "old 1");
        addFile(QStringLiteral("Kor5100"), QStringLiteral("2020-01-02 00:00:00"), "old 2");
        upgrade->Wyslij_ExeToKor5100();
        QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Wykonano przerzut %1 do KRV-INS-K51 !").arg(ProgExe)});
        // One row of the name, no critical mark carried over.
        QCOMPARE(pg->scalar(QStringLiteral("select string_agg(concat_ws('|',encode(body,'escape'),siz,data,coalesce(crtinf,'-')),',')"
                                           " from env.\"PLKS0000\" where naz='Kor5100'")),
                 QStringLiteral("running program|15|") + ProgramDate + QStringLiteral("|-"));
        // The option's release date becomes the sent program's date.
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=%1").arg(option)), ProgramDate);
        QCOMPARE(seams->prompter.progress.last().first, QStringLiteral("Koniec przerzutu... "));
        QCOMPARE(seams->prompter.progressDone, 1);
    }

    void refusedSendChangesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("the catalogue refuses the new row") << QStringLiteral("trigger") << QStringLiteral("Exception message = ");
        QTest::newRow("no option") << QStringLiteral("option") << QStringLiteral("Brak w Kor5100 opcji KRV-INS-XXX");
    }

    void refusedSendChangesNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        addFile(QStringLiteral("Kor5100"), QStringLiteral("2020-01-01 00:00:00"), "old");
        if (failure == QLatin1String("trigger"))
            sql(QStringLiteral("CREATE OR REPLACE FUNCTION env.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN RAISE EXCEPTION 'refused by the test'; END$$; "
                               "CREATE TRIGGER refuse BEFORE INSERT ON env.\"PLKS0000\" FOR EACH ROW EXECUTE FUNCTION env.refuse()"));
        else
            ScratchFiles::write(ProgDir + QStringLiteral("Kor5100.src"), "KRV;INS;XXX\r\n");
        // A snapshot of ids, names, dates and body digests. A refused send must leave it
        // unchanged, including the old row it would replace.
        const QString before = pg->scalar(QStringLiteral("select string_agg(id||naz||data||md5(body),',') from env.\"PLKS0000\""));
        upgrade->Wyslij_ExeToKor5100();
        QVERIFY2(seams->prompter.texts().join(QLatin1Char('|')).contains(message), qPrintable(seams->prompter.texts().join(QLatin1Char('|'))));
        // The refusal may come with other messages, but the last one must not be the success
        // report.
        QVERIFY(!seams->prompter.texts().last().startsWith(QStringLiteral("Wykonano")));
        QCOMPARE(pg->scalar(QStringLiteral("select string_agg(id||naz||data||md5(body),',') from env.\"PLKS0000\"")), before);
    }

    void checkOfAParameterFile()
    {
        // A parameter file that does not exist is reported with its full path.
        upgrade->Sprawdz_Kor5100(ProgDir, ProgDir + QStringLiteral("Brak.src"));
        QCOMPARE(seams->prompter.texts(), QStringList{QStringLiteral("Brak pliku %1Brak.src !").arg(ProgDir)});
        seams->prompter.clear();
        // A catalogue row dated 2020, older than the program, so the check with an existing
        // parameter file finds nothing to offer.
        addFile(QStringLiteral("Kor5100"), QStringLiteral("2020-01-01 00:00:00"), "old");
        upgrade->Sprawdz_Kor5100(ProgDir, ProgDir + QStringLiteral("Kor5100.src"));
        // No message, and the program file is untouched.
        QCOMPARE(seams->prompter.texts(), QStringList());
        QCOMPARE(ScratchFiles::read(ProgExe), QByteArray("running program"));
    }
};

QTEST_MAIN(TestSelfUpgrade)
#include "tst_selfupgrade.moc"
