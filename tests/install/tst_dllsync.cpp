#include "DllSync.h"
#include "ExpectError.h"
#include "FtpError.h"
#include "FtpFixture.h"
#include "TestSeams.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Folder = QStringLiteral("Korvet5100/SYSTEM32/");
const QDateTime ServerTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC); // an odd second
const QByteArray ServerBytes("SERVER-DLL-BYTES");

// What the DLL test showed: one entry per fetch with its size, the last gauge position, and the
// number of times the window was hidden again.
struct RecordingView final : DllSyncView {
    QStringList names;
    QList<qint64> sizes;
    qint64 lastBytes = -1;
    int finished = 0;

    void FetchStarted(const QString& name, qint64 size) override
    {
        names << name;
        sizes << size;
    }
    void FetchProgress(qint64 bytes) override { lastBytes = bytes; }
    void FetchFinished() override { ++finished; }
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool WriteLocal(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush()
        && f.setFileTime(modified, QFileDevice::FileModificationTime);
}

QDateTime Modified(const QString& path) { return QFileInfo(path).lastModified(); }

}

class TestDllSync : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSeams> m_seams;
    std::unique_ptr<FtpFixture> m_server;
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_prog; // the program directory, inside m_base
    RecordingView m_view;

    QString Local(const QString& name) const { return m_prog + name; }
    DllSync Sync() { return DllSync(m_server->access(), m_prog, &m_view); }
    qint64 Pauses() const { return m_seams->platform.ticks; }

    // Starts the test's server; false, with the cause shown, when it does not start.
    bool Serve(FtpServerKind kind = FtpServerKind::Pyftpdlib)
    {
        m_server = std::make_unique<FtpFixture>(kind);
        const bool started = m_server->start();
        if (!started)
            qWarning("%s", qPrintable(m_server->error()));
        return started;
    }

    // One row per server, for a test with no other data.
    static void ServerRows()
    {
        QTest::addColumn<FtpServerKind>("server");
        for (const FtpServerKind server : FtpServerKinds)
            QTest::newRow(FtpServerName(server)) << server;
    }

