// PostgreSQL connections: parameters, time-outs, unreachable servers, ping, session settings,
// and that no password ever reaches an error text.

#include "DbError.h"
#include "ExpectError.h"
#include "PgConnection.h"
#include "PgFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Password planted in every failing connection below; the tests then check that it never shows up
// in a message or in what(), so it must be a text that cannot appear in one by chance.
const QString kSecret = QStringLiteral("S3cr3t-Pa55word");
}

// One PgFixture serves the whole class: it is built in initTestCase and dropped in
// cleanupTestCase. Each test builds and owns its own PgConnection from the fixture's parameters or
// from literal keys.
class TestDatasetConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;

    // A local port nothing listens on.
    static QString closedPort()
    {
        // Binding to loopback with port 0 lets the kernel choose a free port, getsockname reads
        // the number back, and the close releases it, so a connect there is refused at once rather
        // than timing out.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a); // port 0: the system picks one
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd); // bound, never listened: nothing accepts there
        // sin_port is in network byte order, so ntohs is needed before it becomes text; without
        // it, port 8080 would be read as 36895 on a little-endian host.
        return QString::number(ntohs(a.sin_port));
    }

private slots:
    void initTestCase()
    {
        // The fixture is named after the test. If it is not ready, QVERIFY2 fails initTestCase
        // with the fixture's own error, and QtTest then runs none of the tests.
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_dataset_connection"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
    }

    // Resetting here destroys the fixture before the test application exits.
    void cleanupTestCase() { pg.reset(); }

    void opensAndSetsSession()
    {
        // A constructed connection stays closed until open; the session settings that open applies
        // are then read back with SHOW, taking the first column of the first row.
        PgConnection c(pg->parameters());
        QVERIFY(!c.isOpen());
        c.open();
        QVERIFY(c.isOpen());
        QCOMPARE(c.query(QStringLiteral("show standard_conforming_strings")).rows.at(0).at(0).toString(), QStringLiteral("on"));
        QCOMPARE(c.query(QStringLiteral("show client_encoding")).rows.at(0).at(0).toString(), QStringLiteral("UTF8"));
        QCOMPARE(c.query(QStringLiteral("select current_database()")).rows.at(0).at(0).toString(), pg->databaseName());
        // Only checks that open set some keep-alive value; the number itself is not fixed by the
        // test.
        QVERIFY(c.query(QStringLiteral("show tcp_keepalives_idle")).rows.at(0).at(0).toString() != QString());
        c.open(); // open already: nothing
        c.close();
        QVERIFY(!c.isOpen());
        c.close(); // closed already: nothing
    }

    void emptyValuesFallBackToEnvironment()
    {
        // Empty keys are left out: PGHOST, PGPORT, PGUSER, PGPASSWORD apply.
        PgConnection c({{u"host"_s, u""_s}, {u"port"_s, u""_s}, {u"user"_s, u""_s}, {u"password"_s, u""_s}, {u"dbname"_s, pg->databaseName()}});
        c.open();
        QVERIFY(c.isOpen());
    }

    void designParameterNames()
    {
        // FireDAC names as the data module writes them; DriverID and CharacterSet are ignored.
        PgConnection c;
        // Every key is set through setParameter on a connection built without parameters, using
        // the names the data module writes instead of libpq keywords.
        c.setParameter(QStringLiteral("DriverID"), QStringLiteral("PG"));
        c.setParameter(QStringLiteral("Server"), qEnvironmentVariable("PGHOST"));
        c.setParameter(QStringLiteral("Database"), pg->databaseName());
        c.setParameter(QStringLiteral("Port"), qEnvironmentVariable("PGPORT"));
        c.setParameter(QStringLiteral("User_Name"), qEnvironmentVariable("PGUSER"));
        c.setParameter(QStringLiteral("Password"), qEnvironmentVariable("PGPASSWORD"));
        c.setParameter(QStringLiteral("CharacterSet"), QStringLiteral("LATIN2"));
        // All seven names are stored, including the two that open ignores, so parameters() reports
        // seven.
        QCOMPARE(c.parameters().size(), 7);
        c.setParameter(QStringLiteral("database"), pg->databaseName()); // replaces, case-insensitive
        QCOMPARE(c.parameters().size(), 7);
        c.open();
        // CharacterSet was set to LATIN2, yet the session still reports UTF8, which shows that the
        // key has no effect on client_encoding.
        QCOMPARE(c.query(QStringLiteral("show client_encoding")).rows.at(0).at(0).toString(), QStringLiteral("UTF8"));
    }

    // libpq's own reading, in libpq's order of keywords; a key given empty is kept.
    void connectionString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PgConnection::Parameters>("expected");
        // The expected list follows libpq's keyword order (user, password, dbname, host, port),
        // not the order in the text; the quotes around 'a b' are removed.
        QTest::newRow("keywords") << QStringLiteral("host=h1 port=6543 dbname='a b' user=u password=%1").arg(kSecret)
                                  << PgConnection::Parameters{{u"user"_s, u"u"_s},
                                                              {u"password"_s, kSecret},
                                                              {u"dbname"_s, u"a b"_s},
                                                              {u"host"_s, u"h1"_s},
                                                              {u"port"_s, u"6543"_s}};
        // host='' stays in the result as an entry with an empty value instead of being dropped,
        // unlike the empty keys that the constructor leaves out.
        QTest::newRow("empty value kept") << QStringLiteral("host='' dbname=d")
                                          << PgConnection::Parameters{{u"dbname"_s, u"d"_s}, {u"host"_s, QString()}};
        // The URI form gives the same keywords as the keyword form, in the same order, and no
        // password because the URI carries none.
        QTest::newRow("URI") << QStringLiteral("postgresql://u@h2:7000/db")
                             << PgConnection::Parameters{{u"user"_s, u"u"_s},
                                                         {u"dbname"_s, u"db"_s},
                                                         {u"host"_s, u"h2"_s},
                                                         {u"port"_s, u"7000"_s}};
    }
    void connectionString()
    {
        QFETCH(QString, text);
        QFETCH(PgConnection::Parameters, expected);
        // parseConnectionString is static and needs no connection; the whole parameter list is
        // compared, order included.
        QCOMPARE(PgConnection::parseConnectionString(text), expected);
    }

    // A text libpq refuses: one message, whatever the fault, with nothing of the text in it.
    void malformedConnectionString_data()
    {
        QTest::addColumn<QString>("text");
        // Each malformed text carries kSecret in a different place, yet every one must yield the
        // same fixed message, so no part of the input can leak.
        QTest::newRow("unterminated quote") << QStringLiteral("host=h password='%1").arg(kSecret);
        QTest::newRow("no =") << QStringLiteral("host=h %1").arg(kSecret);
        QTest::newRow("unknown URI parameter") << QStringLiteral("postgresql://h/d?%1=1").arg(kSecret);
    }
    void malformedConnectionString()
    {
        QFETCH(QString, text);
        // Thrown runs the lambda and yields the caught exception, or nothing when none was thrown,
        // hence the QVERIFY2 before any use of e.
        const auto e = Thrown<EDatabaseError>([&] { PgConnection::parseConnectionString(text); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("EPgError"));
        QCOMPARE(e->message(), QStringLiteral("invalid connection string"));
    }

    void closedPortFailsCleanly()
    {
        // All five keys are given, so nothing comes from the environment, and the password is the
        // planted secret.
        PgConnection c({{u"host"_s, u"127.0.0.1"_s}, {u"port"_s, closedPort()}, {u"dbname"_s, u"x"_s}, {u"user"_s, u"u"_s}, {u"password"_s, kSecret}});
        QElapsedTimer t;
        t.start();
        const auto e = Thrown<EDatabaseError>([&] { c.open(); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("EPgError"));
        QVERIFY(!e->message().isEmpty());
        QVERIFY2(!e->message().contains(kSecret), qPrintable(e->message()));
        // what() is checked as well as message(), because the two texts may be built separately.
        QVERIFY2(!QString::fromUtf8(e->what()).contains(kSecret), e->what());
        // A refused port must fail fast; 6000 ms leaves room above the 5 s default connect
        // time-out, so the check shows the failure was not a time-out.
        QVERIFY(t.elapsed() < 6000);
        QVERIFY(!c.isOpen());
        // After a failed open, ping returns false instead of throwing, and the connection stays
        // closed; query, however, throws.
        QVERIFY(!c.ping());
        QVERIFY(!c.isOpen());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.query(QStringLiteral("select 1")));
    }

    void unreachableServerFailsWithinTimeout()
    {
        // A non-routed address: either refused at once or given up after connect_timeout (5 s).
        PgConnection c({{u"host"_s, u"10.255.255.1"_s}, {u"dbname"_s, u"x"_s}, {u"user"_s, u"u"_s}, {u"password"_s, kSecret}});
        QElapsedTimer t;
        t.start();
        // ping is tried first and must answer false within 8000 ms, the 5 s default time-out plus
        // margin.
        QVERIFY(!c.ping());
        QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!c.isOpen());
        // The timer restarts so that the open attempt is measured on its own.
        t.restart();
        const auto e = Thrown<EDatabaseError>([&] { c.open(); });
        QVERIFY2(e, "no exception");
        QVERIFY(!e->message().contains(kSecret));
        QVERIFY(t.elapsed() < 8000);
        // a time-out of the caller's
        c.setParameter(QStringLiteral("connect_timeout"), QStringLiteral("2"));
        t.restart();
        QVERIFY(!c.ping());
        // With connect_timeout at 2 s, the bound drops to 4000 ms, twice the time-out.
        QVERIFY(t.elapsed() < 4000);
    }

    void silentServerTimesOut()
    {
        // A port that takes the TCP connection but never answers: connect_timeout ends the wait.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The socket is bound to a kernel-chosen loopback port and listens with a backlog of 8.
        // The kernel completes the TCP handshake without any accept, and nothing is ever sent, so
        // the client waits for a server reply that never comes.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        QCOMPARE(::listen(fd, 8), 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        const QString port = QString::number(ntohs(a.sin_port));

        // No user key is given, so the user comes from whatever the connection falls back to; the
        // test only cares about the wait.
        PgConnection c({{u"host"_s, u"127.0.0.1"_s}, {u"port"_s, port}, {u"dbname"_s, u"x"_s}, {u"password"_s, kSecret}});
        c.setParameter(QStringLiteral("connect_timeout"), QStringLiteral("2"));
        QElapsedTimer t;
        t.start();
        const auto e = Thrown<EDatabaseError>([&] { c.open(); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("EPgError"));
        QVERIFY2(e->message().contains(QStringLiteral("timeout")), qPrintable(e->message()));
        QVERIFY(!e->message().contains(kSecret));
        // The lower bound of 1500 ms shows that the client really waited for the 2 s time-out
        // instead of being refused; the upper bound of 4000 ms shows that it stopped.
        QVERIFY2(t.elapsed() >= 1500 && t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        // the default time-out is 5 s
        c.setParameter(QStringLiteral("connect_timeout"), QString());
        t.restart();
        QVERIFY(!c.ping());
        QVERIFY2(t.elapsed() >= 4000 && t.elapsed() < 7000, qPrintable(QString::number(t.elapsed())));
        ::close(fd);
    }

    void wrongPasswordNeverShown()
    {
        // The DO block ignores duplicate_object, so a role left over from an earlier run does not
        // make the statement fail.
        pg->exec(QStringLiteral("DO $$BEGIN CREATE ROLE kt_pw_user LOGIN PASSWORD 'right-one'; "
                                "EXCEPTION WHEN duplicate_object THEN NULL; END$$"));
        // The user exists but is given the wrong password; the host is pinned to TCP on 127.0.0.1.
        PgConnection c({{u"host"_s, u"127.0.0.1"_s}, {u"dbname"_s, pg->databaseName()}, {u"user"_s, u"kt_pw_user"_s}, {u"password"_s, kSecret}});
        // Both outcomes pass: a cluster that trusts local TCP logins lets the user in, and only a
        // rejected login has a message to inspect.
        try {
            c.open();
            // a cluster that trusts local TCP logins lets the user in: nothing to check then
            c.close();
        } catch (const EDatabaseError& e) {
            QVERIFY2(!e.message().contains(kSecret), qPrintable(e.message()));
            // Besides the secret itself, no connection-string fragment such as password= may
            // appear in the message.
            QVERIFY(!e.message().contains(QStringLiteral("password=")));
        }
        // The role is dropped so that the next run starts without it.
        pg->exec(QStringLiteral("DROP ROLE IF EXISTS kt_pw_user"));
    }

    void pingConnectsWhenClosed()
    {
        // ping on a closed connection opens it and reports true; a second ping on the now open
        // connection also returns true.
        PgConnection c(pg->parameters());
        QVERIFY(c.ping());
        QVERIFY(c.isOpen());
        QVERIFY(c.ping());
        c.close();
        QVERIFY(!c.isOpen());
    }

    void missingDatabase()
    {
        // Only dbname is given, so the server comes from the environment. The database does not
        // exist there, so ping answers false and open throws a message that names the database.
        PgConnection c(PgConnection::Parameters{{u"dbname"_s, u"kt_no_such_database"_s}});
        QVERIFY(!c.ping());
        const auto e = Thrown<EDatabaseError>([&] { c.open(); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("EPgError"));
        QVERIFY2(e->message().contains(QStringLiteral("kt_no_such_database")), qPrintable(e->message()));
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestDatasetConnection)
#include "tst_dataset_connection.moc"
