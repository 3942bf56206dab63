// The data module and the query factory against a real PostgreSQL server: the data module's
// parameters (built-in values, KOR5100_CATALOGUE), IsPing/Open_Envir/Close_Envir, the query factory
// by connection number (6: no connection), and the failures that must give the design's result
// within seconds: an unreachable server, a server that never answers, a refused login, a missing
// table, with the message shown and never a credential in it.

#include "BusyCursor.h"
#include "DbError.h"
#include "DhExch.h"
#include "ExpectError.h"
#include "PgFixture.h"
#include "QueryFactory.h"
#include "TestSeams.h"
#include "Unv_DM.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

const char* Secret = "Tajne-Haslo-5100";

// The built-in values as configured, in plain (the program has them only scrambled).
const QString Server = QString::fromUtf8(BUILT_IN_CATALOGUE_SERVER);
const QString Database = QString::fromUtf8(BUILT_IN_CATALOGUE_DATABASE);
const QString Port = QString::fromUtf8(BUILT_IN_CATALOGUE_PORT);
const QString User = QString::fromUtf8(BUILT_IN_CATALOGUE_USER);
const QString Password = QString::fromUtf8(BUILT_IN_CATALOGUE_PASSWORD);

using Parameters = PgConnection::Parameters;

// ZConN's parameters for these values of host, dbname, port, user and password followed by extra:
// "DriverID=PG" first, every empty value left out.
Parameters expectedParameters(const QString& host, const QString& dbname, const QString& port, const QString& user,
                              const QString& password, const Parameters& extra = {})
{
    Parameters p{{QStringLiteral("DriverID"), QStringLiteral("PG")}};
    const Parameters named{{QStringLiteral("host"), host},
                           {QStringLiteral("dbname"), dbname},
                           {QStringLiteral("port"), port},
                           {QStringLiteral("user"), user},
                           {QStringLiteral("password"), password}};
    for (const auto& kv : named + extra) {
        if (!kv.second.isEmpty())
            p.append(kv);
    }
    return p;
}

// A TCP socket on 127.0.0.1 with a port the kernel chose. listening: connections are accepted by
// the kernel but nobody ever answers (a stalled server); otherwise the port is closed again at
// once, so a connection is refused.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        if (listening) {
            listen(m_fd, 8);
        } else {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackPort()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

}

