/*
 * Drives the two DLL-fetching windows, TStrFLFtp and TPrgFFrst, against a throwaway FTP server and
 * checks which files land in a scratch ProgDir. init starts the server with three files under
 * Korvet5100, points KOR5100_FTP at it and makes ProgDir a fresh temporary folder. cleanup tears
 * these down, so every test row starts with an empty folder. Each test presses the check button by
 * calling its slot directly. It then compares the local listing, the tick count the seams record
 * and the window's final strip look.
 */
#include "DhExch.h"
#include "FtpFixture.h"
#include "Prg_Frst.h"
#include "Str_LFtp.h"
#include "TestSeams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every served file has this 9-byte body and extra.dll has it twice (18 bytes), so a file's size
// tells which one it is.
const QByteArray Bytes("DLL-BYTES");

// Sorted by name so the comparisons with expected lists don't depend on directory order;
// sub-folders are left out.
QStringList LocalFiles(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// The test's look: a frameless strip 45 px high that stays on top, hidden once the work is done.
void VerifyStrip(QDialog& w)
{
    QCOMPARE(w.height(), 45);
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!w.isVisible());
    // After the run the check button must be hidden, not just disabled.
    QVERIFY(w.findChild<QPushButton*>(QStringLiteral("SBt_Sprwdz"))->isHidden());
}

}

// The two DLL windows against a real server named by KOR5100_FTP, into ProgDir.
class TestDllWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSeams> m_seams;
    std::unique_ptr<FtpFixture> m_server;
    std::unique_ptr<QTemporaryDir> m_prog;

private slots:
    void init()
    {
        m_seams = std::make_unique<TestSeams>();
        m_server = std::make_unique<FtpFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        QVERIFY(m_server->addFile(QStringLiteral("Korvet5100/SYSTEM32/own.dll"), Bytes));
        QVERIFY(m_server->addFile(QStringLiteral("Korvet5100/SYSTEM32/new.dll"), Bytes));
        QVERIFY(m_server->addFile(QStringLiteral("Korvet5100/EXTRA/extra.dll"), Bytes + Bytes));
        // The windows reach the server through this variable, so it is set before any window is
        // built.
        qputenv("KOR5100_FTP", m_server->url().toUtf8());
        m_prog = std::make_unique<QTemporaryDir>();
        // Tests build paths as ProgDir + name, so ProgDir must end in a separator.
        ProgDir = m_prog->path() + QLatin1Char('/');
    }

    void cleanup()
    {
        // Unset so a later test never sees the address of a server that has stopped.
        qunsetenv("KOR5100_FTP");
        m_server.reset();
        m_prog.reset();
        m_seams.reset();
    }

    // The build's folder is always tested; Segm as well when it differs, never twice.
    void strFLFtp_data()
    {
        QTest::addColumn<QString>("segm");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<qint64>("pauses");
        const QStringList own{QStringLiteral("new.dll"), QStringLiteral("own.dll")};
        // With Segm equal to SYSTEM32 only the two SYSTEM32 files arrive and 2000 ticks are
        // expected. Another folder adds its own file, with extra.dll sorting first, and doubles
        // the ticks to 4000, one 2000 per folder fetched.
        QTest::newRow("Segm is the build's folder") << QStringLiteral("SYSTEM32") << own << qint64(2000);
        QTest::newRow("Segm another folder") << QStringLiteral("EXTRA") << QStringList{QStringLiteral("extra.dll")} + own
                                             << qint64(4000);
    }

    void strFLFtp()
    {
        QFETCH(QString, segm);
        QFETCH(QStringList, files);
        QFETCH(qint64, pauses);
        TStrFLFtp w;
        QCOMPARE(w.windowTitle(), QStringLiteral("TEST PLIKÓW DLL"));
        w.Segm = segm;

        // The assertions below assume the whole check has finished when this call returns.
        w.SBt_SprwdzClick();

        QCOMPARE(LocalFiles(ProgDir), files);
        QCOMPARE(m_seams->platform.ticks, pauses);
        VerifyStrip(w);
        // The fixture serves on the loopback address, and host and user are expected to come from
        // its URL.
        QCOMPARE(w.Hst, QStringLiteral("127.0.0.1"));
        QCOMPARE(w.Usr, FtpFixture::User);
        // The label and gauge keep the last fetch.
        auto* label = w.findChild<QLabel*>(QStringLiteral("L_FNaz"));
        auto* gauge = w.findChild<QProgressBar*>(QStringLiteral("PBarF"));
        // Fetch order decides which file came last, so the label only has to name one of the
        // expected files. The gauge maximum must equal that file's size on disk, for example 18
        // for extra.dll and 9 for the others.
        QVERIFY2(files.contains(label->text()), qPrintable(label->text()));
        QCOMPARE(gauge->maximum(), QFileInfo(ProgDir + label->text()).size());
        QCOMPARE(gauge->value(), gauge->maximum());
    }

    void prgFFrst()
    {
        // A local own.dll with other content is expected to survive, so only new.dll is
        // downloaded.
        QFile present(ProgDir + QStringLiteral("own.dll"));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.write("kept");
        present.close();
        TPrgFFrst w;

        w.SBt_SprwdzClick();

        QCOMPARE(LocalFiles(ProgDir), (QStringList{QStringLiteral("new.dll"), QStringLiteral("own.dll")}));
        QVERIFY(present.open(QIODevice::ReadOnly));
        QCOMPARE(present.readAll(), QByteArray("kept"));
        // Only SYSTEM32 is visited, hence a single 2000-tick pause.
        QCOMPARE(m_seams->platform.ticks, 2000);
        VerifyStrip(w);
    }
};

QTEST_MAIN(TestDllWindows)
#include "tst_dllwindows.moc"
