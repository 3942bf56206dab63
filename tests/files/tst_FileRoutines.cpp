/*
 * Checks the path, backup, size, date and shortcut routines against real files in a fresh
 * temporary folder for each test function. init replaces scratch before every function and every
 * data row, and at() builds paths inside the current folder. Tests that may prompt the user or
 * touch the desktop create a TestSeams, whose prompter and platform record what was shown or made,
 * so the checks read those records. File dates are compared in the local zone that initTestCase
 * sets once, before any test function runs.
 */
#include "DateTimeText.h"
#include "ExpectError.h"
#include "FileDates.h"
#include "FileError.h"
#include "FileRoutines.h"
#include "NumberedCopies.h"
#include "ScratchFiles.h"
#include "TestSeams.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestFileRoutines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void separators_data();
    void separators();
    void localPath_data();
    void localPath();
    void backupRename_data();
    void backupRename();
    void backupRenameAllNamesTaken();
    void missingFile_data();
    void missingFile();
    void lastNumberedCopy_data();
    void lastNumberedCopy();
    void sizeAndDateOfMissingFile();
    void sizesBeyond32Bits();
    void fileDateRoundTrip_data();
    void fileDateRoundTrip();
    void setFileDateRefused_data();
    void setFileDateRefused();
    void fileDateTextOfMissingFile();
    void createShortcut();

private:
    // Recreated by init for each test function and each data row, so files from one row never
    // reach the next; replacing the pointer deletes the previous QTemporaryDir, which removes its
    // folder.
    std::unique_ptr<QTemporaryDir> scratch;
    // Absolute path of name inside the current scratch folder; only valid after init has made
    // scratch.
    QString at(const QString& name) const { return scratch->filePath(name); }
};

namespace {
// A slash and 299 letters, 300 characters in all, so the row shows that paths past 255 characters
// are neither cut nor refused.
const QString Long300 = QLatin1Char('/') + QString(299, QLatin1Char('d'));
}

void TestFileRoutines::initTestCase()
{
    // A zone with summer time, so that local and stored (UTC) file times differ.
    qputenv("TZ", "Europe/Warsaw");
}

void TestFileRoutines::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    // A folder that could not be made would send every later path to a wrong place, so the
    // function stops here.
    QVERIFY(scratch->isValid());
}

void TestFileRoutines::separators_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("without");
    // Each row gives the input, the WithBackslash result and the NoBackslash result: for an empty
    // path only WithBackslash adds a separator, and a blank path comes back unchanged from
    // NoBackslash but as one space and a slash from WithBackslash.
    QTest::newRow("empty") << "" << "/" << "";
    QTest::newRow("blank stays for NoBackslash") << "   " << " /" << "   ";
    QTest::newRow("spaces around") << " /a/b " << "/a/b/" << "/a/b";
    QTest::newRow("already ends in one") << "/a/b/" << "/a/b/" << "/a/b";
    // NoBackslash drops just one trailing slash, so /a// becomes /a/, while WithBackslash leaves
    // it as is because it already ends in one.
    QTest::newRow("only one is dropped") << "/a//" << "/a//" << "/a/";
    QTest::newRow("longer than 255 kept whole") << Long300 << Long300 + QStringLiteral("/") << Long300;
}

void TestFileRoutines::separators()
{
    QFETCH(QString, path);
    QFETCH(QString, with);
    QFETCH(QString, without);
    QCOMPARE(WithBackslash(path), with);
    QCOMPARE(NoBackslash(path), without);
}

void TestFileRoutines::localPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Backslashes become slashes wherever they stand, and paths already in native form pass
    // through unchanged.
    QTest::newRow("written on Windows") << "Prog\\Sub\\" << "Prog/Sub/";
    QTest::newRow("native") << "/opt/kor/" << "/opt/kor/";
    QTest::newRow("mixed") << "/opt\\kor/x" << "/opt/kor/x";
}

void TestFileRoutines::localPath()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LocalPath(text), expected);
}

