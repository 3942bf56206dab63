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

    // Starts the test's server; false, with the cause shown, when it does not start.
    bool Serve(FtpServerKind kind = FtpServerKind::Pyftpdlib)
    {
        m_server = std::make_unique<FtpFixture>(kind);
        const bool started = m_server->start();
        if (!started)
            qWarning("%s", qPrintable(m_server->error()));
        return started;
    }

private slots:
    void cleanup()
    {
        m_server.reset();
    }

    // Both servers give every file with its exact size and date: pyftpdlib by MLSD, vsftpd by LIST,
    // SIZE and MDTM. A link to a file is that file; a folder, or a link to one or to nothing, is no
    // file (pyftpdlib leaves a dangling link out).
    void listing_data()
    {
        QTest::addColumn<FtpServerKind>("server");
        QTest::addColumn<QStringList>("others");
        QTest::newRow("pyftpdlib") << FtpServerKind::Pyftpdlib << QStringList{QStringLiteral("sub"), QStringLiteral("to sub")};
        QTest::newRow("vsftpd") << FtpServerKind::Vsftpd
                                << QStringList{QStringLiteral("gone.dll"), QStringLiteral("sub"), QStringLiteral("to sub")};
    }

    void listing()
    {
        QFETCH(FtpServerKind, server);
        QFETCH(QStringList, others);
        QVERIFY(Serve(server));
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
        QVERIFY(m_server->addFile(Folder + QStringLiteral("kor.dll"), QByteArray(1234, 'k'), when));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("empty.dll"), {}, when.addYears(-30)));
        QVERIFY(m_server->addFile(Folder + QStringLiteral(" my lib.dll"), "abc", when.addSecs(-1)));
        QVERIFY(m_server->addFolder(Folder + QStringLiteral("sub")));
        const QString served = m_server->root() + Folder;
        QVERIFY(QFile::link(QStringLiteral("kor.dll"), served + QStringLiteral("link.dll")));
        QVERIFY(QFile::link(QStringLiteral("sub"), served + QStringLiteral("to sub")));
        QVERIFY(QFile::link(QStringLiteral("nowhere.dll"), served + QStringLiteral("gone.dll")));

        FtpClient ftp(m_server->access());
        QStringList files;
        QStringList rest;
        for (const FtpEntry& e : ftp.List(Folder)) {
            if (e.type == QLatin1String("file"))
                files << QStringLiteral("%1|%2|%3").arg(e.name).arg(e.size).arg(e.modified.toString(Qt::ISODate));
            else
                rest << e.name;
        }
        files.sort();
        rest.sort();
        QCOMPARE(files, (QStringList{QStringLiteral(" my lib.dll|3|2024-03-05T14:07:08Z"),
                                     QStringLiteral("empty.dll|0|1994-03-05T14:07:09Z"),
                                     QStringLiteral("kor.dll|1234|2024-03-05T14:07:09Z"),
                                     QStringLiteral("link.dll|1234|2024-03-05T14:07:09Z")}));
        QCOMPARE(rest, others);
        // The same connection serves the next requests; a server without MLSD is not asked again.
        QCOMPARE(ftp.List(Folder).size(), files.size() + rest.size());
        QCOMPARE(ftp.Size(Folder + QStringLiteral("kor.dll")), 1234);
        QCOMPARE(m_server->protocolLog().count(QStringLiteral("\"MLSD\"")), server == FtpServerKind::Vsftpd ? 1 : 0);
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
        QVERIFY(Serve());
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
        QVERIFY(Serve());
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
        QVERIFY(Serve());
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

    // A server that trickles bytes under the floor is given up once the time is out, naming the host
    // and the cause; one above the floor finishes however long it takes.
    void speedFloor_data()
    {
        QTest::addColumn<int>("serverRate"); // bytes a second
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<bool>("finished");
        QTest::newRow("trickle under the floor") << 300 << 64 * 1024 << false;
        QTest::newRow("above the floor, longer than the time") << 16 * 1024 << 40 * 1024 << true;
    }

    void speedFloor()
    {
        QFETCH(int, serverRate);
        QFETCH(int, fileBytes);
        QFETCH(bool, finished);
        m_server = std::make_unique<FtpFixture>(FtpServerKind::Pyftpdlib, serverRate);
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        const QByteArray bytes = RandomBytes(fileBytes);
        QVERIFY(m_server->addFile(Folder + QStringLiteral("slow.dll"), bytes));
        FtpTimeouts floor;
        floor.lowSpeedBytes = 1024;
        floor.lowSpeedSecs = 2;
        QBuffer sink;
        QVERIFY(sink.open(QIODevice::WriteOnly));

        FtpClient ftp(m_server->access(), floor);
        QElapsedTimer clock;
        clock.start();
        const auto e = Thrown<FtpError>(
            [&] { ftp.Download(Folder + QStringLiteral("slow.dll"), sink, QStringLiteral("slow.dll"), fileBytes); });

        QCOMPARE(!e, finished);
        if (finished) {
            QCOMPARE(sink.data(), bytes);
            QVERIFY2(clock.elapsed() > 2000, qPrintable(QString::number(clock.elapsed())));
        } else {
            QCOMPARE(e->server(), QStringLiteral("127.0.0.1:%1").arg(m_server->port()));
            QCOMPARE(e->cause(), Folder + QStringLiteral("slow.dll: transfer wolniejszy niż 1 KB/s przez 2 s"));
            QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        }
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
        QVERIFY(Serve());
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
