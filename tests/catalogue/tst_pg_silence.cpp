// A catalogue server that stays connected and stops answering, reached through a proxy that
// forwards until told to stall: every way a statement runs (a body read, rows one at a time, a
// text of several statements, a body upload) fails within the silence limit with the message
// naming the host, and the connection works again afterwards.

#include "BodyStream.h"
#include "DbError.h"
#include "ExpectError.h"
#include "PgConnection.h"
#include "PgFixture.h"
#include "StallingProxy.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace {

enum class Statement { BodyRead, RowsOneAtATime, SeveralStatements, BodyUpload };

constexpr qint64 BodyBytes = 2 * 1024 * 1024;
// More than the socket buffers of both sides of the proxy hold, so that sending has to wait.
constexpr qint64 UploadBytes = 24 * 1024 * 1024;

}

Q_DECLARE_METATYPE(Statement)

class TestPgSilence : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    const BodyColumn where{QStringLiteral("t"), QStringLiteral("body"), QStringLiteral("id")};

    void run(Statement statement, PgConnection& con)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        switch (statement) {
        case Statement::BodyRead:
            fetchBodyInto(con, 1, out, QStringLiteral("body.bin"), where);
            break;
        case Statement::RowsOneAtATime:
            fetchSmallBodies(con, {1}, BodyBytes, [](qint64, const char*, qint64) {}, where);
            break;
        case Statement::SeveralStatements:
            con.execute(QStringLiteral("select body from t; select 1"));
            break;
        case Statement::BodyUpload:
            con.execute(QStringLiteral("update t set body = $1 where id = 2"),
                        {QVariant(QByteArray(UploadBytes, 'u'))});
            break;
        }
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_pg_silence"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString error;
        QVERIFY2(pg->exec(QStringLiteral("create table t (id integer primary key, body bytea);"
                                         "alter table t alter column body set storage external;"
                                         "insert into t values (1, convert_to(repeat('b', %1), 'UTF8')), (2, null)")
                              .arg(BodyBytes),
                          &error),
                 qPrintable(error));
    }

    void cleanupTestCase() { pg.reset(); }

    void silentServer_data()
    {
        QTest::addColumn<Statement>("statement");
        QTest::addColumn<qint64>("bytesBeforeSilence");
        QTest::newRow("body read, silent in the middle of the value") << Statement::BodyRead << qint64(100000);
        QTest::newRow("rows one at a time, silent in the middle of a row") << Statement::RowsOneAtATime << qint64(100000);
        QTest::newRow("several statements, silent in the middle of a result") << Statement::SeveralStatements << qint64(100000);
        QTest::newRow("body upload, the server stops reading") << Statement::BodyUpload << qint64(0);
    }
    void silentServer()
    {
        QFETCH(Statement, statement);
        QFETCH(qint64, bytesBeforeSilence);
        StallingProxy proxy;
        QVERIFY2(proxy.start(), qPrintable(proxy.error()));
        PgConnection con({{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("port"), QString::number(proxy.port())},
                          {QStringLiteral("dbname"), pg->databaseName()}});
        con.setSilenceLimit(1);
        con.open();
        QVERIFY(proxy.stall(bytesBeforeSilence));

        QElapsedTimer t;
        t.start();
        const auto e = Thrown<EDatabaseError>([&] { run(statement, con); });
        const qint64 waited = t.elapsed();
        QVERIFY2(e, "the statement ended although the server is silent");
        QCOMPARE(e->className(), QStringLiteral("EPgError"));
        QCOMPARE(e->message(), QStringLiteral("serwer 127.0.0.1 nie odpowiada od 1 s"));
        QVERIFY2(waited >= 1000 && waited < 4000, qPrintable(QString::number(waited)));
        QVERIFY(!con.isOpen());

        // The next statement connects again (the proxy forwards new connections whole).
        QCOMPARE(con.query(QStringLiteral("select length(body) from t where id = 1")).rows.value(0).value(0).toLongLong(),
                 BodyBytes);
    }
};

QTEST_GUILESS_MAIN(TestPgSilence)
#include "tst_pg_silence.moc"
