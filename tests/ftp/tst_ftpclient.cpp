#include "ExpectError.h"
#include "FtpClient.h"
#include "FtpError.h"
#include "FtpFixture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

const QString Folder = QStringLiteral("Korvet5100/SYSTEM32/");

QByteArray RandomBytes(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(5100);
    for (auto& c : b)
        c = static_cast<char>(gen.generate());
    return b;
}

}

class TestFtpClient : public QObject {
    Q_OBJECT

    std::unique_ptr<FtpFixture> m_server;

private slots:
    void init()
    {
        m_server = std::make_unique<FtpFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    }

    void cleanup()
    {
        m_server.reset();
    }

    void listing()
    {
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
        QVERIFY(m_server->addFile(Folder + QStringLiteral("kor.dll"), QByteArray(1234, 'k'), when));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("empty.dll"), {}, when.addYears(-30)));
        QVERIFY(m_server->addFolder(Folder + QStringLiteral("sub")));

        FtpClient ftp(m_server->access());
        QList<FtpEntry> entries = ftp.List(Folder);
        std::sort(entries.begin(), entries.end(), [](const FtpEntry& a, const FtpEntry& b) { return a.name < b.name; });
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].name, QStringLiteral("empty.dll"));
        QCOMPARE(entries[0].size, 0);
        QCOMPARE(entries[0].modified, when.addYears(-30));
        QCOMPARE(entries[1].name, QStringLiteral("kor.dll"));
        QCOMPARE(entries[1].size, 1234);
        QCOMPARE(entries[1].modified, when);
        QCOMPARE(entries[1].type, QStringLiteral("file"));
        QCOMPARE(entries[2].name, QStringLiteral("sub"));
        QCOMPARE(entries[2].type, QStringLiteral("dir"));
        // The same connection serves the next request.
        QCOMPARE(ftp.Size(Folder + QStringLiteral("kor.dll")), 1234);
    }

    void download_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");

        // Line ends and NUL bytes come through unchanged only in binary mode.
        QTest::newRow("binary bytes") << QStringLiteral("a.dll") << QByteArray("MZ\r\n\0\n\r\x1a\xff tail", 13);
        QTest::newRow("large") << QStringLiteral("big.dll") << RandomBytes(3 * 1024 * 1024 + 17);
        QTest::newRow("empty") << QStringLiteral("zero.dll") << QByteArray();
        QTest::newRow("name with URL characters") << QStringLiteral("x;type=a %41#?.dll") << QByteArray("A\r\nB\r\n");
    }

    void download()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(m_server->addFile(Folder + name, bytes));

        QList<qint64> seen;
        QBuffer sink;
        QVERIFY(sink.open(QIODevice::WriteOnly));
        FtpClient ftp(m_server->access());
        QCOMPARE(ftp.Download(Folder + name, sink, name, bytes.size(), [&seen](qint64 n) { seen << n; }), bytes.size());

        QCOMPARE(sink.data(), bytes);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), bytes.size());
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    // The server sends more than the listing promised: stopped, the old copy stays, no trace left.
    void byteCap_data()
    {
        QTest::addColumn<qint64>("cap");
        QTest::newRow("one byte less") << qint64(999);
        QTest::newRow("nothing") << qint64(0);
    }

    void byteCap()
    {
        QFETCH(qint64, cap);
        QVERIFY(m_server->addFile(Folder + QStringLiteral("a.dll"), RandomBytes(1000)));
        QBuffer sink;
        QVERIFY(sink.open(QIODevice::WriteOnly));

        FtpClient ftp(m_server->access());
        const auto e = Thrown<FtpError>(
            [&] { ftp.Download(Folder + QStringLiteral("a.dll"), sink, QStringLiteral("a.dll"), cap); });
        QVERIFY2(e, "no error for more bytes than the cap");
        QVERIFY2(e->cause().contains(QString::number(cap)), e->what());
        QCOMPARE(e->server(), QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
        QVERIFY(sink.size() <= cap);
        // The client is still usable after the aborted transfer.
        QCOMPARE(ftp.Size(Folder + QStringLiteral("a.dll")), 1000);
    }

    void missingRemoteFile()
    {
        QVERIFY(m_server->addFolder(Folder));
        QBuffer sink;
        QVERIFY(sink.open(QIODevice::WriteOnly));
        FtpClient ftp(m_server->access());
        const auto e = Thrown<FtpError>(
            [&] { ftp.Download(Folder + QStringLiteral("gone.dll"), sink, QStringLiteral("gone.dll"), 100); });
        QVERIFY2(e, "no error for a missing file");
        QVERIFY2(e->cause().contains(QStringLiteral("gone.dll")), e->what());
        QVERIFY(sink.data().isEmpty());
    }

    // Unreachable, silent or refusing servers fail quickly, naming the server and never the password.
    void serverFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // in the user's words; the library's stay as the detail
        QTest::newRow("nothing listens") << QStringLiteral("closed") << QStringLiteral("serwer nie przyjmuje połączeń");
        QTest::newRow("no greeting") << QStringLiteral("silent")
                                     << QStringLiteral("serwer nie odpowiada w wyznaczonym czasie");
        QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("serwer odmówił logowania");
    }

    void serverFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        SilentServer silent;
        FtpTimeouts quick;
        quick.connectMs = 1500;
        quick.responseSecs = 2;
        FtpAccess access = m_server->access();
        if (kind == QLatin1String("closed"))
            access.port = ClosedPort();
        else if (kind == QLatin1String("silent"))
            access.port = silent.port();
        else {
            access.password = QStringLiteral("Zle;Haslo@2");
            quick.connectMs = 5000; // the refusal comes after the server's 3 s delay
            quick.responseSecs = 5;
        }

        QElapsedTimer clock;
        clock.start();
        const auto e = Thrown<FtpError>([&] { FtpClient(access, quick).List(Folder); });
        QVERIFY2(e, "no error");
        const QString text = QString::fromUtf8(e->what());
        QVERIFY2(text.contains(QStringLiteral("127.0.0.1:%1").arg(access.port)), e->what());
        QVERIFY2(e->cause().endsWith(reason), e->what());
        QVERIFY2(!e->detail().isEmpty(), e->what());
        QVERIFY2(!text.contains(access.password), e->what());
        // pyftpdlib answers a wrong password after 3 s; everything else well within the limits.
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