void TestFileRoutines::backupRename_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    // The backup keeps the stem and takes the lowest free number from .001 as its extension, so
    // with .001 and .003 present the copy goes to .002, not .004; a folder with such a name counts
    // as taken just as a file does.
    QTest::newRow("first") << "prog.exe" << QStringList() << "prog.001";
    QTest::newRow("after .001 and .002") << "prog.exe" << QStringList{QStringLiteral("prog.001"), QStringLiteral("prog.002")} << "prog.003";
    QTest::newRow("first free, not after the last") << "prog.exe" << QStringList{QStringLiteral("prog.001"), QStringLiteral("prog.003")} << "prog.002";
    QTest::newRow("a folder takes the name too") << "prog.exe" << QStringList{QStringLiteral("prog.001/")} << "prog.002";
    // Only the last extension is replaced: data.tar.gz becomes data.tar.001, and a name without a
    // dot just gets .001 added.
    QTest::newRow("only the last extension") << "data.tar.gz" << QStringList() << "data.tar.001";
    QTest::newRow("no extension") << "prog" << QStringList() << "prog.001";
}

void TestFileRoutines::backupRename()
{
    QFETCH(QString, file);
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    // Created before the call so that any message BackupRename shows is recorded; the last check
    // demands none on success.
    TestSeams seams;
    ScratchFiles::write(at(file), "body");
    // Names ending in a slash are made as folders, the rest as files holding other bytes than the
    // source, so the read-back below tells the moved file apart from them.
    for (const QString& name : present) {
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(scratch->path()).mkdir(name));
        else
            ScratchFiles::write(at(name), "older");
    }

    // The file is moved, not copied: the returned name must hold the old body and the original
    // name must be gone.
    QCOMPARE(BackupRename(at(file), true), at(expected));
    QVERIFY(!QFileInfo::exists(at(file)));
    QCOMPARE(ScratchFiles::read(at(expected)), QByteArray("body"));
    QVERIFY(seams.prompter.shown.isEmpty());
}

void TestFileRoutines::backupRenameAllNamesTaken()
{
    TestSeams seams;
    ScratchFiles::write(at(QStringLiteral("prog.exe")), "body");
    // Fills every three-digit name from .001 to .999; the width 3 and fill character turn 7 into
    // 007.
    for (int n = 1; n <= 999; ++n)
        ScratchFiles::write(at(QStringLiteral("prog.%1").arg(n, 3, 10, QLatin1Char('0'))), "older");

    // Callers take the result as the saved copy: no name may come back that the file does not bear.
    QCOMPARE(BackupRename(at(QStringLiteral("prog.exe")), true), QString());
    // After the failed rename the file stays in place and .999 keeps its own bytes.
    QCOMPARE(ScratchFiles::read(at(QStringLiteral("prog.exe"))), QByteArray("body"));
    QCOMPARE(ScratchFiles::read(at(QStringLiteral("prog.999"))), QByteArray("older"));
}

void TestFileRoutines::missingFile_data()
{
    QTest::addColumn<bool>("lastCopy");
    QTest::addColumn<bool>("report");
    QTest::newRow("BackupRename, reported") << false << true;
    QTest::newRow("BackupRename, quiet") << false << false;
    QTest::newRow("LastNumberedCopy, reported") << true << true;
    QTest::newRow("LastNumberedCopy, quiet") << true << false;
}

void TestFileRoutines::missingFile()
{
    QFETCH(bool, lastCopy);
    QFETCH(bool, report);
    TestSeams seams;
    ScratchFiles::write(at(QStringLiteral("prog.001")), "older");
    // Only prog.001 exists; the file named for the call does not.
    const QString missing = at(QStringLiteral("prog.exe"));

    // The lastCopy column picks which routine runs, so both are held to the same missing-file
    // rules.
    const QString result = lastCopy ? LastNumberedCopy(missing, report) : BackupRename(missing, report);

    QCOMPARE(result, QString());
    // With report set, exactly one message is expected, made of the fixed prefix, the full path
    // and a trailing space and exclamation mark; when quiet, none at all.
    const QStringList expected = report ? QStringList{QStringLiteral("Brak pliku ") + missing + QStringLiteral(" !")} : QStringList();
    QCOMPARE(seams.prompter.texts(), expected);
    if (report)
        QCOMPARE(seams.prompter.shown.first().kind, QStringLiteral("ShowMsg"));
    // Neither routine may touch an existing numbered copy when the source is missing.
    QCOMPARE(ScratchFiles::read(at(QStringLiteral("prog.001"))), QByteArray("older"));
}

