// Access settings: the built-in values read back as they were configured, and KOR5100_FTP over
// them. (KOR5100_CATALOGUE is read by the data module: tst_Unv_DM.)

#include "AccessSettings.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The configured values, as the build passed them in plain: the program itself has them only
// scrambled.
const QString Server = QString::fromUtf8(BUILT_IN_CATALOGUE_SERVER);
const QString Database = QString::fromUtf8(BUILT_IN_CATALOGUE_DATABASE);
const QString Port = QString::fromUtf8(BUILT_IN_CATALOGUE_PORT);
const QString User = QString::fromUtf8(BUILT_IN_CATALOGUE_USER);
const QString Password = QString::fromUtf8(BUILT_IN_CATALOGUE_PASSWORD);
const QString FtpHost = QString::fromUtf8(BUILT_IN_FTP_HOST);
const int FtpPort = QString::fromUtf8(BUILT_IN_FTP_PORT).toInt();
const QString FtpUser = QString::fromUtf8(BUILT_IN_FTP_USER);
const QString FtpPassword = QString::fromUtf8(BUILT_IN_FTP_PASSWORD);

}

class TestAccessSettings : public QObject {
    Q_OBJECT

private slots:
    void init() { qunsetenv("KOR5100_FTP"); }

    void builtInCatalogue()
    {
        QCOMPARE(BuiltInCatalogueParams(), (ConnParams{{u"host"_s, Server},
                                                       {u"dbname"_s, Database},
                                                       {u"port"_s, Port},
                                                       {u"user"_s, User},
                                                       {u"password"_s, Password}}));
    }

    void ftp_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("unset: built-in") << QByteArray() << FtpHost << FtpPort << FtpUser << FtpPassword;
        QTest::newRow("every part, encoded") << QByteArray("ftp://dll:has%C5%82o@127.0.0.1:2121/") << u"127.0.0.1"_s
                                             << 2121 << u"dll"_s << u"hasło"_s;
        QTest::newRow("host and port only") << QByteArray("ftp://ftp.example:2100/") << u"ftp.example"_s << 2100
                                            << FtpUser << FtpPassword;
        QTest::newRow("no ftp URL: built-in") << QByteArray("http://nie/") << FtpHost << FtpPort << FtpUser
                                              << FtpPassword;
    }
    void ftp()
    {
        QFETCH(QByteArray, env);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        if (!env.isNull())
            qputenv("KOR5100_FTP", env);
        const FtpAccess a = FtpAccessSettings();
        QCOMPARE(a.host, host);
        QCOMPARE(a.port, port);
        QCOMPARE(a.user, user);
        QCOMPARE(a.password, password);
    }
};

QTEST_GUILESS_MAIN(TestAccessSettings)
#include "tst_AccessSettings.moc"
