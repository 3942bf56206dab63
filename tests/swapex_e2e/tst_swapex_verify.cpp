// What the updater refuses to put in the program's place, and a new program that does not start:
// a body shorter than the row says, a wrong hash, a full disk, an unreachable catalogue leave the
// old program byte for byte and start it again; a new file that fails to start is rolled back.

#include "FileRoutines.h"
#include "ProgramFolder.h"

#include <QElapsedTimer>
#include <QTest>

class TestSwapexVerify : public QObject, ProgramFolder {
    Q_OBJECT

    // The old program in place, byte for byte, started again with its arguments; nothing kept
    // aside, no temporary file.
    void oldProgramBack(const QString& folder)
    {
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, Bound);
        QCOMPARE(starts().at(1).tag, QStringLiteral("v1"));
        QCOMPARE(starts().at(1).args, ProbeArguments);
        QVERIFY(ScratchFiles::read(folder + QStringLiteral("Kor5100")) == v1);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("Kor5100.001")));
        QCOMPARE(QDir(folder).entryList({StagedFile::LeftoverPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(startCatalogue(QStringLiteral("tst_swapex_verify"), error), qPrintable(error));
    }

    void cleanupTestCase() { stop(); }

    void init() { makeFolder(); }

    void cleanup() { endPrograms(); }

    // The body as the row's size and the optional hash column require it, or refused. siz 0: the
    // body's own length.
    void body_data()
    {
        QTest::addColumn<qint64>("siz");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<int>("code");
        QTest::newRow("siz 5 MB, body 2 MB") << qint64(5 * 1024 * 1024) << QString() << 4;
        QTest::newRow("sha256 of other bytes") << qint64(0) << QStringLiteral("other") << 4;
        QTest::newRow("sha256 right") << qint64(0) << QStringLiteral("right") << 0;
    }

    void body()
    {
        QFETCH(qint64, siz);
        QFETCH(QString, hash);
        QFETCH(int, code);
        const QByteArray v2 = Tagged(QStringLiteral("v2"), qMax<qint64>(0, 2 * 1024 * 1024 - v1.size()));
        addRow(v2, NewDate, siz ? siz : v2.size());
        if (!hash.isEmpty()) {
            sql(QStringLiteral("ALTER TABLE env.\"PLKS0000\" ADD COLUMN sha256 varchar(64)"));
            const QByteArray of = hash == QLatin1String("right") ? v2 : v1;
            sql(QStringLiteral("UPDATE env.\"PLKS0000\" SET sha256='%1'").arg(QString::fromLatin1(Sha256(of).toHex())));
        }
        startProbe(QStringLiteral("monitor"));
        QTRY_VERIFY2_WITH_TIMEOUT(exitCode() >= 0, qPrintable(diagnosis()), Bound);
        QCOMPARE(exitCode(), code);
        if (code != 0)
            return oldProgramBack(dir);
        QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, Bound);
        QCOMPARE(starts().at(1).tag, QStringLiteral("v2"));
        QVERIFY(ScratchFiles::read(program) == v2);
        QVERIFY(ScratchFiles::read(dir + QStringLiteral("Kor5100.001")) == v1);
    }

    // A new file that does not start is taken back: the old one in place again and started.
    void rolledBack_data()
    {
        QTest::addColumn<QByteArray>("v2");
        QTest::newRow("cut binary") << Tagged(QStringLiteral("v2")).left(200 * 1024);
        QTest::newRow("script ending with 3") << QByteArray("#!/bin/sh\nexit 3\n");
    }

    void rolledBack()
    {
        QFETCH(QByteArray, v2);
        addRow(v2);
        startProbe(QStringLiteral("monitor"));
        QTRY_VERIFY2_WITH_TIMEOUT(exitCode() >= 0, qPrintable(diagnosis()), Bound);
        QCOMPARE(exitCode(), 5);
        oldProgramBack(dir);
        QVERIFY(executable(program));
    }

    // The program folder on a file system of its own with room for the old program but not for
    // the new one beside it. The mount lives in a mount namespace of its own (root only), where the
    // probe and the updater run; the folder's files are copied out for the checks.
    void diskFull()
    {
        const QByteArray v2 = Tagged(QStringLiteral("v2"), v1.size());
        addRow(v2);
        placeUpdater();
        const QString staged = scratch->filePath(QStringLiteral("staged"));
        const QString result = scratch->filePath(QStringLiteral("result"));
        QVERIFY(QDir(dir).rename(dir, staged));
        QVERIFY(QDir().mkpath(dir) && QDir().mkpath(result));
        qint64 used = 0;
        for (const QFileInfo& f : QDir(staged).entryInfoList(QDir::Files))
            used += f.size();
        const QString script = QStringLiteral(
            "set -e\n"
            "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\"\n"
            "cp -p \"$3\"/* \"$2\"/\n"
            "cd \"$2\"\n"
            "PROBE_DO=monitor PROBE_LOG=\"$5\" ./Kor5100 /x \"a b\" &\n"
            "for i in $(seq 600); do\n"
            "  tail -n 1 Swapex.log 2>/dev/null | grep -Eq '^[^ ]+ [^ ]+ exit: ' && break\n"
            "  sleep 0.1\n"
            "done\n"
            "for i in $(seq 100); do [ \"$(grep -c '\"tag\"' \"$5\")\" -ge 2 ] && break; sleep 0.1; done\n"
            "cp -p \"$2\"/* \"$4\"/\n"
            "ls -a \"$2\" > \"$4\"/listing\n");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), QString::number(used + v1.size() / 2), NoBackslash(dir), staged,
                                            result, probeLog});
        QVERIFY2(p.waitForFinished(Bound + 10000), "the mount namespace did not end");
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QStringLiteral("a tmpfs in a mount namespace of its own needs root (unshare -m, mount): ")
                            + QString::fromLocal8Bit(p.readAll())));
        const QString log = QString::fromLocal8Bit(ScratchFiles::read(result + QStringLiteral("/Swapex.log")));
        QVERIFY2(log.contains(QStringLiteral("No space left")), qPrintable(log));
        QCOMPARE(ExitCodeOf(log), 4);
        QVERIFY(!ScratchFiles::read(result + QStringLiteral("/listing")).contains(StagedFile::LeftoverPrefix().toUtf8()));
        QVERIFY(QDir(dir).isEmpty()); // the mount is gone with its namespace
        oldProgramBack(result + QLatin1Char('/'));
    }

    // The catalogue cannot be reached: the old program is started again at once.
    void catalogueUnreachable()
    {
        addRow(Tagged(QStringLiteral("v2")));
        placeUpdater();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOR5100_CATALOGUE"), QStringLiteral("host=127.0.0.1 port=1 connect_timeout=2"));
        env.insert(QStringLiteral("PROBE_LOG"), probeLog);
        p.setProcessEnvironment(env);
        p.setProgram(dir + QStringLiteral("Swapex.exe"));
        p.setArguments({dir, QStringLiteral("Kor5100"), QStringLiteral("Kor5100.src")});
        p.setWorkingDirectory(dir);
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(p.startDetached(), qPrintable(p.errorString()));
        QTRY_VERIFY2_WITH_TIMEOUT(!starts().isEmpty(), qPrintable(diagnosis()), 3000);
        qInfo("old program started again %lld ms after the updater", clock.elapsed());
        QCOMPARE(starts().first().tag, QStringLiteral("v1"));
        QTRY_VERIFY2_WITH_TIMEOUT(exitCode() >= 0, qPrintable(diagnosis()), Bound);
        QCOMPARE(exitCode(), 4);
        QVERIFY(ScratchFiles::read(program) == v1);
    }
};

QTEST_GUILESS_MAIN(TestSwapexVerify)
#include "tst_swapex_verify.moc"