void TestFileRoutines::lastNumberedCopy_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    // Only the same stem followed by a purely numeric extension above zero counts, and the highest
    // number wins.
    QTest::newRow("highest of numbered, other extensions skipped")
        << QStringList{QStringLiteral("prog.001"), QStringLiteral("prog.007"), QStringLiteral("prog.bak")} << "prog.007";
    // When nothing qualifies the expected name is empty, so the call must return the folder path
    // with its trailing separator alone.
    QTest::newRow("none: the folder alone") << QStringList{QStringLiteral("prog.bak"), QStringLiteral("other.005")} << "";
    QTest::newRow("number 0 skipped") << QStringList{QStringLiteral("prog.000")} << "";
    // Compared as numbers 10 beats 9, although 9 sorts after 10 as text.
    QTest::newRow("by number, not by name") << QStringList{QStringLiteral("prog.9"), QStringLiteral("prog.10"), QStringLiteral("prog.2")} << "prog.10";
    QTest::newRow("other stems ignored") << QStringList{QStringLiteral("prog.002"), QStringLiteral("prog2.009"), QStringLiteral("xprog.008")} << "prog.002";
    QTest::newRow("digits and letters skipped") << QStringList{QStringLiteral("prog.003"), QStringLiteral("prog.1a")} << "prog.003";
}

void TestFileRoutines::lastNumberedCopy()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    TestSeams seams;
    ScratchFiles::write(at(QStringLiteral("prog.exe")), "body");
    for (const QString& name : present)
        ScratchFiles::write(at(name), "older");

    QCOMPARE(LastNumberedCopy(at(QStringLiteral("prog.exe")), true), WithBackslash(scratch->path()) + expected);
    QVERIFY(seams.prompter.shown.isEmpty());
}

void TestFileRoutines::sizeAndDateOfMissingFile()
{
    qint64 size = -1;
    QDateTime date;
    // For a file that does not exist GetFileSizeDate still reports success, giving size 0 and
    // midnight on 1 January 1900, while both size routines give -1; size starts at -1 to show it
    // gets written.
    QVERIFY(GetFileSizeDate(at(QStringLiteral("missing.exe")), size, date));
    QCOMPARE(size, 0);
    QCOMPARE(date, QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    QCOMPARE(FileSizeOpen(at(QStringLiteral("missing.exe"))), -1);
    QCOMPARE(FileSize64(at(QStringLiteral("missing.exe"))), -1);
}

void TestFileRoutines::sizesBeyond32Bits()
{
    // 5 shifted left by 30 is 5368709120 bytes, above the 4294967295 that an unsigned 32-bit count
    // can hold, so a size kept in 32 bits would come back wrong.
    const qint64 big = Q_INT64_C(5) << 30;
    QFile f(at(QStringLiteral("big.bin")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Resize grows the file without writing its bytes; where the file system refuses, the test is
    // skipped rather than failed.
    if (!f.resize(big))
        QSKIP("the scratch file system cannot hold a sparse 5 GiB file");
    f.close();

    qint64 size = 0;
    QDateTime date;
    QVERIFY(GetFileSizeDate(at(QStringLiteral("big.bin")), size, date));
    QCOMPARE(size, big);
    QCOMPARE(FileSizeOpen(at(QStringLiteral("big.bin"))), big);
    QCOMPARE(FileSize64(at(QStringLiteral("big.bin"))), big);
}

void TestFileRoutines::fileDateRoundTrip_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text");
    // Each row sets a date and expects this text back from both readers: year-month-day with
    // seconds, or the date alone at exact midnight; milliseconds are not kept.
    QTest::newRow("odd second kept") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << "2024-03-05 14:07:09";
    QTest::newRow("milliseconds dropped") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 999)) << "2024-03-05 14:07:09";
    QTest::newRow("midnight shows the date alone") << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "2024-03-05";
    QTest::newRow("one second after midnight") << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)) << "2024-03-05 00:00:01";
    // Years 1980 and 2107 are the ends the setter accepts; setFileDateRefused covers the moments
    // just outside them.
    QTest::newRow("first allowed year") << QDateTime(QDate(1980, 1, 2), QTime(12, 0)) << "1980-01-02 12:00:00";
    QTest::newRow("last allowed year") << QDateTime(QDate(2107, 12, 30), QTime(23, 59, 59)) << "2107-12-30 23:59:59";
    QTest::newRow("summer time") << QDateTime(QDate(2024, 7, 5), QTime(14, 7, 9)) << "2024-07-05 14:07:09";
    // 02:30:05 happens twice in the local zone that night, and the time read back must still show
    // the same text.
    QTest::newRow("hour repeated at the end of summer time")
        << QDateTime(QDate(2024, 10, 27), QTime(2, 30, 5)) << "2024-10-27 02:30:05";
    // 13:07:09 UTC is 14:07:09 local in early March, one hour ahead, so the setter stores the
    // moment a UTC time names and the readers show it as local time.
    QTest::newRow("given in UTC, read as local") << QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9), Qt::UTC)
                                                 << "2024-03-05 14:07:09";
}