private slots:
    void init()
    {
        m_seams = std::make_unique<TestSeams>();
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_base->path()).mkdir(QStringLiteral("prog")));
        m_prog = m_base->filePath(QStringLiteral("prog")) + QLatin1Char('/');
        m_view = {};
    }

    void cleanup()
    {
        m_server.reset();
        m_base.reset();
        m_seams.reset();
    }

    // Fetched when missing, of another size or older to the second; left when size and date agree
    // or the local copy is newer. A fetched file carries the server's date and is not fetched again.
    // On both servers: vsftpd's sizes and dates come from SIZE and MDTM, not from its listing.
    void compare_data()
    {
        QTest::addColumn<FtpServerKind>("server");
        QTest::addColumn<QByteArray>("local"); // null: no local file
        QTest::addColumn<int>("offsetSecs");   // local date against the server's
        QTest::addColumn<bool>("fetched");

        const QByteArray sameSize("LOCAL--DLL-BYTES");
        for (const FtpServerKind server : FtpServerKinds) {
            const char* name = FtpServerName(server);
            QTest::addRow("%s: missing", name) << server << QByteArray() << 0 << true;
            QTest::addRow("%s: same size and date", name) << server << sameSize << 0 << false;
            QTest::addRow("%s: one byte longer", name) << server << sameSize + 'x' << 0 << true;
            QTest::addRow("%s: one byte shorter", name) << server << sameSize.chopped(1) << 0 << true;
            QTest::addRow("%s: newer by a second", name) << server << sameSize << 1 << false;
            QTest::addRow("%s: newer by a year", name) << server << sameSize << 366 * 86400 << false;
            QTest::addRow("%s: older by a second", name) << server << sameSize << -1 << true;
        }
    }

    void compare()
    {
        QFETCH(FtpServerKind, server);
        QFETCH(QByteArray, local);
        QFETCH(int, offsetSecs);
        QFETCH(bool, fetched);
        QVERIFY(Serve(server));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("kor.dll"), ServerBytes, ServerTime));
        const QString path = Local(QStringLiteral("kor.dll"));
        const QDateTime localTime = ServerTime.addSecs(offsetSecs);
        if (!local.isNull())
            QVERIFY(WriteLocal(path, local, localTime));

        Sync().TestFolder(QStringLiteral("SYSTEM32"));

        QCOMPARE(ReadAll(path), fetched ? ServerBytes : local);
        QCOMPARE(Modified(path), fetched ? ServerTime : localTime);
        QCOMPARE(m_view.names, fetched ? QStringList{QStringLiteral("kor.dll")} : QStringList{});
        if (fetched) {
            QCOMPARE(m_view.sizes, QList<qint64>{ServerBytes.size()});
            QCOMPARE(m_view.lastBytes, ServerBytes.size());
        }
        QCOMPARE(m_view.finished, m_view.names.size());
        QCOMPARE(Pauses(), 2000);
        QVERIFY(m_seams->prompter.shown.isEmpty());

        m_view = {};
        Sync().TestFolder(QStringLiteral("SYSTEM32"));
        QCOMPARE(m_view.names, QStringList{});
    }

    // A listed file of size 0 is reported at every test and nothing is written; the rest goes on.
    void emptyServerFile_data() { ServerRows(); }

    void emptyServerFile()
    {
        QFETCH(FtpServerKind, server);
        QVERIFY(Serve(server));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("empty.dll"), {}, ServerTime));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("z.dll"), ServerBytes, ServerTime));

        Sync().TestFolder(QStringLiteral("SYSTEM32"));
        Sync().TestFolder(QStringLiteral("SYSTEM32"));

        const QString msg = QStringLiteral("Brak pliku empty.dll na FTP !");
        QCOMPARE(m_seams->prompter.texts(), (QStringList{msg, msg}));
        QVERIFY(!QFileInfo::exists(Local(QStringLiteral("empty.dll"))));
        QCOMPARE(ReadAll(Local(QStringLiteral("z.dll"))), ServerBytes);
        QCOMPARE(m_view.finished, m_view.names.size());
        QCOMPARE(Pauses(), 4000);
    }

    // Nothing to fetch (an empty folder, a folder holding only a sub-folder): still the pause.
    void nothingToFetch_data()
    {
        QTest::addColumn<FtpServerKind>("server");
        QTest::addColumn<QString>("content");
        for (const FtpServerKind server : FtpServerKinds) {
            QTest::addRow("%s: empty folder", FtpServerName(server)) << server << QString();
            QTest::addRow("%s: sub-folder only", FtpServerName(server)) << server << QStringLiteral("sub");
        }
    }

    void nothingToFetch()
    {
        QFETCH(FtpServerKind, server);
        QFETCH(QString, content);
        QVERIFY(Serve(server));
        QVERIFY(m_server->addFolder(Folder + content));

        Sync().TestFolder(QStringLiteral("SYSTEM32"));

        QVERIFY(m_view.names.isEmpty());
        QVERIFY(m_seams->prompter.shown.isEmpty());
        QVERIFY(QDir(m_prog).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QCOMPARE(Pauses(), 2000);
    }

    // A name that could lead out of the program directory is refused; the others are fetched.
    void refusedNames()
    {
        QVERIFY(Serve());
        QVERIFY(m_server->addFile(Folder + QStringLiteral("..\\evil.dll"), ServerBytes, ServerTime));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("sub\\x.dll"), ServerBytes, ServerTime));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("bell\x07.dll"), ServerBytes, ServerTime));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("ok.dll"), ServerBytes, ServerTime));

        Sync().TestFolder(QStringLiteral("SYSTEM32"));

        QStringList texts = m_seams->prompter.texts();
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Niedozwolona nazwa pliku ..\\evil.dll na FTP !"),
                                     QStringLiteral("Niedozwolona nazwa pliku bell?.dll na FTP !"),
                                     QStringLiteral("Niedozwolona nazwa pliku sub\\x.dll na FTP !")}));
        QCOMPARE(QDir(m_prog).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("ok.dll")});
        QCOMPARE(QDir(m_base->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("prog")});
    }

    // The original table held 200 entries; every entry is tested here, however many.
    void moreThan200Entries()
    {
        QVERIFY(Serve());
        for (int i = 0; i < 205; ++i)
            QVERIFY(m_server->addFile(Folder + QStringLiteral("lib%1.dll").arg(i, 3, 10, QLatin1Char('0')),
                                      QByteArray::number(i), ServerTime));

        Sync().TestFolder(QStringLiteral("SYSTEM32"));

        QCOMPARE(m_view.names.size(), 205);
        QCOMPARE(ReadAll(Local(QStringLiteral("lib204.dll"))), QByteArray("204"));
        QCOMPARE(Modified(Local(QStringLiteral("lib204.dll"))), ServerTime);
    }

    // A server that is not there fails at once, naming the host; nothing is written, no pause.
    void serverDown()
    {
        QVERIFY(Serve());
        FtpAccess access = m_server->access();
        access.port = ClosedPort();
        QElapsedTimer clock;
        clock.start();
        const auto e = Thrown<FtpError>([&] { DllSync(access, m_prog, &m_view).TestFolder(QStringLiteral("SYSTEM32")); });
        QVERIFY(e);
        QVERIFY2(QString::fromUtf8(e->what()).contains(QStringLiteral("127.0.0.1")), e->what());
        QVERIFY2(!QString::fromUtf8(e->what()).contains(access.password), e->what());
        QVERIFY(clock.elapsed() < FtpTimeouts().connectMs);
        QVERIFY(QDir(m_prog).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QCOMPARE(Pauses(), 0);
    }

    // First run: only missing files are fetched (sized by SIZE), and they keep the time of writing.
    void fetchMissing_data() { ServerRows(); }

    void fetchMissing()
    {
        QFETCH(FtpServerKind, server);
        QVERIFY(Serve(server));
        const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QVERIFY(m_server->addFile(Folder + QStringLiteral("a.dll"), ServerBytes, ServerTime));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("b.dll"), ServerBytes, ServerTime));
        QVERIFY(m_server->addFile(Folder + QStringLiteral("empty.dll"), {}, ServerTime));
        QVERIFY(WriteLocal(Local(QStringLiteral("a.dll")), "short", old));
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);

        Sync().FetchMissing();

        QCOMPARE(ReadAll(Local(QStringLiteral("a.dll"))), QByteArray("short"));
        QCOMPARE(Modified(Local(QStringLiteral("a.dll"))), old);
        QCOMPARE(ReadAll(Local(QStringLiteral("b.dll"))), ServerBytes);
        QVERIFY(Modified(Local(QStringLiteral("b.dll"))) >= before);
        QVERIFY(!QFileInfo::exists(Local(QStringLiteral("empty.dll"))));
        QCOMPARE(m_seams->prompter.texts(), QStringList{QStringLiteral("Brak pliku empty.dll na FTP !")});
        QStringList names = m_view.names;
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("b.dll"), QStringLiteral("empty.dll")}));
        QCOMPARE(Pauses(), 2000);
    }

    // A link in the program folder named like a listed DLL is replaced by the DLL itself; what it
    // points to, inside or outside the folder, is never written or dated.
    void linkNamedLikeDll_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("to an outside file") << false << false;
        QTest::newRow("dangling") << true << false;
        QTest::newRow("dangling, first run") << true << true;
        QTest::newRow("to an outside file, first run") << false << true;
    }

    void linkNamedLikeDll()
    {
        QFETCH(bool, dangling);
        QFETCH(bool, firstRun);
        QVERIFY(Serve());
        QVERIFY(m_server->addFile(Folder + QStringLiteral("kor.dll"), ServerBytes, ServerTime));
        const QString outside = m_base->filePath(QStringLiteral("outside.txt"));
        const QDateTime outsideTime(QDate(2020, 1, 1), QTime(1, 0));
        if (!dangling)
            QVERIFY(WriteLocal(outside, "OUTSIDE", outsideTime));
        QVERIFY(QFile::link(outside, Local(QStringLiteral("kor.dll"))));

        if (firstRun)
            Sync().FetchMissing();
        else
            Sync().TestFolder(QStringLiteral("SYSTEM32"));

        QCOMPARE(QFileInfo::exists(outside), !dangling);
        if (!dangling) {
            QCOMPARE(ReadAll(outside), QByteArray("OUTSIDE"));
            QCOMPARE(Modified(outside), outsideTime);
        }
        // The first run fetches only what is missing: a link there counts as present.
        const QFileInfo local(Local(QStringLiteral("kor.dll")));
        QCOMPARE(local.isSymLink(), firstRun);
        if (!firstRun) {
            QCOMPARE(ReadAll(local.filePath()), ServerBytes);
            QCOMPARE(Modified(local.filePath()), ServerTime);
        }
        QCOMPARE(QDir(m_base->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 dangling ? QStringList{QStringLiteral("prog")} : (QStringList{QStringLiteral("outside.txt"), QStringLiteral("prog")}));
    }
};

QTEST_GUILESS_MAIN(TestDllSync)
#include "tst_dllsync.moc"
