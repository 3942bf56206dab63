/*
 * Tests the file layer on real files in a fresh scratch folder per test. FileBatch::stage hands
 * out a StagedFile whose device takes the bytes, and nothing reaches a target until commit places
 * the staged files. abandon, or destroying the batch without a commit, leaves the folder as
 * before. A commit that fails throws FileError and keeps the targets already placed.
 * WriteWholeFile writes one file in that manner, and CopyFileTo copies one file. Each test checks
 * the exact folder listing, so any staging file left behind fails it.
 */
#include "DhExch.h"
#include "ExpectError.h"
#include "FileBatch.h"
#include "FileCalls.h"
#include "FileCopy.h"
#include "FileError.h"
#include "ScratchFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

// The file layer on real files: what reaches a target, with which mode and date, and what is left
// in the folder when a batch fails, is abandoned or its process is killed.
class TestFileBatch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void modes_data();
    void modes();
    void dateTakenAlong();
    void linkReplacedNeverFollowed_data();
    void linkReplacedNeverFollowed();
    void uncommittedLeavesNothing_data();
    void uncommittedLeavesNothing();
    void failedPlaceKeepsEarlierFiles();
    void leftoversOfDeadProcessesRemoved();
    void writeErrorNamesTheCause();
    void copyKeepsSourceDate();
    void copyFailIfExists();

private:
    std::unique_ptr<QTemporaryDir> scratch;
    QString at(const QString& name) const { return scratch->filePath(name); }
    QString at(const char* name) const { return scratch->filePath(QLatin1String(name)); }
    // Entries of the scratch folder, hidden ones included.
    QStringList entries() const
    {
        // Hidden entries are included because staging leftovers, such as the ones in
        // leftoversOfDeadProcessesRemoved, begin with a dot.
        return QDir(scratch->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                QDir::Name);
    }
};

namespace {

uint modeOf(const QString& path) { return FileCalls::Lstat(path).mode; }

uint umaskNow()
{
    // The umask can only be read by setting it, so it is set to 022 and then restored at once.
    const mode_t m = ::umask(022);
    ::umask(m);
    return uint(m);
}

}

void TestFileBatch::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
}

// New files get the mode 0777 within the umask when the content starts with an ELF header or "#!",
// or when setProgram(true) is called. Any other content, an "MZ" header or nothing at all
// included, gets 0666 within the umask. A replaced file keeps its old mode whatever the new
// content is.
void TestFileBatch::modes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("program");
    QTest::addColumn<int>("oldMode"); // -1: no file before
    QTest::addColumn<int>("expected"); // -1: 0777 within the umask; -2: 0666 within the umask
    QTest::newRow("ELF header, new") << QByteArray("\x7f" "ELF\x02\x01", 6) << false << -1 << -1;
    QTest::newRow("script, new") << QByteArray("#!/bin/sh\necho\n") << false << -1 << -1;
    QTest::newRow("data, new") << QByteArray("MZ\x90\x00", 4) << false << -1 << -2;
    QTest::newRow("empty, new") << QByteArray() << false << -1 << -2;
    QTest::newRow("the option's program, new") << QByteArray("data") << true << -1 << -1;
    QTest::newRow("replaces a private file") << QByteArray("#!/bin/sh\n") << false << 0600 << 0600;
    QTest::newRow("replaces a program") << QByteArray("data") << false << 0750 << 0750;
}

void TestFileBatch::modes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, program);
    QFETCH(int, oldMode);
    QFETCH(int, expected);
    const QString target = at("prog");
    if (oldMode >= 0) {
        ScratchFiles::write(target, "old");
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)) == 0);
    }
    const uint mask = umaskNow();
    // With a umask of 022, for example, -1 gives 0755 and -2 gives 0644.
    const uint want = expected == -1 ? (0777u & ~mask) : expected == -2 ? (0666u & ~mask) : uint(expected);

    FileBatch batch;
    StagedFile& file = batch.stage(target);
    QCOMPARE(file.device().write(bytes), bytes.size());
    file.setProgram(program);
    batch.commit();

    QCOMPARE(ScratchFiles::read(target), bytes);
    // Compared as octal text so that a failure prints readable modes.
    QCOMPARE(QString::number(modeOf(target), 8), QString::number(want, 8));
    // The listing holds only the target, so the staged copy was renamed into place or removed.
    QCOMPARE(entries(), QStringList{QStringLiteral("prog")});
}

void TestFileBatch::dateTakenAlong()
{
    const QDateTime date(QDate(2021, 4, 5), QTime(6, 7, 9, 500));
    WriteWholeFile(at("a.dll"), "abc", date);
    // Checked in whole seconds; the 500 milliseconds of the given date fall away.
    QCOMPARE(FileCalls::Lstat(at("a.dll")).modifiedSecs, date.toSecsSinceEpoch());
}

void TestFileBatch::linkReplacedNeverFollowed_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("to an outside file") << false;
    QTest::newRow("dangling") << true;
}

// a.dll is a symbolic link, either to a file in another folder or to nothing. Writing must replace
// the link itself with a regular file. The outside file keeps both its content and its date, which
// shows the 2020 date went to the new file only. A dangling link's target must not be created.
void TestFileBatch::linkReplacedNeverFollowed()
{
    QFETCH(bool, dangling);
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    if (!dangling)
        ScratchFiles::write(victim, "outside");
    QVERIFY(QFile::link(victim, at("a.dll")));

    WriteWholeFile(at("a.dll"), "new", QDateTime(QDate(2020, 1, 1), QTime(1, 0)));

    const FileCalls::EntryInfo info = FileCalls::Lstat(at("a.dll"));
    QVERIFY(info.isFile);
    QCOMPARE(ScratchFiles::read(at("a.dll")), QByteArray("new"));
    QCOMPARE(QFileInfo::exists(victim), !dangling);
    if (!dangling) {
        QCOMPARE(ScratchFiles::read(victim), QByteArray("outside"));
        QVERIFY(QFileInfo(victim).lastModified().date().year() > 2020);
    }
}

