// The program-files step without a window, against the demo catalogue: the installed program
// starts from its launcher, a kill in the middle of a batch leaves every file old or new and
// whole, one batch reads one state of the catalogue, and links in the program folder are replaced,
// never followed.

#include "BodyStream.h"
#include "CatalogueOps.h"
#include "Dataset.h"
#include "DesktopEntry.h"
#include "FileCalls.h"
#include "FileInstall.h"
#include "PgConnection.h"
#include "DemoCatalogue.h"
#include "PgFixture.h"
#include "QueryHelpers.h"
#include "StagedFile.h"
#include "TestSeams.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const char* ChildVariable = "KOR_TEST_INSTALL_CHILD";
const QString CatalogueDate = QStringLiteral("2024-03-05 14:07:09");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeOld(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    QVERIFY(f.flush());
    QVERIFY(f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
}

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char& c : b)
        c = char(gen.generate());
    return b;
}

// The rows of option into folder, as the console's step walks them.
void installOption(PgConnection& con, int option, const QString& folder, const QString& programFile,
                   const std::function<void()>& pump = [] {})
{
    Dataset files(&con);
    OpenSql(files, OptionFilesSql(option));
    InstallFileRows(files, folder, programFile, [](const QString&, const QString&) {}, pump);
}

}

class TestFileInstall : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    std::unique_ptr<PgConnection> con;
    std::unique_ptr<TestSeams> seams;

    int newOption(const QString& opcja)
    {
        return pg->scalar(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,syst,opcja) VALUES ('Test','Test','%1') "
                                         "RETURNING id").arg(opcja)).toInt();
    }
    qint64 newFile(int option, const QString& naz, const QByteArray& body)
    {
        const qint64 id = pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,lpk,kattar,naz,data) VALUES "
                                                    "(%1,(SELECT coalesce(max(lpk),0)+1 FROM env.\"PLKS0000\"),'<prg>','%2','%3') "
                                                    "RETURNING id").arg(option).arg(naz, CatalogueDate)).toLongLong();
        writeBody(*con, id, body);
        return id;
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_fileinstall"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString out;
        QVERIFY2(LoadDemoCatalogue(pg->databaseName(), out), qPrintable(out));
        con = std::make_unique<PgConnection>(pg->parameters());
        seams = std::make_unique<TestSeams>();
    }

    void cleanupTestCase()
    {
        seams.reset();
        con.reset();
        pg.reset();
    }

    // The demo option installed into an empty folder starts from its launcher's Exec line.
    void launcherStartsInstalledProgram()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("prog/"));
        QVERIFY(QDir().mkpath(prog));
        const int option = pg->scalar(QStringLiteral("SELECT id FROM env.\"STMS0000\" WHERE plkexe='Kadry.exe'")).toInt();
        QVERIFY(option > 0);

        installOption(*con, option, prog, QStringLiteral("Kadry.exe"));
        const QString launcher = dir.filePath(QStringLiteral("Kadry.desktop"));
        QVERIFY(WriteDesktopEntry(launcher, prog + QStringLiteral("Kadry.exe"), QString(), prog));

        QSettings entry(launcher, QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        const QStringList exec = QProcess::splitCommand(entry.value(QStringLiteral("Exec")).toString());
        QVERIFY(!exec.isEmpty());
        QProcess run;
        run.setWorkingDirectory(entry.value(QStringLiteral("Path")).toString());
        run.start(exec.first(), exec.mid(1));
        QVERIFY2(run.waitForFinished(10000), qPrintable(run.errorString()));
        QCOMPARE(run.exitCode(), 0);
        QVERIFY2(QString::fromUtf8(run.readAllStandardOutput()).contains(QStringLiteral("Kadry i płace")),
                 qPrintable(run.errorString()));
    }

    // The option's main file is made executable by its role, other data files are not; a file
    // that replaces another keeps that file's mode.
    void programFileExecutable()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("p/"));
        QVERIFY(QDir().mkpath(prog));
        const int option = newOption(QStringLiteral("Modes"));
        newFile(option, QStringLiteral("Main.exe"), "MZ data");
        newFile(option, QStringLiteral("Data.bin"), "MZ data");
        newFile(option, QStringLiteral("Kept.cfg"), "new");
        writeOld(prog + QStringLiteral("Kept.cfg"), "old");
        QVERIFY(QFile::setPermissions(prog + QStringLiteral("Kept.cfg"), QFile::ReadOwner | QFile::WriteOwner));

        installOption(*con, option, prog, QStringLiteral("Main.exe"));

        QVERIFY(QFileInfo(prog + QStringLiteral("Main.exe")).isExecutable());
        QVERIFY(!QFileInfo(prog + QStringLiteral("Data.bin")).isExecutable());
        QCOMPARE(FileCalls::Lstat(prog + QStringLiteral("Kept.cfg")).mode, 0600u);
        QCOMPARE(readAll(prog + QStringLiteral("Kept.cfg")), QByteArray("new"));
    }

    // Another session replaces the bodies in place while the batch is read: every file is the
    // body as it was when the batch began, the small ones read together and the long one in slices.
    void oneStatePerBatch()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("p/"));
        QVERIFY(QDir().mkpath(prog));
        const int option = newOption(QStringLiteral("Snapshot"));
        const QByteArray smallOld = randomBytes(1000, 1), smallNew = randomBytes(1000, 2);
        const QByteArray longOld = randomBytes(9 * 1024 * 1024, 3), longNew = randomBytes(9 * 1024 * 1024, 4);
        const qint64 small = newFile(option, QStringLiteral("a.dat"), smallOld);
        const qint64 large = newFile(option, QStringLiteral("b.dat"), longOld);
        newFile(option, QStringLiteral("c.dat"), smallOld);
        PgConnection other(pg->parameters());
        bool replaced = false;

        installOption(*con, option, prog, {}, [&] {
            if (replaced)
                return;
            writeBody(other, small, smallNew);
            writeBody(other, large, longNew);
            replaced = true;
        });

        QVERIFY(replaced);
        QVERIFY(readAll(prog + QStringLiteral("a.dat")) == smallOld);
        QVERIFY(readAll(prog + QStringLiteral("b.dat")) == longOld);
        QCOMPARE(con->transactionDepth(), 0);
    }

    // A link in the program folder named like a file row is replaced by the file; its target,
    // here outside the folder, stays as it was.
    void linkReplacedNeverFollowed()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("p/"));
        QVERIFY(QDir().mkpath(prog));
        const QString outside = dir.filePath(QStringLiteral("outside.cfg"));
        writeOld(outside, "outside");
        QVERIFY(QFile::link(outside, prog + QStringLiteral("x.cfg")));
        const int option = newOption(QStringLiteral("Links"));
        newFile(option, QStringLiteral("x.cfg"), "from the catalogue");

        installOption(*con, option, prog, {});

        QVERIFY(!QFileInfo(prog + QStringLiteral("x.cfg")).isSymLink());
        QCOMPARE(readAll(prog + QStringLiteral("x.cfg")), QByteArray("from the catalogue"));
        QCOMPARE(readAll(outside), QByteArray("outside"));
    }

    // A child process installs one 50 MB file and 200 small ones and is killed at random points:
    // every target is the old or the new file whole, and the next install leaves nothing but the
    // targets.
    void killedInstallLeavesWholeFiles()
    {
        QTemporaryDir dir;
        const QString prog = dir.filePath(QStringLiteral("p/"));
        QVERIFY(QDir().mkpath(prog));
        const int option = newOption(QStringLiteral("Kill"));
        QHash<QString, QByteArray> fresh, old;
        QRandomGenerator sizes(7);
        for (int i = 0; i < 200; ++i) {
            const QString naz = QStringLiteral("f%1.dat").arg(i, 3, 10, QLatin1Char('0'));
            fresh.insert(naz, randomBytes(1024 + sizes.bounded(63 * 1024), quint32(100 + i)));
        }
        fresh.insert(QStringLiteral("big.dat"), randomBytes(50 * 1024 * 1024, 99));
        QStringList names = fresh.keys();
        names.sort();
        for (const QString& naz : std::as_const(names)) {
            newFile(option, naz, fresh.value(naz));
            old.insert(naz, "old " + naz.toLatin1());
        }

        QRandomGenerator when(QRandomGenerator::global()->generate());
        QStringList leftAfterKills;
        for (int round = 0; round < 6; ++round) {
            for (const QString& naz : std::as_const(names))
                writeOld(prog + naz, old.value(naz));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(ChildVariable),
                       QStringLiteral("%1|%2|%3").arg(pg->connectionString()).arg(option).arg(prog));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QThread::msleep(50 + when.bounded(1500));
            child.kill();
            QVERIFY(child.waitForFinished());

            for (const QString& naz : std::as_const(names)) {
                const QByteArray now = readAll(prog + naz);
                QVERIFY2(now == old.value(naz) || now == fresh.value(naz), qPrintable(naz));
            }
            for (const QString& entry : QDir(prog).entryList(QDir::Files | QDir::Hidden | QDir::System))
                if (!fresh.contains(entry))
                    leftAfterKills << entry;
        }
        if (!leftAfterKills.isEmpty())
            qInfo("left by the kills (removed by the next install): %s", qPrintable(leftAfterKills.join(u' ')));

        installOption(*con, option, prog, {});

        QStringList after = QDir(prog).entryList(QDir::Files | QDir::Hidden | QDir::System);
        after.sort();
        QCOMPARE(after, names);
        for (const QString& naz : std::as_const(names))
            QVERIFY2(readAll(prog + naz) == fresh.value(naz), qPrintable(naz));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString child = qEnvironmentVariable(ChildVariable);
    if (!child.isEmpty()) {
        // The child of the kill test: one install, killed somewhere in it by the parent.
        const QStringList parts = child.split(u'|');
        TestSeams seams;
        PgConnection con(PgConnection::parseConnectionString(parts.at(0)));
        installOption(con, parts.at(1).toInt(), parts.at(2), {});
        return 0;
    }
    TestFileInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileInstall.moc"
