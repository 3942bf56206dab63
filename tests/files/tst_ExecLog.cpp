/*
 * Tests the execution log on real folders inside a scratch folder that init makes the current
 * directory, with a "temp" subfolder standing in for the temporary folder. InitDhExch fills the
 * program path globals and picks the temporary folder from TEMP, then TMPDIR, then the system's.
 * WriteExecLog appends a dated start line to WykonPrg.log in a _WykLog folder. That folder sits
 * inside the first folder of the program path whose name holds "QTM" in any case. Over 300000
 * bytes the log is rotated into one dated archive plus a copy in the temporary folder. Most tests
 * call placeProgram instead of InitDhExch, so the TempDir set by init stays in force.
 */
#include "DhExch.h"
#include "ExecLog.h"
#include "FileRoutines.h"
#include "ScratchFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The program folders here lie in a scratch folder made the current directory; the log rule is
// tested with their absolute paths, as the program has them.
class TestExecLog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void initialisation_data();
    void initialisation();
    void logRule_data();
    void logRule();
    void rotation_data();
    void rotation();
    void secondRotationSameDay();
    void rotationWithoutTemp();
    void unwritableLogSkipped_data();
    void unwritableLogSkipped();

private:
    // Made anew by each init and deleted in cleanup, after the current directory has been moved
    // out of it.
    std::unique_ptr<QTemporaryDir> scratch;
    QString savedCwd;
    // The environment as it was before the test; initialisation and rotationWithoutTemp change
    // both variables, and cleanup puts them back.
    QByteArray savedTemp, savedTmpDir;

    // Sets ProgDir and ProgExe directly, leaving TempDir and every other global from init
    // untouched.
    void placeProgram(const QString& progDir);
    // Rotation archives only: the current WykonPrg.log does not match the pattern.
    QStringList archives(const QString& logDir) const;
};

namespace {

// Relative to the scratch folder, which is the current directory during each test.
const QString LogDir = QStringLiteral("Kor_qtm/_WykLog/");
const QString LogFile = LogDir + QStringLiteral("WykonPrg.log");

// Lines of the log as written: each ended by CR LF.
QStringList logLines(const QString& path)
{
    // An empty file gives one empty item, which is dropped, so it yields an empty list.
    QStringList lines = QString::fromLocal8Bit(ScratchFiles::read(path)).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The start-up line: the stamp in the regional date format, then the program file.
void verifyStartLine(const QString& line)
{
    // The stamp follows the system locale; main sets LC_ALL so this format contains slashes.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    QVERIFY2(line.startsWith(today + QLatin1Char(' ')), qPrintable(line));
    QVERIFY2(line.endsWith(QLatin1String(" - ") + ProgExe), qPrintable(line));
}

}

void TestExecLog::init()
{
    // Saved before anything else, so cleanup restores the real values even when a test fails
    // part-way.
    savedTemp = qgetenv("TEMP");
    savedTmpDir = qgetenv("TMPDIR");
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    savedCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(scratch->path()));
    QVERIFY(QDir().mkdir(u"temp"_s));
    // A relative folder, so the copies that rotation makes land in scratch/temp, where the
    // rotation tests read them back.
    TempDir = WithBackslash(QStringLiteral("temp"));
}

void TestExecLog::cleanup()
{
    // Leaves the scratch folder before it is deleted on the next line.
    QDir::setCurrent(savedCwd);
    scratch.reset();
    qputenv("TEMP", savedTemp);
    qputenv("TMPDIR", savedTmpDir);
}

void TestExecLog::placeProgram(const QString& progDir)
{
    ProgDir = progDir;
    ProgExe = progDir + QStringLiteral("Prog.exe");
}

QStringList TestExecLog::archives(const QString& logDir) const
{
    return QDir(logDir).entryList({QStringLiteral("WykonPrg_*.log")}, QDir::Files);
}

