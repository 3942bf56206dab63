// The updater killed at each of its logged steps: the program file is never missing and always
// whole (old or new) and executable, and a second run completes the update and leaves no
// temporary file behind.
//
// The program starts the updater in its folder; here that is a script that runs the built updater
// (copied beside the folder). The long steps (the wait, a fetch of 50 MB) are killed when the log
// shows them; the steps of one system call each are killed by strace at that call (the first
// link, rename, or the pipe made just before the fork), so the kill lands inside the step.

#include "ProgramFolder.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// Looks at the program file as fast as it can until stopped, counting the moments it was missing
// or anything else than one of two whole files with execute bits.
class Watcher {
public:
    Watcher(const QString& path, qint64 oldSize, qint64 newSize)
        : m_thread([this, path, oldSize, newSize] {
              while (!m_stop) {
                  const QFileInfo f(path);
                  if (!f.exists())
                      ++missing;
                  else if ((f.size() != oldSize && f.size() != newSize) || !f.permissions().testFlag(QFile::ExeOwner))
                      ++broken;
                  ++looks;
              }
          })
    {
    }
    ~Watcher() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<int> missing = 0;
    std::atomic<int> broken = 0;
    std::atomic<int> looks = 0;

private:
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

}

class TestSwapexKill : public QObject, ProgramFolder {
    Q_OBJECT

    QString updater; // the built updater, outside the program folder

    // The log's last line is the step's own.
    bool lastStepIs(const QString& step) const
    {
        const QStringList lines = swapexLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return !lines.isEmpty() && lines.last().section(QLatin1Char(' '), 2, 2) == step + QLatin1Char(':');
    }

    // Kills the updater as soon as its log shows step; false when it did not get there.
    bool killWhenLogged(const QString& step)
    {
        QDeadlineTimer deadline(Bound);
        while (!deadline.hasExpired() && exitCode() < 0) {
            if (lastStepIs(step)) {
                Kill(ProcessWatch::ProcessesRunning(updater));
                return true;
            }
            QThread::usleep(200);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(startCatalogue(QStringLiteral("tst_swapex_kill"), error), qPrintable(error));
        QVERIFY2(QProcess::execute(QStringLiteral("strace"), {QStringLiteral("-V")}) == 0,
                 "strace is needed (scripts/setup installs it)");
    }

    void cleanupTestCase() { stop(); }

    void init()
    {
        makeFolder();
        updater = scratch->filePath(QStringLiteral("swapex"));
        PutProgram(updater, ScratchFiles::read(QStringLiteral(KOR_SWAPEX)), NewDate);
    }

    void cleanup()
    {
        endPrograms();
        Kill(ProcessWatch::ProcessesRunning(updater));
    }

    // syscalls: the calls strace kills the updater at, the first of them; none: killed when logged.
    // named: temporary files left under a name by the kill (the new file, linked under a name of
    // its own, not yet renamed), which the second run must clear.
    void killedAtStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("syscalls");
        QTest::addColumn<qint64>("padding");
        QTest::addColumn<int>("named");
        QTest::newRow("wait") << QStringLiteral("wait") << QString() << qint64(0) << 0;
        QTest::newRow("fetch of 50 MB") << QStringLiteral("fetch") << QString() << qint64(50 * 1024 * 1024) << 0;
        QTest::newRow("link") << QStringLiteral("link") << QStringLiteral("link,linkat") << qint64(0) << 0;
        QTest::newRow("rename") << QStringLiteral("rename") << QStringLiteral("rename,renameat,renameat2") << qint64(0) << 1;
#ifndef __SANITIZE_ADDRESS__
        // The address sanitizer's runtime makes pipes of its own from the first instructions on: a
        // kill at the first pipe would land before any step.
        QTest::newRow("start") << QStringLiteral("start") << QStringLiteral("pipe,pipe2") << qint64(0) << 0;
#endif
    }

    void killedAtStep()
    {
        QFETCH(QString, step);
        QFETCH(QString, syscalls);
        QFETCH(qint64, padding);
        QFETCH(int, named);
        const QByteArray v2 = Tagged(QStringLiteral("v2"), padding);
        addRow(v2);
        const QString run =
            syscalls.isEmpty() ? QString()
                               : QStringLiteral("strace -qq -o /dev/null -e trace=%1 -e inject=%1:signal=KILL:when=1 ").arg(syscalls);
        const QString script = QStringLiteral("#!/bin/sh\nexec ") + run + QLatin1Char('"') + updater + QStringLiteral("\" \"$@\"\n");
        PutProgram(dir + QStringLiteral("Swapex.exe"), script.toUtf8(), NewDate);
        Watcher watcher(program, v1.size(), v2.size());
        // At "wait" the program is still running: it hands off and stays.
        startProbe(step == QLatin1String("wait") ? QStringLiteral("linger") : QStringLiteral("monitor"));
        if (syscalls.isEmpty())
            QVERIFY2(killWhenLogged(step), qPrintable(diagnosis()));
        else
            QTRY_VERIFY2_WITH_TIMEOUT(lastStepIs(step) && ProcessWatch::ProcessesRunning(updater).isEmpty(),
                                      qPrintable(diagnosis()), Bound);
        QVERIFY2(lastStepIs(step), qPrintable(diagnosis()));
        QCOMPARE(leftovers().size(), named);
        endPrograms();

        QProcess again;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROBE_LOG"), probeLog);
        again.setProcessEnvironment(env);
        again.setProgram(updater);
        again.setArguments({dir, QStringLiteral("Kor5100"), QStringLiteral("Kor5100.src")});
        again.setWorkingDirectory(dir);
        QVERIFY2(again.startDetached(), qPrintable(again.errorString()));
        QTRY_VERIFY2_WITH_TIMEOUT(exitCode() >= 0, qPrintable(diagnosis()), Bound);
        QVERIFY2(exitCode() == 0 || exitCode() == 1, qPrintable(diagnosis()));
        QTRY_COMPARE_WITH_TIMEOUT(starts().last().tag, QStringLiteral("v2"), Bound);
        watcher.stop();
        QVERIFY(watcher.looks > 0);
        QCOMPARE(watcher.missing.load(), 0);
        QCOMPARE(watcher.broken.load(), 0);
        QVERIFY(ScratchFiles::read(program) == v2);
        QVERIFY(ScratchFiles::read(dir + QStringLiteral("Kor5100.001")) == v1);
        QCOMPARE(leftovers(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSwapexKill)
#include "tst_swapex_kill.moc"