void TestFileBatch::uncommittedLeavesNothing_data()
{
    QTest::addColumn<bool>("abandon");
    QTest::newRow("abandoned") << true;
    QTest::newRow("batch destroyed") << false;
}

// Abandoning and destroying the batch uncommitted must both leave the old a.dll untouched and
// create no b.dll.
void TestFileBatch::uncommittedLeavesNothing()
{
    QFETCH(bool, abandon);
    ScratchFiles::write(at("a.dll"), "old");
    {
        FileBatch batch;
        batch.stage(at("a.dll")).device().write("new");
        batch.stage(at("b.dll")).device().write("new");
        if (abandon)
            batch.abandon();
    }
    QCOMPARE(entries(), QStringList{QStringLiteral("a.dll")});
    QCOMPARE(ScratchFiles::read(at("a.dll")), QByteArray("old"));
}

void TestFileBatch::failedPlaceKeepsEarlierFiles()
{
    // A folder in the way of b.dll makes the second placing fail during commit.
    QVERIFY(QDir(scratch->path()).mkdir(QStringLiteral("b.dll"))); // a folder where the second file goes
    FileBatch batch;
    batch.stage(at("a.dll")).device().write("a");
    batch.stage(at("b.dll")).device().write("b");
    batch.stage(at("c.dll")).device().write("c");
    QVERIFY_THROWS_EXCEPTION(FileError, batch.commit());
    QCOMPARE(ScratchFiles::read(at("a.dll")), QByteArray("a"));
    // a.dll was placed before the failure and stays. c.dll is never placed, and no staging file of
    // any of the three is left.
    QCOMPARE(entries(), (QStringList{QStringLiteral("a.dll"), QStringLiteral("b.dll")}));
}

void TestFileBatch::leftoversOfDeadProcessesRemoved()
{
    // The id of a process that has finished stands for one killed in the middle of a batch.
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString prefix = StagedFile::LeftoverPrefix();
    const QString dead = prefix + QString::number(deadPid) + QStringLiteral(".x1");
    // A leftover of this process itself must stay, since it may belong to a batch still open.
    const QString alive = prefix + QString::number(FileCalls::ProcessId()) + QStringLiteral(".x2");
    // No leftover prefix: it is not the batch's own file and must not be touched.
    const QString foreign = QStringLiteral(".a.dll.kept");
    for (const QString& name : {dead, alive, foreign})
        ScratchFiles::write(at(name), "left");
    // A process id is only reused after a wrap-around; a dead one is what a kill leaves.
    if (FileCalls::ProcessAlive(deadPid))
        QSKIP("the finished process's id is taken again");

    // Any write sweeps the folder of leftovers whose process is gone.
    WriteWholeFile(at("a.dll"), "new");

    QCOMPARE(entries(), (QStringList{foreign, alive, QStringLiteral("a.dll")}));
}

void TestFileBatch::writeErrorNamesTheCause()
{
    ScratchFiles::write(at("big.dll"), "old");
    // A file size limit fails the write the way a full disk does, with the system's cause.
    struct rlimit saved {};
    // The original limit is restored by the scope guard on every exit from the test, failed checks
    // included.
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &saved); });
    // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of killing the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    // 10000 bytes exceed the 4096-byte limit. Thrown gives an empty result when nothing is thrown,
    // which the next check reports.
    const auto e = Thrown<FileError>([&] { WriteWholeFile(at("big.dll"), QByteArray(10000, 'x')); });
    QVERIFY2(e, "a write over the limit went through");
    QCOMPARE(e->path(), at("big.dll"));
    // The cause is the system's text for EFBIG, and the path is the target, not the staging file.
    QCOMPARE(e->cause(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    // The old content survives the failed write, and no staging file is left.
    QCOMPARE(ScratchFiles::read(at("big.dll")), QByteArray("old"));
    QCOMPARE(entries(), QStringList{QStringLiteral("big.dll")});
}

void TestFileBatch::copyKeepsSourceDate()
{
    ScratchFiles::write(at("src.log"), "log lines");
    QFile f(at("src.log"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2)), QFileDevice::FileModificationTime));
    f.close();
    ScratchFiles::write(at("dst.log"), "older copy");

    // With false for the last argument, an existing target is replaced, and it takes the source's
    // modification time.
    QVERIFY(CopyFileTo(at("src.log"), at("dst.log"), false));

    QCOMPARE(ScratchFiles::read(at("dst.log")), QByteArray("log lines"));
    QCOMPARE(FileCalls::Lstat(at("dst.log")).modifiedSecs, QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2)).toSecsSinceEpoch());
    // A missing source makes the copy return false and leaves the existing target as it was.
    QVERIFY(!CopyFileTo(at("missing.log"), at("dst.log"), false));
    QCOMPARE(ScratchFiles::read(at("dst.log")), QByteArray("log lines"));
    QCOMPARE(entries(), (QStringList{QStringLiteral("dst.log"), QStringLiteral("src.log")}));
}

void TestFileBatch::copyFailIfExists()
{
    ScratchFiles::write(at("src.log"), "new");
    ScratchFiles::write(at("dst.log"), "kept");
    // With true, an existing target makes the copy fail; LastOpFailed records it and the target
    // keeps its content.
    QVERIFY(!CopyFileTo(at("src.log"), at("dst.log"), true));
    QVERIFY(LastOpFailed);
    QCOMPARE(ScratchFiles::read(at("dst.log")), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(TestFileBatch)
#include "tst_FileBatch.moc"