class TestUnvDM : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<TUnvFDM> dm;
    QList<bool> busy;

    RecordingPrompter& shown() { return seams->prompter; }

    // KOR5100_CATALOGUE for the test database: every built-in key emptied, so libpq's environment
    // (as pg_virtualenv sets it) applies, and the fixture's database.
    QString fixtureSettings() const
    {
        return QStringLiteral("host='' port='' user='' password='' ") + pg->connectionString();
    }

    void recreate(const QString& settings)
    {
        dm.reset();
        qputenv("KOR5100_CATALOGUE", settings.toUtf8());
        dm = std::make_unique<TUnvFDM>();
    }

    bool messagesHold(const QString& text) const
    {
        for (const QString& t : seams->prompter.texts()) {
            if (t.contains(text))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_unv_dm"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString error;
        QVERIFY2(pg->execFile(QFINDTESTDATA("../../sql/catalogue.sql"), &error), qPrintable(error));
        QVERIFY2(pg->exec(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) VALUES "
                                         "('Korvet','KRV','Kadry','KIP','Standard','STD'),"
                                         "('Korvet','KRV','Kadry','KIP','Pro','PRO')"),
                          &error),
                 qPrintable(error));
        seams = std::make_unique<TestSeams>();
        SetBusyHook([this](bool b) { busy << b; });
    }

    void cleanupTestCase()
    {
        SetBusyHook({});
        dm.reset();
        qunsetenv("KOR5100_CATALOGUE");
        seams.reset();
        pg.reset();
    }

    void init()
    {
        DbKind = bzPG;
        LastOpFailed = false;
        shown().clear();
        busy.clear();
        recreate(fixtureSettings());
    }

    void singleInstance()
    {
        QCOMPARE(UnvFDM, dm.get());
        {
            TUnvFDM second;
            QCOMPARE(UnvFDM, dm.get());
        }
        QCOMPARE(UnvFDM, dm.get());
        dm.reset();
        QCOMPARE(UnvFDM, static_cast<TUnvFDM*>(nullptr));
    }

    void builtInParameters()
    {
        dm.reset();
        qunsetenv("KOR5100_CATALOGUE");
        TUnvFDM module;
        QCOMPARE(module.ZConN.parameters(), expectedParameters(Server, Database, Port, User, Password));
        QVERIFY(!module.ZConN.isOpen());
        for (const PgConnection* spare : {&module.ZConL, &module.ZConE, &module.ZConI, &module.ZConK})
            QCOMPARE(spare->parameters(), module.ZConN.parameters());
        const Parameters updateMonitor = module.ZConN.parameters() + Parameters{{QStringLiteral("CharacterSet"), QStringLiteral("UTF8")}};
        QCOMPARE(module.ZConFa.parameters(), updateMonitor);
    }

    // KOR5100_CATALOGUE as libpq reads it: each key it gives replaces the built-in one, keys it
    // adds follow in libpq's order, an empty value drops the key.
    void settings_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<Parameters>("expected");
        QTest::newRow("keywords: blanks, quotes, several hosts")
            << QStringLiteral("host = db1,db2  dbname='kadry 2\\'24' port=5433")
            << expectedParameters(QStringLiteral("db1,db2"), QStringLiteral("kadry 2'24"), QStringLiteral("5433"), User,
                                  Password);
        QTest::newRow("added keys") << QStringLiteral("sslmode=require connect_timeout=2")
                                    << expectedParameters(Server, Database, Port, User, Password,
                                                          {{QStringLiteral("connect_timeout"), QStringLiteral("2")},
                                                           {QStringLiteral("sslmode"), QStringLiteral("require")}});
        QTest::newRow("empty values drop built-in keys")
            << QStringLiteral("host='' port='' user='' password='' dbname=x")
            << expectedParameters({}, QStringLiteral("x"), {}, {}, {});
        QTest::newRow("URI: password with # in the query") << QStringLiteral("postgresql://db/kor?password=a#b")
                                                           << expectedParameters(QStringLiteral("db"), QStringLiteral("kor"),
                                                                                 Port, User, QStringLiteral("a#b"));
        QTest::newRow("URI: password with # before the host")
            << QStringLiteral("postgresql://kor:p#ss@db/kor5100")
            << expectedParameters(QStringLiteral("db"), QStringLiteral("kor5100"), Port, QStringLiteral("kor"),
                                  QStringLiteral("p#ss"));
        QTest::newRow("URI: user with ?") << QStringLiteral("postgresql://us?er@db/kor5100")
                                          << expectedParameters(QStringLiteral("db"), QStringLiteral("kor5100"), Port,
                                                                QStringLiteral("us?er"), Password);
        QTest::newRow("URI: socket folder") << QStringLiteral("postgresql:///kor5100?host=%2Fvar%2Frun%2Fpostgresql")
                                            << expectedParameters(QStringLiteral("/var/run/postgresql"),
                                                                  QStringLiteral("kor5100"), Port, User, Password);
        QTest::newRow("URI: several hosts and ports")
            << QStringLiteral("postgresql://db1:5433,db2:5434/kor")
            << expectedParameters(QStringLiteral("db1,db2"), QStringLiteral("kor"), QStringLiteral("5433,5434"), User,
                                  Password);
        QTest::newRow("URI: several hosts, no ports") << QStringLiteral("postgresql://db1,db2/kor")
                                                      << expectedParameters(QStringLiteral("db1,db2"), QStringLiteral("kor"),
                                                                            QStringLiteral(","), User, Password);
        QTest::newRow("URI: encoded parts, added key")
            << QStringLiteral("postgresql://jan:tajne%20has%C5%82o@db.local:5433/katalog?sslmode=require")
            << expectedParameters(QStringLiteral("db.local"), QStringLiteral("katalog"), QStringLiteral("5433"),
                                  QStringLiteral("jan"), QStringLiteral("tajne hasło"),
                                  {{QStringLiteral("sslmode"), QStringLiteral("require")}});
    }
    void settings()
    {
        QFETCH(QString, env);
        QFETCH(Parameters, expected);
        recreate(env);
        QCOMPARE(dm->ZConN.parameters(), expected);
        QVERIFY(!dm->ZConN.isOpen()); // making the module does not connect
    }

    // A text libpq refuses stops the start: no module, and a message that names the variable
    // but repeats nothing of its value.
    void refusedSettings_data()
    {
        QTest::addColumn<QString>("env");
        QTest::newRow("unterminated quote") << QStringLiteral("dbname='unterminated ") + QLatin1String(Secret);
        QTest::newRow("no =") << QStringLiteral("host=h ") + QLatin1String(Secret);
        QTest::newRow("unknown keyword") << QLatin1String(Secret) + QStringLiteral("=1");
        QTest::newRow("unknown URI parameter") << QStringLiteral("postgresql://h/d?") + QLatin1String(Secret) + QStringLiteral("=1");
    }
    void refusedSettings()
    {
        QFETCH(QString, env);
        dm.reset();
        qputenv("KOR5100_CATALOGUE", env.toUtf8());
        const auto restore = qScopeGuard([this] { recreate(fixtureSettings()); });
        const auto e = Thrown<EDatabaseError>([&] { TUnvFDM module; });
        QVERIFY2(e, "the data module was made");
        QVERIFY2(e->message().contains(QStringLiteral("KOR5100_CATALOGUE")), qPrintable(e->message()));
        QVERIFY(!e->message().contains(QLatin1String(Secret)));
        QCOMPARE(UnvFDM, static_cast<TUnvFDM*>(nullptr));
    }

    void pingOpenClose()
    {
        QVERIFY(dm->IsPing());
        QVERIFY(dm->ZConN.isOpen());
        QCOMPARE(busy, (QList<bool>{true, false}));
        dm->Close_Envir();
        QVERIFY(!dm->ZConN.isOpen());
        dm->Close_Envir(); // closed already: nothing
        QVERIFY(dm->Open_Envir());
        QVERIFY(dm->ZConN.isOpen());
        QVERIFY(dm->Open_Envir());
        QVERIFY(dm->ZConN.isOpen());
        QVERIFY(shown().texts().isEmpty());
    }

    void datasetOnZConN()
    {
        Dataset q(&dm->ZConN, QStringLiteral("QSys_"));
        busy.clear();
        QCOMPARE(OpenSql(q, QStringLiteral("Select * From env.\"STMS0000\" Order by firm,syst,opcja,id")), 2);
        QCOMPARE(busy, (QList<bool>{true, false}));
        QVERIFY(dm->ZConN.isOpen()); // a dataset connects by itself
    }

    // ---- the query factory

    // Every connection reaches the catalogue of the settings as the module made it, none
    // libpq's default server.
    void factoryConnections()
    {
        for (int i = 0; i <= 5; ++i) {
            std::unique_ptr<Dataset> q;
            QCOMPARE(OpenOnConnection(q, QStringLiteral("Select id,opcsmb From env.\"STMS0000\" Order by id"), true,
                                      QString(), true, i),
                     2);
            QVERIFY(q);
            QCOMPARE(q->connection(), static_cast<DbConnection*>(dm->ConnectionByIndex(i)));
            QCOMPARE(q->keyField(), QStringLiteral("id"));
            QVERIFY(!LastOpFailed);
        }
        QVERIFY(dm->ZConFa.isOpen());
        QVERIFY(shown().texts().isEmpty());
    }

    void factoryKeepsOrReplacesQuery()
    {
        std::unique_ptr<Dataset> q;
        QCOMPARE(OpenOnConnection(q, QStringLiteral("Select opcsmb From env.\"STMS0000\""), false, QStringLiteral("opcsmb"),
                                  false, 0),
                 2);
        QCOMPARE(q->keyField(), QStringLiteral("opcsmb"));
        Dataset* first = q.get();
        QCOMPARE(OpenOnConnection(q, QStringLiteral("Select id From env.\"STMS0000\" Where opcsmb='PRO'"), false,
                                  QString(), true, 0),
                 1);
        QCOMPARE(q.get(), first); // not forced, kept
        QCOMPARE(q->keyField(), QStringLiteral("opcsmb"));
        QCOMPARE(OpenOnConnection(q, QStringLiteral("Select id From env.\"STMS0000\""), true, QString(), true, 0), 2);
        QCOMPARE(q->keyField(), QStringLiteral("id"));
    }

    void factoryWritesThroughKey()
    {
        std::unique_ptr<Dataset> q;
        QCOMPARE(OpenOnConnection(q, QStringLiteral("Select id,opcja From env.\"STMS0000\" Where opcsmb='PRO'"), true,
                                  QStringLiteral("id"), true, 0),
                 1);
        q->edit();
        q->fieldByName(QStringLiteral("opcja")).setString(QStringLiteral("Profesjonalna"));
        q->post();
        QCOMPARE(pg->scalar(QStringLiteral("select opcja from env.\"STMS0000\" where opcsmb='PRO'")),
                 QStringLiteral("Profesjonalna"));
    }

    void factoryConnectionSix()
    {
        std::unique_ptr<Dataset> q;
        QCOMPARE(OpenOnConnection(q, QStringLiteral("Select * From env.\"STMS0000\""), true, QStringLiteral("id"), true, 6), 0);
        QVERIFY(q);
        QCOMPARE(q->connection(), static_cast<DbConnection*>(nullptr));
        QVERIFY(LastOpFailed);
        QVERIFY(!q->isOpen());
        QCOMPARE(shown().texts().size(), 2);
        QCOMPARE(shown().texts().at(0), QStringLiteral("Exception class name = EDatabaseError"));
        QVERIFY2(shown().texts().at(1).startsWith(QStringLiteral("Exception message = ")), qPrintable(shown().texts().at(1)));
        QVERIFY2(shown().texts().at(1).contains(QStringLiteral("Connection")), qPrintable(shown().texts().at(1)));
        QCOMPARE(dm->ConnectionByIndex(6), static_cast<PgConnection*>(nullptr));
        QCOMPARE(dm->ConnectionByIndex(-1), static_cast<PgConnection*>(nullptr));
        QCOMPARE(dm->ConnectionByIndex(255), static_cast<PgConnection*>(nullptr));
    }

    void execOnConnection()
    {
        ExecOnConnection(QStringLiteral(" Update env.\"STMS0000\" Set versd='2024-01-05' Where opcsmb='STD'"), 0);
        QVERIFY(!LastOpFailed);
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where opcsmb='STD'")), QStringLiteral("2024-01-05"));
        QVERIFY(shown().texts().isEmpty());

        ExecOnConnection(QStringLiteral(" Update env.\"STMS0000\" Set versd='' Where opcsmb='STD'"), 6);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where opcsmb='STD'")), QStringLiteral("2024-01-05"));

        // ShowErr is true: bzMS shows, bzSQ does not
        shown().clear();
        DbKind = bzMS;
        ExecOnConnection(QStringLiteral("Update nope Set x=1"), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
        shown().clear();
        DbKind = bzSQ;
        ExecOnConnection(QStringLiteral("Update nope Set x=1"), 0);
        QVERIFY(LastOpFailed);
        QVERIFY(shown().texts().isEmpty());
    }

    void missingTable()
    {
        std::unique_ptr<Dataset> q;
        QCOMPARE(OpenOnConnection(q, QStringLiteral("Select * From env.\"MENU0000\""), true, QString(), true, 0), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
        QVERIFY(messagesHold(QStringLiteral("MENU0000")));
    }

    // ---- a server that cannot be reached

    void unreachableServer()
    {
        LoopbackPort closed(false);
        QVERIFY(closed.port() > 0);
        recreate(QStringLiteral("host=127.0.0.1 port=%1 dbname=kor5100 user=kor5100 password=%2")
                     .arg(closed.port())
                     .arg(QLatin1String(Secret)));
        QElapsedTimer t;
        t.start();
        QVERIFY(!dm->IsPing());
        QVERIFY(!dm->ZConN.isOpen());
        QVERIFY(!dm->Open_Envir());
        QVERIFY(!dm->ZConN.isOpen());
        QVERIFY(shown().texts().isEmpty()); // silently
        QCOMPARE(busy, (QList<bool>{true, false, true, false}));

        Dataset q(&dm->ZConN, QStringLiteral("QSys_"));
        QCOMPARE(OpenSql(q, QStringLiteral("Select * From env.\"STMS0000\"")), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
        QCOMPARE(shown().texts().at(0), QStringLiteral("Exception class name = EPgError"));
        QVERIFY(!messagesHold(QLatin1String(Secret)));
        QVERIFY(!ExecSql(q, QStringLiteral("Update env.\"STMS0000\" Set versd=''"), skUpdate, true));
        QVERIFY(LastOpFailed);
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    }

    void serverThatNeverAnswers()
    {
        LoopbackPort stalled(true);
        QVERIFY(stalled.port() > 0);
        recreate(QStringLiteral("host=127.0.0.1 port=%1 dbname=kor5100 connect_timeout=2").arg(stalled.port()));
        QElapsedTimer t;
        t.start();
        QVERIFY(!dm->IsPing());
        const qint64 ping = t.elapsed();
        QVERIFY2(ping < 8000, qPrintable(QString::number(ping)));
        QVERIFY(!dm->ZConN.isOpen());

        t.restart();
        Dataset q(&dm->ZConN);
        QCOMPARE(OpenSql(q, QStringLiteral("Select 1")), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
        QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
    }

    void defaultTimeoutAnswersWithinSeconds()
    {
        LoopbackPort stalled(true);
        recreate(QStringLiteral("host=127.0.0.1 port=%1 dbname=kor5100").arg(stalled.port()));
        QElapsedTimer t;
        t.start();
        QVERIFY(!dm->IsPing());
        QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
    }

    void refusedLogin()
    {
        recreate(fixtureSettings() + QStringLiteral(" user=kt_no_such_user_5100 password=") + QLatin1String(Secret));
        QVERIFY(!dm->IsPing());
        QVERIFY(!dm->Open_Envir());
        QVERIFY(shown().texts().isEmpty());

        Dataset q(&dm->ZConN);
        QCOMPARE(OpenSql(q, QStringLiteral("Select * From env.\"STMS0000\"")), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
        QCOMPARE(shown().texts().at(0), QStringLiteral("Exception class name = EPgError"));
        QVERIFY(messagesHold(QStringLiteral("kt_no_such_user_5100")));
        QVERIFY(!messagesHold(QLatin1String(Secret)));
    }
};

QTEST_GUILESS_MAIN(TestUnvDM)
#include "tst_Unv_DM.moc"
