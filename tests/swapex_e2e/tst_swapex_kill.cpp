// The updater killed at each of its logged steps: the program file is never missing and always
// whole (old or new) and executable, and a second run completes the update and leaves no
// temporary file behind.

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
    Watcher(QString path, qint64 oldSize, qint64 newSize)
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

    // Kills the updater as soon as its log shows step; false when it ended first.
    bool killAt(const QString& step)
    {
        const QString line = QLatin1Char(' ') + step + QStringLiteral(": ");
        const QString updater = dir + QStringLiteral("Swapex.exe");
        QDeadlineTimer deadline(Bound);
        while (!deadline.hasExpired() && exitCode() < 0) {
            if (swapexLog().contains(line)) {
                Kill(ProcessesOf(updater));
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
    }

    void cleanupTestCase() { stop(); }

    void init() { makeFolder(); }

    void cleanup() { endPrograms(); }

    void killedAtStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<qint64>("padding");
        QTest::newRow("wait") << QStringLiteral("wait") << qint64(0);
        QTest::newRow("fetch of 50 MB") << QStringLiteral("fetch") << qint64(50 * 1024 * 1024);
        QTest::newRow("link") << QStringLiteral("link") << qint64(0);
        QTest::newRow("rename") << QStringLiteral("rename") << qint64(0);
        QTest::newRow("start") << QStringLiteral("start") << qint64(0);
    }

    void killedAtStep()
    {
        QFETCH(QString, step);
        QFETCH(qint64, padding);
        const QByteArray v2 = Tagged(QStringLiteral("v2"), padding);
        addRow(v2);
        Watcher watcher(program, v1.size(), v2.size());
        // At "wait" the program is still running: it hands off and stays.
        startProbe(step == QLatin1String("wait") ? QStringLiteral("linger") : QStringLiteral("monitor"));
        QVERIFY2(killAt(step), qPrintable(diagnosis()));
        endPrograms();

        QProcess again;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROBE_LOG"), probeLog);
        again.setProcessEnvironment(env);
        again.setProgram(dir + QStringLiteral("Swapex.exe"));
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
