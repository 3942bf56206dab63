// Access settings: built-in values, KOR5100_CATALOGUE / KOR5100_FTP overrides, empty keys left out,
// no credentials in descriptions.

#include "AccessSettings.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Params = ConnParams;

class TestAccessSettings : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        qunsetenv("KOR5100_CATALOGUE");
        qunsetenv("KOR5100_FTP");
    }
    void cleanup() { init(); }

    void builtInOrder()
    {
        const Params p = BuiltInCatalogueParams();
        QCOMPARE(p.size(), 5);
        QCOMPARE(p.at(0).first, QStringLiteral("host"));
        QCOMPARE(p.at(1).first, QStringLiteral("dbname"));
        QCOMPARE(p.at(2).first, QStringLiteral("port"));
        QCOMPARE(p.at(3).first, QStringLiteral("user"));
        QCOMPARE(p.at(4).first, QStringLiteral("password"));
    }

    void parseKeywordValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Params>("expected");
        QTest::newRow("plain") << "host=db port=5433 dbname=kor"
                               << Params{{u"host"_s, u"db"_s}, {u"port"_s, u"5433"_s}, {u"dbname"_s, u"kor"_s}};
        QTest::newRow("spaces around =") << "  host = db   user= jan "
                                         << Params{{u"host"_s, u"db"_s}, {u"user"_s, u"jan"_s}};
        QTest::newRow("quoted") << "password='a b\\'c\\\\d' dbname=x"
                                << Params{{u"password"_s, u"a b'c\\d"_s}, {u"dbname"_s, u"x"_s}};
        QTest::newRow("empty quoted") << u"password='' host=h"_s << Params{{u"password"_s, u""_s}, {u"host"_s, u"h"_s}};
        // as in libpq, blanks after "=" are skipped: an empty value must be written ''
        QTest::newRow("blank after =") << u"host= port=1"_s << Params{{u"host"_s, u"port=1"_s}};
        QTest::newRow("empty at end") << u"port=1 host="_s << Params{{u"port"_s, u"1"_s}, {u"host"_s, u""_s}};
        QTest::newRow("later wins") << u"host=a host=b"_s << Params{{u"host"_s, u"b"_s}};
    }
    void parseKeywordValue()
    {
        QFETCH(QString, text);
        QFETCH(Params, expected);
        Params p;
        QVERIFY(ParseConnString(text, p));
        QCOMPARE(p, expected);
    }

    void parseUri()
    {
        Params p;
        QVERIFY(ParseConnString(QStringLiteral("postgresql://jan:tajne%20has%C5%82o@db.local:5433/katalog?sslmode=require"), p));
        QCOMPARE(ParamValue(p, u"host"_s), QStringLiteral("db.local"));
        QCOMPARE(ParamValue(p, u"port"_s), QStringLiteral("5433"));
        QCOMPARE(ParamValue(p, u"dbname"_s), QStringLiteral("katalog"));
        QCOMPARE(ParamValue(p, u"user"_s), QStringLiteral("jan"));
        QCOMPARE(ParamValue(p, u"password"_s), QStringLiteral("tajne hasło"));
        QCOMPARE(ParamValue(p, u"sslmode"_s), QStringLiteral("require"));
    }

    void malformed()
    {
        Params p;
        QString error;
        QVERIFY(!ParseConnString(QStringLiteral("host=a password='secret"), p, &error));
        QVERIFY(!error.contains(QStringLiteral("secret")));
        QVERIFY(!ParseConnString(QStringLiteral("hostsecret"), p, &error));
        QVERIFY(!error.isEmpty());
    }

    void mergeReplacesInPlaceAndDropsEmpty()
    {
        const Params base{{u"host"_s, u"h"_s}, {u"dbname"_s, u"d"_s}, {u"port"_s, u"5432"_s}, {u"user"_s, u"u"_s}, {u"password"_s, u""_s}};
        const Params over{{u"port"_s, u"6000"_s}, {u"host"_s, u""_s}, {u"sslmode"_s, u"disable"_s}};
        QCOMPARE(MergeConnParams(base, over),
                 (Params{{u"dbname"_s, u"d"_s}, {u"port"_s, u"6000"_s}, {u"user"_s, u"u"_s}, {u"sslmode"_s, u"disable"_s}}));
    }

    void environmentOverrides()
    {
        qputenv("KOR5100_CATALOGUE", "dbname=inna port=7777 password='' connect_timeout=2");
        QString error;
        const Params p = CatalogueParams(&error);
        QVERIFY(error.isEmpty());
        QCOMPARE(ParamValue(p, u"dbname"_s), QStringLiteral("inna"));
        QCOMPARE(ParamValue(p, u"port"_s), QStringLiteral("7777"));
        QCOMPARE(ParamValue(p, u"connect_timeout"_s), QStringLiteral("2"));
        for (const auto& kv : p)
            QVERIFY2(kv.first != QStringLiteral("password"), "an empty password is left out");
        // keys it does not name keep the built-in values
        QCOMPARE(ParamValue(p, u"host"_s), ParamValue(BuiltInCatalogueParams(), u"host"_s));
    }

    void malformedEnvironmentKeepsBuiltIn()
    {
        qputenv("KOR5100_CATALOGUE", "dbname='x");
        QString error;
        const Params p = CatalogueParams(&error);
        QVERIFY(!error.isEmpty());
        QCOMPARE(p, MergeConnParams(BuiltInCatalogueParams(), {}));
    }

    void connStringRoundTrip()
    {
        const Params p{{u"host"_s, u"/tmp/x y"_s}, {u"password"_s, u"a'b\\c"_s}, {u"dbname"_s, u"Zażółć"_s}};
        Params back;
        QVERIFY(ParseConnString(ConnString(p), back));
        QCOMPARE(back, p);
    }

    void safeDescriptionHidesSecrets()
    {
        const Params p{{u"host"_s, u"db"_s}, {u"user"_s, u"jan"_s}, {u"password"_s, u"tajne"_s}, {u"sslpassword"_s, u"x1"_s}};
        const QString d = SafeDescription(p);
        QVERIFY(d.contains(QStringLiteral("host=db")));
        QVERIFY(d.contains(QStringLiteral("user=jan")));
        QVERIFY(!d.contains(QStringLiteral("tajne")));
        QVERIFY(!d.contains(QStringLiteral("x1")));
    }

    void ftpOverride()
    {
        const FtpAccess builtIn = BuiltInFtpAccess();
        QVERIFY(builtIn.port > 0);
        qputenv("KOR5100_FTP", "ftp://dll:has%C5%82o@127.0.0.1:2121/");
        const FtpAccess a = FtpAccessSettings();
        QCOMPARE(a.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(a.port, 2121);
        QCOMPARE(a.user, QStringLiteral("dll"));
        QCOMPARE(a.password, QStringLiteral("hasło"));

        qputenv("KOR5100_FTP", "ftp://ftp.example:2100/");
        const FtpAccess b = FtpAccessSettings();
        QCOMPARE(b.host, QStringLiteral("ftp.example"));
        QCOMPARE(b.port, 2100);
        QCOMPARE(b.user, builtIn.user);
        QCOMPARE(b.password, builtIn.password);

        qputenv("KOR5100_FTP", "http://nie/");
        QCOMPARE(FtpAccessSettings().host, builtIn.host);
    }
};

QTEST_GUILESS_MAIN(TestAccessSettings)
#include "tst_AccessSettings.moc"
