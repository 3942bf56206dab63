// Access settings: built-in values, KOR5100_CATALOGUE / KOR5100_FTP overrides, empty keys left out,
// no credentials in descriptions.

#include "AccessSettings.h"

#include <QTest>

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
                               << Params{{"host", "db"}, {"port", "5433"}, {"dbname", "kor"}};
        QTest::newRow("spaces around =") << "  host = db   user= jan "
                                         << Params{{"host", "db"}, {"user", "jan"}};
        QTest::newRow("quoted") << "password='a b\\'c\\\\d' dbname=x"
                                << Params{{"password", "a b'c\\d"}, {"dbname", "x"}};
        QTest::newRow("empty quoted") << "password='' host=h" << Params{{"password", ""}, {"host", "h"}};
        // as in libpq, blanks after "=" are skipped: an empty value must be written ''
        QTest::newRow("blank after =") << "host= port=1" << Params{{"host", "port=1"}};
        QTest::newRow("empty at end") << "port=1 host=" << Params{{"port", "1"}, {"host", ""}};
        QTest::newRow("later wins") << "host=a host=b" << Params{{"host", "b"}};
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
        QCOMPARE(ParamValue(p, "host"), QStringLiteral("db.local"));
        QCOMPARE(ParamValue(p, "port"), QStringLiteral("5433"));
        QCOMPARE(ParamValue(p, "dbname"), QStringLiteral("katalog"));
        QCOMPARE(ParamValue(p, "user"), QStringLiteral("jan"));
        QCOMPARE(ParamValue(p, "password"), QStringLiteral("tajne hasło"));
        QCOMPARE(ParamValue(p, "sslmode"), QStringLiteral("require"));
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
        const Params base{{"host", "h"}, {"dbname", "d"}, {"port", "5432"}, {"user", "u"}, {"password", ""}};
        const Params over{{"port", "6000"}, {"host", ""}, {"sslmode", "disable"}};
        QCOMPARE(MergeConnParams(base, over),
                 (Params{{"dbname", "d"}, {"port", "6000"}, {"user", "u"}, {"sslmode", "disable"}}));
    }

    void environmentOverrides()
    {
        qputenv("KOR5100_CATALOGUE", "dbname=inna port=7777 password='' connect_timeout=2");
        QString error;
        const Params p = CatalogueParams(&error);
        QVERIFY(error.isEmpty());
        QCOMPARE(ParamValue(p, "dbname"), QStringLiteral("inna"));
        QCOMPARE(ParamValue(p, "port"), QStringLiteral("7777"));
        QCOMPARE(ParamValue(p, "connect_timeout"), QStringLiteral("2"));
        for (const auto& kv : p)
            QVERIFY2(kv.first != QStringLiteral("password"), "an empty password is left out");
        // keys it does not name keep the built-in values
        QCOMPARE(ParamValue(p, "host"), ParamValue(BuiltInCatalogueParams(), "host"));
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
        const Params p{{"host", "/tmp/x y"}, {"password", "a'b\\c"}, {"dbname", "Zażółć"}};
        Params back;
        QVERIFY(ParseConnString(ConnString(p), back));
        QCOMPARE(back, p);
    }

    void safeDescriptionHidesSecrets()
    {
        const Params p{{"host", "db"}, {"user", "jan"}, {"password", "tajne"}, {"sslpassword", "x1"}};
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