void TestFileRoutines::fileDateRoundTrip()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    const QString file = at(QStringLiteral("prog.exe"));
    ScratchFiles::write(file, "content");

    // The date is written on an existing 7-byte file; FileDateText and GetFileSizeDate through
    // DateTimeText must agree, and the content must stay unchanged.
    QVERIFY(SetFileDate(file, date));

    QCOMPARE(FileDateText(file), text);
    qint64 size = 0;
    QDateTime read;
    QVERIFY(GetFileSizeDate(file, size, read));
    QCOMPARE(size, 7);
    QCOMPARE(DateTimeText(read), text);
    QCOMPARE(ScratchFiles::read(file), QByteArray("content"));
}

void TestFileRoutines::setFileDateRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("date");
    // Each row must be refused: a date one second before 1980 or the first moment of 2108, an
    // invalid date, a file that does not exist, or a folder.
    QTest::newRow("before 1980") << "prog.exe" << QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59));
    QTest::newRow("after 2107") << "prog.exe" << QDateTime(QDate(2108, 1, 1), QTime(0, 0));
    QTest::newRow("invalid") << "prog.exe" << QDateTime();
    QTest::newRow("missing file") << "missing.exe" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    QTest::newRow("folder") << "folder" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

void TestFileRoutines::setFileDateRefused()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, date);
    ScratchFiles::write(at(QStringLiteral("prog.exe")), "content");
    QVERIFY(QDir(scratch->path()).mkdir(QStringLiteral("folder")));
    // A known date set first, so the check after the refused call shows that prog.exe kept it.
    const QDateTime before = QDateTime(QDate(2020, 6, 1), QTime(10, 0));
    QVERIFY(SetFileDate(at(QStringLiteral("prog.exe")), before));

    QVERIFY(!SetFileDate(at(name), date));

    QCOMPARE(FileDateText(at(QStringLiteral("prog.exe"))), DateTimeText(before));
    // A refused call on a missing name must not create the file.
    QVERIFY(!QFileInfo::exists(at(QStringLiteral("missing.exe"))));
}

void TestFileRoutines::fileDateTextOfMissingFile()
{
    const QString missing = at(QStringLiteral("missing.exe"));
    // Thrown runs the lambda and yields the FileError it threw, or a value that tests false when
    // nothing was thrown; the error must carry the path and a non-empty cause.
    const auto e = Thrown<FileError>([&] { FileDateText(missing); });
    QVERIFY2(e, "no error for a missing file");
    QCOMPARE(e->path(), missing);
    QVERIFY(!e->cause().isEmpty());
}

void TestFileRoutines::createShortcut()
{
    TestSeams seams;
    // The space in the file name is kept in the launcher's Name line, which drops the .desktop
    // suffix.
    const QString link = at(QStringLiteral("Kor Prog.desktop"));

    // Target, arguments and working folder must reach both the recorded platform call and the file
    // written at link.
    CreateShortcut(link, QStringLiteral("/opt/kor/prog"), QStringLiteral("-a 1"), QStringLiteral("/opt/kor"));

    QCOMPARE(seams.platform.links.size(), 1);
    QCOMPARE(seams.platform.links.first().target, QStringLiteral("/opt/kor/prog"));
    QCOMPARE(seams.platform.links.first().arguments, QStringLiteral("-a 1"));
    QCOMPARE(seams.platform.links.first().workDir, QStringLiteral("/opt/kor"));
    // The launcher itself, read back.
    const QStringList lines = QString::fromUtf8(ScratchFiles::read(link)).split(u'\n');
    // Exec joins target and arguments with one space.
    QVERIFY2(lines.contains(QStringLiteral("Exec=/opt/kor/prog -a 1")), qPrintable(lines.join(u'|')));
    QVERIFY(lines.contains(QStringLiteral("Path=/opt/kor")));
    QVERIFY(lines.contains(QStringLiteral("Name=Kor Prog")));
    // The launcher must also be marked executable.
    QVERIFY(QFileInfo(link).isExecutable());
}

QTEST_GUILESS_MAIN(TestFileRoutines)
#include "tst_FileRoutines.moc"