// TEMP wins over TMPDIR. A TEMP of only blanks counts as unset. With both empty, the system
// temporary folder is used. Each result carries a trailing separator.
void TestExecLog::initialisation_data()
{
    QTest::addColumn<QByteArray>("temp");
    QTest::addColumn<QByteArray>("tmpDir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("TEMP") << QByteArray("/var/kortemp") << QByteArray("/var/other") << "/var/kortemp/";
    QTest::newRow("blank TEMP, TMPDIR") << QByteArray("  ") << QByteArray("/var/other") << "/var/other/";
    QTest::newRow("neither: the system folder") << QByteArray() << QByteArray() << WithBackslash(QDir::tempPath());
}

void TestExecLog::initialisation()
{
    QFETCH(QByteArray, temp);
    QFETCH(QByteArray, tmpDir);
    QFETCH(QString, expected);
    qputenv("TEMP", temp);
    qputenv("TMPDIR", tmpDir);

    // The program path need not exist; only its text is split into folder, file name and stem.
    InitDhExch(QStringLiteral("/nonexistent/kor/Prog.exe"));

    QCOMPARE(ProgDir, QStringLiteral("/nonexistent/kor/"));
    QCOMPARE(ProgExe, QStringLiteral("/nonexistent/kor/Prog.exe"));
    QCOMPARE(ProgFileName, QStringLiteral("Prog.exe"));
    QCOMPARE(ProgStem, QStringLiteral("Prog"));
    QCOMPARE(TempDir, expected);
    // Checked separately so that a fallback to an empty value can never end at the root folder.
    QVERIFY(TempDir != QStringLiteral("/"));
    QVERIFY(!ExitForUpdate);
    QVERIFY(BraceRewrite);
}

void TestExecLog::logRule_data()
{
    // progDir is relative to the scratch folder. logFile is where the log must appear, or empty
    // when no folder holds the tag.
    QTest::addColumn<QString>("progDir");
    QTest::addColumn<QString>("logFile");
    QTest::newRow("tag inside a longer name, lower case") << "Kor_qtm/Prog/" << LogFile;
    QTest::newRow("tag deeper, in a home folder") << "home/u/QTM/Prog/" << "home/u/QTM/_WykLog/WykonPrg.log";
    QTest::newRow("mixed case, the program's own folder") << "abc/xQtMx/" << "abc/xQtMx/_WykLog/WykonPrg.log";
    // Only the first tagged folder counts: the log goes in QTM1, not in QTM2.
    QTest::newRow("the first of two tags") << "a/QTM1/b/QTM2/" << "a/QTM1/_WykLog/WykonPrg.log";
    QTest::newRow("no tag: nothing") << "abc/Prog/" << "";
}

void TestExecLog::logRule()
{
    QFETCH(QString, progDir);
    QFETCH(QString, logFile);
    QVERIFY(QDir().mkpath(progDir));
    // The log rule sees the absolute path, as the program has it.
    const QString absolute = WithBackslash(QDir::currentPath()) + progDir;
    // A tag in the scratch folder's own path would be found above progDir and move the log, so the
    // rows could not hold.
    if (QDir::currentPath().toUpper().contains(QLatin1String("QTM")))
        QSKIP("the scratch folder's own name holds the tag");
    placeProgram(absolute);
    QCOMPARE(ExecLogFolder(absolute).isEmpty(), logFile.isEmpty());

    WriteExecLog();

    // Walks the whole scratch tree; mid(2) strips the leading "./" so the paths compare with the
    // row's relative ones.
    QDirIterator it(QStringLiteral("."), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList logs;
    while (it.hasNext()) {
        const QString path = it.next().mid(2);
        if (path.contains(QLatin1String("_WykLog")))
            logs << path;
    }
    if (logFile.isEmpty()) {
        QCOMPARE(logs, QStringList());
        return;
    }
    // Exactly the _WykLog folder and the log file are created, with nothing else of that name
    // anywhere.
    QCOMPARE(logs, (QStringList{QFileInfo(logFile).path(), logFile}));
    const QStringList lines = logLines(logFile);
    QCOMPARE(lines.size(), 1);
    verifyStartLine(lines.first());

    // A second start appends a line rather than replacing the file.
    WriteExecLog();
    QCOMPARE(logLines(logFile).size(), 2);
}

void TestExecLog::rotation_data()
{
    // The boundary: a log of exactly 300000 bytes is appended to, and one byte more triggers
    // rotation.
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("rotated");
    QTest::newRow("300000 appended") << 300000 << false;
    QTest::newRow("300001 rotated") << 300001 << true;
}

void TestExecLog::rotation()
{
    QFETCH(int, size);
    QFETCH(bool, rotated);
    placeProgram(QStringLiteral("Kor_qtm/Prog/"));
    QVERIFY(QDir().mkpath(LogDir));
    const QByteArray old(size, 'x');
    ScratchFiles::write(LogFile, old);

    WriteExecLog();

    const QByteArray log = ScratchFiles::read(LogFile);
    const QStringList archived = archives(LogDir);
    if (!rotated) {
        QVERIFY(log.startsWith(old));
        QCOMPARE(logLines(LogFile).size(), 1);
        QCOMPARE(archived, QStringList());
        // Without rotation, nothing is copied to the temporary folder either.
        QVERIFY(!QFileInfo::exists(u"temp/WykonPrg.log"_s));
        return;
    }
    const QStringList lines = logLines(LogFile);
    QCOMPARE(lines.size(), 1);
    verifyStartLine(lines.first());
    QCOMPARE(archived.size(), 1);
    // The archive and the temporary copy both hold the old bytes unchanged, and the fresh log
    // holds only the new start line.
    QCOMPARE(ScratchFiles::read(LogDir + archived.first()), old);
    QCOMPARE(ScratchFiles::read(u"temp/WykonPrg.log"_s), old);
}

// A second rotation on the same day keeps the day's archive as it was, with the first content. It
// replaces the temporary copy with the second content.
void TestExecLog::secondRotationSameDay()
{
    placeProgram(QStringLiteral("Kor_qtm/Prog/"));
    QVERIFY(QDir().mkpath(LogDir));
    const QByteArray first(300001, 'a');
    const QByteArray second(300001, 'b');
    ScratchFiles::write(LogFile, first);
    WriteExecLog();
    ScratchFiles::write(LogFile, second);

    WriteExecLog();

    const QStringList archived = archives(LogDir);
    QCOMPARE(archived.size(), 1);
    QCOMPARE(ScratchFiles::read(LogDir + archived.first()), first);
    QCOMPARE(ScratchFiles::read(u"temp/WykonPrg.log"_s), second);
    QCOMPARE(logLines(LogFile).size(), 1);
}

void TestExecLog::rotationWithoutTemp()
{
    QVERIFY(QDir().mkdir(u"system-temp"_s));
    qunsetenv("TEMP");
    // TMPDIR points into the scratch folder, so the fallback copy can be read back. InitDhExch
    // must run after this to pick it up.
    qputenv("TMPDIR", QDir::current().absoluteFilePath(u"system-temp"_s).toLocal8Bit());
    // Compared against the state before, so an existing /WykonPrg.log on the machine does not fail
    // the test.
    const bool rootCopyBefore = QFileInfo::exists(u"/WykonPrg.log"_s);
    InitDhExch(QStringLiteral("/nonexistent/kor/Prog.exe"));
    // Overrides only ProgDir and ProgExe, keeping the TempDir that InitDhExch just took from
    // TMPDIR.
    placeProgram(QStringLiteral("Kor_qtm/Prog/"));
    QVERIFY(QDir().mkpath(LogDir));
    const QByteArray old(300001, 'x');
    ScratchFiles::write(LogFile, old);

    WriteExecLog();

    QCOMPARE(ScratchFiles::read(u"system-temp/WykonPrg.log"_s), old);
    QCOMPARE(QFileInfo::exists(u"/WykonPrg.log"_s), rootCopyBefore);
}

void TestExecLog::unwritableLogSkipped_data()
{
    // A trailing slash marks a folder to create; otherwise a file holding "keep" is written at
    // that path.
    QTest::addColumn<QString>("inTheWay");
    QTest::newRow("a file where the folder goes") << "Kor_qtm/_WykLog";
    QTest::newRow("a folder where the log goes") << "Kor_qtm/_WykLog/WykonPrg.log/";
}

void TestExecLog::unwritableLogSkipped()
{
    QFETCH(QString, inTheWay);
    placeProgram(QStringLiteral("Kor_qtm/Prog/"));
    QVERIFY(QDir().mkpath(QStringLiteral("Kor_qtm/Prog")));
    if (inTheWay.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(inTheWay));
    else
        ScratchFiles::write(inTheWay, "keep");

    // The blocked log must be skipped: the obstacle stays as it was and no archive is made.
    WriteExecLog();

    QVERIFY(QFileInfo::exists(inTheWay));
    if (!inTheWay.endsWith(QLatin1Char('/')))
        QCOMPARE(ScratchFiles::read(inTheWay), QByteArray("keep"));
    QVERIFY(archives(QStringLiteral("Kor_qtm/_WykLog")).isEmpty());
}

int main(int argc, char** argv)
{
    // A regional date format with slashes, as on many systems: the log and its archive must cope.
    qputenv("LC_ALL", "en_US.UTF-8");
    // Made after LC_ALL is set, so the system locale the tests compare against is the one chosen
    // above.
    QCoreApplication app(argc, argv);
    TestExecLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ExecLog.moc"
