// Dataset on real SQLite files: the comparison store's interface is the same as the catalogue's.

#include "CatalogueToString.h"
#include "Dataset.h"
#include "DbError.h"
#include "ExpectError.h"
#include "SqliteConnection.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestDatasetSqlite : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Owned connection, recreated by init and dropped by cleanup; Datasets get only the raw
    // pointer through get(), so each one must be a local that dies before cleanup runs.
    std::unique_ptr<SqliteConnection> con;

private slots:
    // Runs before every test slot: the same file path is reused, so the DROP makes each test start
    // from exactly three rows with ids 1, 2, 3 and lpk filled by its default 7.
    void init()
    {
        QVERIFY(dir.isValid());
        con = std::make_unique<SqliteConnection>(dir.filePath(QStringLiteral("Bz_Ugrd.db3")));
        con->execute(QStringLiteral(
            "DROP TABLE IF EXISTS UPGF0000;"
            "CREATE TABLE UPGF0000 (id INTEGER PRIMARY KEY AUTOINCREMENT, naz VARCHAR(30), siz INTEGER,"
            " data DATETIME, bl BOOLEAN, kwota REAL, body BLOB, lpk INTEGER DEFAULT 7, note TEXT);"
            "INSERT INTO UPGF0000 (naz,siz,data,bl,kwota,body,note) VALUES"
            " ('a.exe',10,'2023-11-17 18:29:15',1,1.5,x'00ff',NULL),"
            " ('b.dll',20,'2023-11-17',0,NULL,NULL,'x'),"
            " (NULL,NULL,NULL,NULL,NULL,NULL,NULL)"));
    }

    void cleanup()
    {
        // Closes the connection after each slot so the next init opens the file again from
        // scratch.
        con.reset();
    }

    // Declared column types drive the field types, and a NULL column reads back as an empty
    // string, 0 or an invalid date-time instead of throwing.
    void typesAndNulls()
    {
        Dataset q(con.get(), QStringLiteral("QUpg_"));
        q.setSql(QStringLiteral("select * from UPGF0000 order by id"));
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.fieldByName(u"id"_s).type(), FieldType::Int64);
        QCOMPARE(q.fieldByName(u"naz"_s).type(), FieldType::Text);
        QCOMPARE(q.fieldByName(u"data"_s).type(), FieldType::DateTime);
        QCOMPARE(q.fieldByName(u"bl"_s).type(), FieldType::Boolean);
        QCOMPARE(q.fieldByName(u"kwota"_s).type(), FieldType::Double);
        QCOMPARE(q.fieldByName(u"body"_s).type(), FieldType::Bytes);
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("a.exe"));
        QCOMPARE(q.fieldByName(u"siz"_s).asInteger(), 10);
        QCOMPARE(q.fieldByName(u"data"_s).asDateTime(), QDateTime(QDate(2023, 11, 17), QTime(18, 29, 15)));
        QCOMPARE(q.fieldByName(u"data"_s).asString(), QStringLiteral("2023-11-17 18:29:15"));
        QCOMPARE(q.fieldByName(u"bl"_s).asBoolean(), true);
        QCOMPARE(q.fieldByName(u"kwota"_s).asFloat(), 1.5);
        QCOMPARE(q.fieldByName(u"body"_s).asBytes(), QByteArray("\x00\xff", 2));
        q.next();
        // The date-only value comes back as stored, without a midnight time appended.
        QCOMPARE(q.fieldByName(u"data"_s).asString(), QStringLiteral("2023-11-17"));
        QCOMPARE(q.fieldByName(u"bl"_s).asBoolean(), false);
        QVERIFY(q.fieldByName(u"kwota"_s).isNull());
        q.next();
        QVERIFY(q.fieldByName(u"naz"_s).isNull());
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QString());
        QVERIFY(!q.fieldByName(u"data"_s).asDateTime().isValid());
        QCOMPARE(q.fieldByName(u"siz"_s).asInteger(), 0);
        // expressions take the type of their values
        q.setSql(QStringLiteral("select count(*) as n, max(naz) as m, sum(kwota) as s from UPGF0000"));
        // The same Dataset is reopened with new SQL: count(*) counts the all-NULL row, so it gives
        // 3; max and sum skip NULLs, giving 'b.dll' and only the 1.5 from the first row.
        q.open();
        QCOMPARE(q.fieldByName(u"n"_s).type(), FieldType::Int64);
        QCOMPARE(q.fieldByName(u"n"_s).asInteger(), 3);
        QCOMPARE(q.fieldByName(u"m"_s).asString(), QStringLiteral("b.dll"));
        QCOMPARE(q.fieldByName(u"s"_s).asFloat(), 1.5);
    }

    // Each row fails in a different way, and all are expected to fail already at open.
    void errorsRaiseTheException_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("missing table") << "select * from NOPE0000";
        QTest::newRow("syntax") << "selec * from UPGF0000";
        QTest::newRow("missing column") << "select nope from UPGF0000";
    }

    void errorsRaiseTheException()
    {
        QFETCH(QString, statement);
        Dataset q(con.get());
        q.setSql(statement);
        // Thrown runs the lambda and yields a handle that tests false when no EDatabaseError was
        // raised.
        const auto e = Thrown<EDatabaseError>([&] { q.open(); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("ESQLiteError"));
        QVERIFY(!e->message().isEmpty());
        // A failed open leaves the Dataset closed, so field access and execSql must also raise
        // rather than act on stale state.
        QVERIFY(!q.isOpen());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.fieldByName(u"id"_s));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.execSql());
    }

    void unopenableFile()
    {
        // The folder does not exist, so the file cannot be created: ping reports false quietly
        // while open throws.
        SqliteConnection c(dir.filePath(QStringLiteral("no/such/folder/x.db3")));
        QVERIFY(!c.ping());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.open());
        QVERIFY(!c.isOpen());
    }

    void editAppendDeleteRefresh()
    {
        Dataset q(con.get());
        // The filter leaves a.exe and b.dll, and the FROM table becomes the update target checked
        // next.
        q.setSql(QStringLiteral("select id,naz,siz,data,bl,lpk from UPGF0000 where naz is not null order by naz"));
        q.open();
        QCOMPARE(q.updateTable(), QStringLiteral("UPGF0000"));
        q.append();
        q.fieldByName(u"naz"_s).setString(QStringLiteral("c.src"));
        q.fieldByName(u"data"_s).setDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        q.fieldByName(u"bl"_s).setBoolean(true);
        q.post();
        // Three rows already exist, so the autoincremented id is 4; lpk was never set, so its
        // default 7 must be fetched back after the insert.
        QCOMPARE(q.fieldByName(u"id"_s).asInteger(), 4);
        QCOMPARE(q.fieldByName(u"lpk"_s).asInteger(), 7); // default read back
        // Ordered by naz, the first row is a.exe.
        q.first();
        q.edit();
        q.fieldByName(u"siz"_s).setInteger(11);
        q.post();
        // Refresh re-runs the query: a.exe, b.dll and c.src give 3 rows.
        q.refresh();
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("a.exe"));
        QCOMPARE(q.fieldByName(u"siz"_s).asInteger(), 11);
        QVERIFY(q.locate(QStringLiteral("naz"), QStringLiteral("c.src")));
        // The date-time is written in the 'YYYY-MM-DD HH:MM:SS' text form.
        QCOMPARE(q.fieldByName(u"data"_s).asString(), QStringLiteral("2024-01-02 03:04:05"));
        QCOMPARE(q.fieldByName(u"bl"_s).asBoolean(), true);
        q.deleteRecord();
        // Four rows minus the deleted c.src leaves 3, the all-NULL row included.
        QCOMPARE(con->query(QStringLiteral("select count(*) from UPGF0000")).rows.at(0).at(0).toInt(), 3);
        QCOMPARE(con->query(QStringLiteral("select siz from UPGF0000 where naz='a.exe'")).rows.at(0).at(0).toInt(), 11);
    }

    // Each row holds characters that must be stored and read back unchanged: quotes, backslashes,
    // braces and non-ASCII letters.
    void textsRoundTripExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophes") << QStringLiteral("O'Brien''s");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Prg\\x\\");
        QTest::newRow("braces") << QStringLiteral("{siz}");
        QTest::newRow("polish") << QStringLiteral("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
    }

    void textsRoundTripExactly()
    {
        QFETCH(QString, text);
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,note from UPGF0000"));
        q.open();
        q.append();
        q.fieldByName(u"note"_s).setString(text);
        q.post();
        const qint64 id = q.fieldByName(u"id"_s).asLargeInt();
        // The stored text is checked twice: straight from the table with a bound id, and through
        // the Dataset after refresh.
        const QueryResult r = con->query(QStringLiteral("select note from UPGF0000 where id=$1"), {id});
        QCOMPARE(r.rows.at(0).at(0).toString(), text);
        q.refresh();
        QCOMPARE(q.fieldByName(u"id"_s).asLargeInt(), id);
        QCOMPARE(q.fieldByName(u"note"_s).asString(), text);
    }

    void transactionRollsBack()
    {
        {
            // Leaving this scope without commit rolls back, so the delete is seen inside the
            // transaction but the count returns to 3 afterwards.
            Transaction tx(*con);
            con->execute(QStringLiteral("delete from UPGF0000"));
            QCOMPARE(con->query(QStringLiteral("select count(*) from UPGF0000")).rows.at(0).at(0).toInt(), 0);
        }
        QCOMPARE(con->query(QStringLiteral("select count(*) from UPGF0000")).rows.at(0).at(0).toInt(), 3);
        {
            Transaction tx(*con);
            // The '?' placeholder is accepted here as well as the $n form; with commit, one row
            // goes and 2 remain.
            con->execute(QStringLiteral("delete from UPGF0000 where naz=?"), {QStringLiteral("a.exe")});
            tx.commit();
        }
        QCOMPARE(con->query(QStringLiteral("select count(*) from UPGF0000")).rows.at(0).at(0).toInt(), 2);
    }

    void parametersByNumber()
    {
        // $2 before $1, and the same parameter twice
        const QueryResult r = con->query(QStringLiteral("select $2 || '-' || $1 || '-' || $2 as v"),
                                         {QStringLiteral("a"), QStringLiteral("b")});
        // $n binds by position in the list, so $1='a' and $2='b', and reusing $2 gives "b-a-b".
        QCOMPARE(r.rows.at(0).at(0).toString(), QStringLiteral("b-a-b"));
        // execute returns the number of changed rows, and only a.exe has siz 10.
        QCOMPARE(con->execute(QStringLiteral("update UPGF0000 set siz=$1 where siz=$2"), {5, 10}), 1);
    }

    // One statement, many runs: each with its own values (NULL too), other statements between
    // them; after a reconnect it refuses, and a text of two statements is not prepared.
    void preparedStatement()
    {
        // The prepared handle is kept and run several times below.
        const auto insert = con->prepare(QStringLiteral("insert into UPGF0000 (naz,siz,data) values ($1,$2,$3)"));
        QCOMPARE(insert->execute({QStringLiteral("p1"), 1, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}), 1);
        // An unrelated query between runs must not disturb the prepared statement.
        QCOMPARE(con->query(QStringLiteral("select count(*) from UPGF0000 where siz=$1"), {1}).rows.at(0).at(0).toInt(), 1);
        // An empty QVariant binds NULL, which reads back as an invalid QVariant.
        QCOMPARE(insert->execute({QStringLiteral("p2"), QVariant(), QVariant()}), 1);
        const QueryResult r = con->query(QStringLiteral("select naz,siz,data from UPGF0000 where naz like 'p%' order by id"));
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows.at(0).at(2).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        QVERIFY(!r.rows.at(1).at(1).isValid());

        con->close();
        con->open();
        const auto lost = Thrown<EDatabaseError>([&] { insert->execute({QStringLiteral("p3"), 3, QVariant()}); });
        QVERIFY(lost);
        QVERIFY(Thrown<EDatabaseError>([&] { con->prepare(QStringLiteral("select 1; select 2")); }));
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDatasetSqlite)
#include "tst_dataset_sqlite.moc"
