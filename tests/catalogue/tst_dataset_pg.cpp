// Dataset on a real PostgreSQL database: types, NULLs, errors, editing, refresh, locate, delete,
// transactions, exact round trips of awkward texts through bind parameters.

#include "CatalogueToString.h"
#include "Dataset.h"
#include "DbError.h"
#include "ExpectError.h"
#include "PgConnection.h"
#include "PgFixture.h"
#include "Transaction.h"

#include <QTest>

#include <optional>

#include <memory>

using namespace Qt::StringLiterals;

// The fixture and one shared connection, con, live for the whole class; init resets the PLKS0000
// rows before each test, so every test sees the same four rows.
class TestDatasetPg : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    // The shared connection is built from the fixture's parameters once the schema exists;
    // lostConnectionThrowsAndReconnects ends its session too.
    std::unique_ptr<PgConnection> con;

    // QFAIL marks the test failed but returns only from this helper, so the calling test keeps
    // running after a failed statement.
    void sql(const QString& text)
    {
        QString err;
        if (!pg->exec(text, &err))
            QFAIL(qPrintable(err));
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_dataset_pg"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        // The quoted upper-case table name must stay quoted in every statement. t_types holds one
        // row with a value of each type and a row with id 100 where all other columns are NULL.
        // lpk takes its default from env.lpk_seq, and noupg defaults to false.
        sql(QStringLiteral(
            "CREATE SCHEMA env;"
            "CREATE SEQUENCE env.lpk_seq;"
            "CREATE TABLE env.\"PLKS0000\" (id serial PRIMARY KEY, stms_id integer, "
            "  lpk integer DEFAULT nextval('env.lpk_seq'), naz varchar(30), kattar varchar(80), data timestamp, "
            "  siz integer, bl boolean, noupg boolean DEFAULT false, body bytea);"
            "CREATE TABLE t_types (id serial PRIMARY KEY, b bool, i2 int2, i4 int4, i8 int8, t text, vc varchar(20),"
            "  bp char(5), c \"char\", nm name, o oid, f4 float4, f8 float8, num numeric(14,3), d date, tm time,"
            "  ts timestamp, tstz timestamptz, ba bytea, js json, u uuid, big numeric);"
            "INSERT INTO t_types (b,i2,i4,i8,t,vc,bp,c,nm,o,f4,f8,num,d,tm,ts,tstz,ba,js,u,big) VALUES"
            " (true, -12, 123456, 9000000000, 'tekst ąę', 'vc', 'ab', 'x', 'nazwa', 4000000000, 1.5, -2.25,"
            "  -12345.678, '2023-11-17', '18:29:15', '2023-11-17 18:29:15.25', '2023-11-17 18:29:15+00',"
            "  '\\x00ff10', '{\"a\": 1}', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 123456789012345678901234.000500);"
            "INSERT INTO t_types (id) VALUES (100);"));
        con = std::make_unique<PgConnection>(pg->parameters());
    }

    void cleanupTestCase()
    {
        // The connection is reset before the fixture, so it closes while the server is still
        // available.
        con.reset();
        pg.reset();
    }

    void init()
    {
        // The sequence restart makes the four inserted rows take lpk 1 to 4, so the next insert
        // gets 5, as the append tests expect. id is a serial that is never restarted, so ids keep
        // growing from test to test. The rows are three with stms_id 7 (a.exe, b.dll, c.txt) and
        // one with 8 (other).
        sql(QStringLiteral("DELETE FROM env.\"PLKS0000\"; ALTER SEQUENCE env.lpk_seq RESTART WITH 1;"
                           "INSERT INTO env.\"PLKS0000\" (stms_id, naz, siz, data, bl) VALUES "
                           "(7,'a.exe',10,'2023-01-02 03:04:05',true),(7,'b.dll',20,'2023-01-03',false),"
                           "(7,'c.txt',30,NULL,NULL),(8,'other',40,NULL,NULL)"));
    }

    void typesDecoded()
    {
        Dataset q(con.get(), QStringLiteral("QTypes_"));
        q.setSql(QStringLiteral("select * from t_types order by id"));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.fieldByName(u"b"_s).type(), FieldType::Boolean);
        QCOMPARE(q.fieldByName(u"b"_s).asBoolean(), true);
        QCOMPARE(q.fieldByName(u"b"_s).asString(), QStringLiteral("True"));
        // int2 and int4 map to Int32, int8 to Int64, and float4 and float8 to Double.
        QCOMPARE(q.fieldByName(u"i2"_s).type(), FieldType::Int32);
        QCOMPARE(q.fieldByName(u"i2"_s).asInteger(), -12);
        QCOMPARE(q.fieldByName(u"i4"_s).asInteger(), 123456);
        QCOMPARE(q.fieldByName(u"i8"_s).type(), FieldType::Int64);
        QCOMPARE(q.fieldByName(u"i8"_s).asLargeInt(), Q_INT64_C(9000000000));
        QCOMPARE(q.fieldByName(u"t"_s).type(), FieldType::Text);
        QCOMPARE(q.fieldByName(u"t"_s).asString(), QStringLiteral("tekst ąę"));
        QCOMPARE(q.fieldByName(u"vc"_s).asString(), QStringLiteral("vc"));
        // char(5) keeps its blank padding, so 'ab' reads back as ab followed by three spaces.
        QCOMPARE(q.fieldByName(u"bp"_s).asString(), QStringLiteral("ab   "));
        QCOMPARE(q.fieldByName(u"c"_s).asString(), QStringLiteral("x"));
        QCOMPARE(q.fieldByName(u"nm"_s).asString(), QStringLiteral("nazwa"));
        // oid 4000000000 does not fit in a signed 32-bit integer, so it is read with asLargeInt.
        QCOMPARE(q.fieldByName(u"o"_s).asLargeInt(), Q_INT64_C(4000000000));
        QCOMPARE(q.fieldByName(u"f4"_s).type(), FieldType::Double);
        QCOMPARE(q.fieldByName(u"f4"_s).asFloat(), 1.5);
        QCOMPARE(q.fieldByName(u"f8"_s).asFloat(), -2.25);
        QCOMPARE(q.fieldByName(u"num"_s).type(), FieldType::Numeric);
        QCOMPARE(q.fieldByName(u"num"_s).asString(), QStringLiteral("-12345.678"));
        QCOMPARE(q.fieldByName(u"num"_s).asFloat(), -12345.678);
        // numeric as text keeps every digit and trailing zero, far beyond what a double holds;
        // asFloat on num only needs the 14,3 value.
        QCOMPARE(q.fieldByName(u"big"_s).asString(), QStringLiteral("123456789012345678901234.000500"));
        QCOMPARE(q.fieldByName(u"d"_s).type(), FieldType::Date);
        // A date reads as a DateTime at midnight, and its text has no time part.
        QCOMPARE(q.fieldByName(u"d"_s).asDateTime(), QDateTime(QDate(2023, 11, 17), QTime(0, 0)));
        QCOMPARE(q.fieldByName(u"d"_s).asString(), QStringLiteral("2023-11-17"));
        QCOMPARE(q.fieldByName(u"tm"_s).asDateTime().time(), QTime(18, 29, 15));
        QCOMPARE(q.fieldByName(u"tm"_s).asString(), QStringLiteral("18:29:15"));
        QCOMPARE(q.fieldByName(u"ts"_s).type(), FieldType::DateTime);
        QCOMPARE(q.fieldByName(u"ts"_s).asDateTime(), QDateTime(QDate(2023, 11, 17), QTime(18, 29, 15, 250)));
        // The timestamp keeps its 250 ms in asDateTime, but its text drops the fraction of a
        // second.
        QCOMPARE(q.fieldByName(u"ts"_s).asString(), QStringLiteral("2023-11-17 18:29:15"));
        QCOMPARE(q.fieldByName(u"tstz"_s).asDateTime(),
                 QDateTime(QDate(2023, 11, 17), QTime(18, 29, 15), Qt::UTC).toLocalTime());
        QCOMPARE(q.fieldByName(u"ba"_s).type(), FieldType::Bytes);
        // The bytea literal \x00ff10 decodes to three raw bytes, the first of which is zero.
        QCOMPARE(q.fieldByName(u"ba"_s).asBytes(), QByteArray("\x00\xff\x10", 3));
        QCOMPARE(q.fieldByName(u"js"_s).asString(), QStringLiteral("{\"a\": 1}"));
        QCOMPARE(q.fieldByName(u"u"_s).asString(), QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
        // field names without regard to case
        QCOMPARE(q.fieldByName(u"I4"_s).asInteger(), 123456);
    }

    void nullsRead()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select * from t_types where id=100"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // Every column except id is NULL in row 100, so all fields listed by fieldDefs must be
        // null.
        for (const FieldDef& f : q.fieldDefs()) {
            if (f.name == u"id")
                continue;
            QVERIFY2(q.fieldByName(f.name).isNull(), qPrintable(f.name));
        }
        // NULLs read as the empty or zero value of each accessor: empty text, 0, false, an invalid
        // date and time, and empty bytes.
        QCOMPARE(q.fieldByName(u"t"_s).asString(), QString());
        QCOMPARE(q.fieldByName(u"i4"_s).asInteger(), 0);
        QCOMPARE(q.fieldByName(u"b"_s).asBoolean(), false);
        QVERIFY(!q.fieldByName(u"ts"_s).asDateTime().isValid());
        QCOMPARE(q.fieldByName(u"ts"_s).asString(), QString());
        QVERIFY(q.fieldByName(u"ba"_s).asBytes().isEmpty());
    }

    void unknownFieldThrows()
    {
        Dataset q(con.get(), QStringLiteral("QPlks_"));
        q.setSql(QStringLiteral("select id from env.\"PLKS0000\""));
        q.open();
        const auto e = Thrown<EDatabaseError>([&] { q.fieldByName(u"nope"_s); });
        QVERIFY2(e, "no exception");
        // A missing field is reported by the dataset as EDatabaseError, while server-side failures
        // come back as EPgError.
        QCOMPARE(e->className(), QStringLiteral("EDatabaseError"));
        QCOMPARE(e->message(), QStringLiteral("QPlks_: Field 'nope' not found"));
    }

    void statementErrors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sqlState");
        QTest::newRow("missing table") << "select * from env.\"NOPE0000\"" << "42P01";
        QTest::newRow("syntax") << "selec id from env.\"PLKS0000\"" << "42601";
        QTest::newRow("missing column") << "select nope from env.\"PLKS0000\"" << "42703";
        QTest::newRow("division by zero") << "select 1/0" << "22012";
    }

    // Each statement fails on the server with the SQLSTATE given in the data; the dataset is then
    // closed and empty, and fieldByName throws.
    void statementErrors()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sqlState);
        Dataset q(con.get());
        q.setSql(statement);
        const auto e = Thrown<EDatabaseError>([&] { q.open(); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("EPgError"));
        QCOMPARE(e->sqlState(), sqlState);
        QVERIFY(!e->message().isEmpty());
        QVERIFY(!q.isOpen());
        QVERIFY(q.eof());
        QCOMPARE(q.recordCount(), 0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.fieldByName(u"id"_s));
        // the connection is still usable
        q.setSql(QStringLiteral("select count(*) as n from env.\"PLKS0000\""));
        // The same dataset and connection run the next statement, which counts the four rows from
        // init.
        q.open();
        QCOMPARE(q.fieldByName(u"n"_s).asInteger(), 4);
    }

    void noConnectionThrows()
    {
        // Without a connection, open throws with the dataset's name as the message prefix; execSql
        // throws as well.
        Dataset q(nullptr, QStringLiteral("Q6"));
        q.setSql(QStringLiteral("select 1"));
        const auto e = Thrown<EDatabaseError>([&] { q.open(); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("EDatabaseError"));
        QCOMPARE(e->message(), QStringLiteral("Q6: Connection is not defined"));
        QVERIFY(!q.isOpen());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.execSql());
    }

    void navigation()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,naz from env.\"PLKS0000\" where stms_id=7 order by naz"));
        q.open();
        QCOMPARE(q.recordCount(), 3);
        // Right after open, the cursor is on the first row: bof is true and recNo is 1.
        QVERIFY(q.bof());
        QVERIFY(!q.eof());
        QCOMPARE(q.recNo(), 1);
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names << q.fieldByName(u"naz"_s).asString();
        QCOMPARE(names, QStringList({u"a.exe"_s, u"b.dll"_s, u"c.txt"_s}));
        QCOMPARE(q.recNo(), 3); // eof stays on the last row
        // eof leaves the cursor on c.txt, so one prior lands on b.dll.
        q.prior();
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("b.dll"));
        q.prior();
        // A prior from the first row sets bof and keeps recNo at 1.
        q.prior();
        QVERIFY(q.bof());
        QCOMPARE(q.recNo(), 1);
        // last sets eof immediately, without a further next.
        q.last();
        QVERIFY(q.eof());
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("c.txt"));

        q.setSql(QStringLiteral("select id from env.\"PLKS0000\" where stms_id=99"));
        q.open();
        QVERIFY(q.isEmpty());
        QVERIFY(q.eof() && q.bof());
        // An empty result is open with bof and eof both set and recNo 0. fieldByName then returns
        // a null field instead of throwing, unlike a dataset that is not open.
        QCOMPARE(q.recNo(), 0);
        QVERIFY(q.fieldByName(u"id"_s).isNull());
    }

    void appendReadsBackGeneratedValues()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,stms_id,lpk,naz,noupg,siz from env.\"PLKS0000\" where stms_id=7 order by lpk"));
        q.open();
        // The new row is expected to take the next serial value after the rows inserted by init,
        // so maxId is read before the append.
        const int maxId = pg->scalar(QStringLiteral("select max(id) from env.\"PLKS0000\"")).toInt();
        q.append();
        QCOMPARE(q.state(), DataSetState::Insert);
        q.fieldByName(u"stms_id"_s).setInteger(7);
        q.fieldByName(u"naz"_s).setString(QStringLiteral("new.bin"));
        q.post();
        QCOMPARE(q.state(), DataSetState::Browse);
        const int id = q.fieldByName(u"id"_s).asInteger();
        QCOMPARE(id, maxId + 1);
        // The new row's id and lpk, taken from the sequence, and noupg, set by the column default,
        // are read back into the dataset at post. siz has no default and stays NULL.
        QCOMPARE(q.fieldByName(u"lpk"_s).asInteger(), 5);          // from the sequence
        QCOMPARE(q.fieldByName(u"noupg"_s).asBoolean(), false);     // column default
        QVERIFY(!q.fieldByName(u"noupg"_s).isNull());
        QVERIFY(q.fieldByName(u"siz"_s).isNull());
        QCOMPARE(pg->scalar(QStringLiteral("select naz from env.\"PLKS0000\" where id=%1").arg(id)), QStringLiteral("new.bin"));
        // The posted row joins the dataset, making three rows plus the new one.
        QCOMPARE(q.recordCount(), 4);

        // the update table and key set by the caller; a statement that is not a simple select
        Dataset j(con.get());
        j.setSql(QStringLiteral("select p.id, p.naz from env.\"PLKS0000\" p join env.\"PLKS0000\" p2 on p2.id=p.id where p.id=%1").arg(id));
        j.open();
        // For a join, no update table is found (tableFromSelect gives an empty result), so posting
        // an edit throws until one is set.
        QVERIFY(j.updateTable().isEmpty());
        j.edit();
        j.fieldByName(u"naz"_s).setString(QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, j.post());
        j.cancel();
        // With the update table set, the same edit is written through to the row, whose id the
        // join also selects.
        j.setUpdateTable(QStringLiteral("env.\"PLKS0000\""));
        j.edit();
        j.fieldByName(u"naz"_s).setString(QStringLiteral("joined.bin"));
        j.post();
        QCOMPARE(pg->scalar(QStringLiteral("select naz from env.\"PLKS0000\" where id=%1").arg(id)), QStringLiteral("joined.bin"));
    }

    void appendWithoutAnyField()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,lpk from env.\"PLKS0000\""));
        q.open();
        // An append with no field set still inserts a row, and the read-back gives the serial id
        // and lpk 5.
        q.append();
        q.post();
        QVERIFY(q.fieldByName(u"id"_s).asInteger() > 0);
        QCOMPARE(q.fieldByName(u"lpk"_s).asInteger(), 5);
    }

    void aliasedColumnsWriteTheirTableColumn()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id as ident, naz as name, lpk as pos from env.\"PLKS0000\" where naz='a.exe'"));
        // The key is named by its alias ident. Edits to name update the naz column, and the append
        // reads ident and pos back through their aliases.
        q.setKeyField(QStringLiteral("ident"));
        q.open();
        q.edit();
        q.fieldByName(u"name"_s).setString(QStringLiteral("renamed.exe"));
        q.post();
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where naz='renamed.exe'")), QStringLiteral("1"));
        q.append();
        q.fieldByName(u"name"_s).setString(QStringLiteral("alias.new"));
        q.post();
        QVERIFY(q.fieldByName(u"ident"_s).asInteger() > 0);
        QCOMPARE(q.fieldByName(u"pos"_s).asInteger(), 5);
    }

    void editWritesOnlyChangedFields()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select * from env.\"PLKS0000\" where naz='b.dll'"));
        q.open();
        const int id = q.fieldByName(u"id"_s).asInteger();
        // siz is changed to 999 behind the dataset's back, so the dataset still holds 20.
        sql(QStringLiteral("update env.\"PLKS0000\" set siz=999 where id=%1").arg(id)); // another workstation
        q.edit();
        QCOMPARE(q.state(), DataSetState::Edit);
        q.fieldByName(u"naz"_s).setString(QStringLiteral("b2.dll"));
        q.fieldByName(u"bl"_s).setBoolean(true);
        q.fieldByName(u"data"_s).setDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        q.post();
        // The stored siz is still 999, which shows that post wrote only naz, bl and data, the
        // three fields that were set.
        QCOMPARE(pg->scalar(QStringLiteral("select naz||'/'||siz||'/'||bl||'/'||data from env.\"PLKS0000\" where id=%1").arg(id)),
                 QStringLiteral("b2.dll/999/true/2024-02-29 23:59:58"));
        // nothing changed: no statement, no error
        q.edit();
        q.post();
        // a row deleted meanwhile
        sql(QStringLiteral("delete from env.\"PLKS0000\" where id=%1").arg(id));
        q.edit();
        q.fieldByName(u"siz"_s).setInteger(1);
        const auto e = Thrown<EDatabaseError>([&] { q.post(); });
        QVERIFY2(e, "no exception");
        // When the row has gone, post throws Record not found and leaves the row in Edit. cancel
        // then restores the values held before edit, including siz 20, as first read.
        QVERIFY(e->message().contains(QStringLiteral("Record not found")));
        QCOMPARE(q.state(), DataSetState::Edit);
        q.cancel();
        QCOMPARE(q.fieldByName(u"siz"_s).asInteger(), 20);
    }

    void setFieldOutsideEditThrows()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select * from env.\"PLKS0000\""));
        q.open();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.fieldByName(u"naz"_s).setString(QStringLiteral("x")));
        q.edit();
        // Text written to an integer field must be a number: abc throws, while ' 42 ' is accepted
        // and trimmed to 42.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.fieldByName(u"siz"_s).setString(QStringLiteral("abc")));
        q.fieldByName(u"siz"_s).setString(QStringLiteral(" 42 "));
        QCOMPARE(q.fieldByName(u"siz"_s).asInteger(), 42);
        q.cancel();
    }

    void textsRoundTripExactly_data()
    {
        QTest::addColumn<QString>("text");
        // Each text carries apostrophes, backslashes, braces, semicolons, comment marks or dollar
        // signs, any of which would change the meaning of a statement if pasted into it instead of
        // being sent as a bound value.
        QTest::newRow("apostrophes") << QStringLiteral("O'Brien''s 'x'");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Prg\\new\\\\x\\");
        QTest::newRow("braces") << QStringLiteral("{siz}+{a{b}c}");
        QTest::newRow("polish") << QStringLiteral("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
        QTest::newRow("mixed") << QStringLiteral("'\\{ż}'; drop table x; --");
        QTest::newRow("dollar") << QStringLiteral("$1 $$ $2");
        QTest::newRow("empty") << QString(QLatin1String(""));
    }

    void textsRoundTripExactly()
    {
        QFETCH(QString, text);
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,naz,kattar from env.\"PLKS0000\" order by id"));
        q.open();
        q.append();
        // naz is varchar(30), so only the first 30 characters are written there; kattar takes the
        // whole text.
        q.fieldByName(u"naz"_s).setString(text.left(30));
        q.fieldByName(u"kattar"_s).setString(text);
        q.post();
        const int id = q.fieldByName(u"id"_s).asInteger();
        // refresh runs the select again and keeps the new row current by its id.
        q.refresh();
        QCOMPARE(q.fieldByName(u"id"_s).asInteger(), id);
        QCOMPARE(q.fieldByName(u"kattar"_s).asString(), text);
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), text.left(30));
        QCOMPARE(pg->scalar(QStringLiteral("select kattar from env.\"PLKS0000\" where id=%1").arg(id)), text);
        // and through an edit and a locate
        q.edit();
        q.fieldByName(u"kattar"_s).setString(text + text);
        q.post();
        QCOMPARE(pg->scalar(QStringLiteral("select kattar from env.\"PLKS0000\" where id=%1").arg(id)), text + text);
        q.first();
        // locate must find the doubled text by exact comparison.
        QVERIFY(q.locate(QStringLiteral("kattar"), QString(text + text)));
        QCOMPARE(q.fieldByName(u"id"_s).asInteger(), id);
        // the connection uses standard conforming strings: a doubled apostrophe is exact
        Dataset s(con.get());
        // Only apostrophes are doubled, and backslashes stay as they are, which gives the exact
        // text only under standard_conforming_strings, a setting the connection test checks.
        s.setSql(QStringLiteral("select '%1'::text as v").arg(QString(text).replace(u'\'', QStringLiteral("''"))));
        s.open();
        QCOMPARE(s.fieldByName(u"v"_s).asString(), text);
    }

    void refreshKeepsCurrentRow()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,naz from env.\"PLKS0000\" where stms_id=7 order by naz"));
        q.open();
        // In the stms_id 7 rows ordered by naz (a.exe, b.dll, c.txt), one next reaches b.dll at
        // recNo 2.
        q.next(); // b.dll
        const int id = q.fieldByName(u"id"_s).asInteger();
        sql(QStringLiteral("insert into env.\"PLKS0000\" (stms_id,naz) values (7,'0first'),(7,'aa')"));
        q.refresh();
        QCOMPARE(q.recordCount(), 5);
        QCOMPARE(q.fieldByName(u"id"_s).asInteger(), id);
        // Both inserted names sort before b.dll, so the same row moves from recNo 2 to 4.
        QCOMPARE(q.recNo(), 4);
        // the current row gone: the first row
        sql(QStringLiteral("delete from env.\"PLKS0000\" where id=%1").arg(id));
        q.refresh();
        QCOMPARE(q.recordCount(), 4);
        // With the current row deleted, refresh falls back to the first row.
        QCOMPARE(q.recNo(), 1);
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("0first"));
    }

    void locate()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,naz,siz,data from env.\"PLKS0000\" order by id"));
        q.open();
        QVERIFY(q.locate(QStringLiteral("naz"), QStringLiteral("c.txt")));
        QCOMPARE(q.recNo(), 3);
        // Matching is case-sensitive by default; a failed locate leaves the cursor where it was.
        QVERIFY(!q.locate(QStringLiteral("naz"), QStringLiteral("C.TXT")));
        QCOMPARE(q.recNo(), 3);
        // With Qt::CaseInsensitive, the value matches without regard to case; the field name
        // matches without regard to case in any mode.
        QVERIFY(q.locate(QStringLiteral("NAZ"), QStringLiteral("B.DLL"), Qt::CaseInsensitive));
        QCOMPARE(q.recNo(), 2);
        QVERIFY(q.locate(QStringLiteral("siz"), 40));
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("other"));
        // A text value is converted to the field's type, so '10' finds siz 10; text that is not a
        // number finds nothing instead of throwing.
        QVERIFY(q.locate(QStringLiteral("siz"), QStringLiteral("10")));
        QCOMPARE(q.recNo(), 1);
        QVERIFY(q.locate(QStringLiteral("data"), QDateTime(QDate(2023, 1, 3), QTime(0, 0))));
        QCOMPARE(q.recNo(), 2);
        QVERIFY(!q.locate(QStringLiteral("siz"), QStringLiteral("not a number")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.locate(QStringLiteral("nope"), 1));
    }

    void deleteRecord()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,naz from env.\"PLKS0000\" where stms_id=7 order by naz"));
        q.open();
        q.next();
        const int id = q.fieldByName(u"id"_s).asInteger();
        // Deleting b.dll removes it from the database and makes the next row, c.txt, current.
        q.deleteRecord();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("c.txt"));
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where id=%1").arg(id)), QStringLiteral("0"));
        q.deleteRecord(); // the last row: the previous becomes current
        QCOMPARE(q.fieldByName(u"naz"_s).asString(), QStringLiteral("a.exe"));
        q.deleteRecord();
        QVERIFY(q.isEmpty());
        QVERIFY(q.eof());
        // Deleting from an empty dataset throws; the one row left in the table is 'other', with
        // stms_id 8.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.deleteRecord());
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\"")), QStringLiteral("1"));
    }

    void execSqlCountsRows()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("update env.\"PLKS0000\" set bl=false where stms_id=7"));
        // execSql returns the number of rows affected (the three stms_id 7 rows) and leaves the
        // dataset closed.
        QCOMPARE(q.execSql(), 3);
        QVERIFY(!q.isOpen());
        q.setSql(QStringLiteral("update env.\"PLKS0000\" set siz=$1 where naz=$2"));
        // Parameters are bound by position to $1 and $2.
        q.setParams({QVariant(77), QVariant(QStringLiteral("a.exe"))});
        QCOMPARE(q.execSql(), 1);
        QCOMPARE(pg->scalar(QStringLiteral("select siz from env.\"PLKS0000\" where naz='a.exe'")), QStringLiteral("77"));
        // a text of several statements without parameters
        QCOMPARE(con->execute(QStringLiteral("create temp table tt(x int); insert into tt values (1),(2)")), 2);
    }

    void transactionRollsBackUnlessCommitted()
    {
        {
            // The transaction covers both the dataset's insert and the connection's delete, and
            // the depth reads 1 inside it.
            Transaction tx(*con);
            Dataset q(con.get());
            q.setSql(QStringLiteral("select id,naz from env.\"PLKS0000\""));
            q.open();
            q.append();
            q.fieldByName(u"naz"_s).setString(QStringLiteral("tx.bin"));
            q.post();
            con->execute(QStringLiteral("delete from env.\"PLKS0000\" where naz=$1"), {QStringLiteral("a.exe")});
            QCOMPARE(con->transactionDepth(), 1);
        } // no commit
        QCOMPARE(con->transactionDepth(), 0);
        // Leaving the scope without commit rolled both back: tx.bin is gone and a.exe is back, so
        // the count is 1.
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where naz in ('tx.bin','a.exe')")),
                 QStringLiteral("1"));
        {
            Transaction tx(*con);
            con->execute(QStringLiteral("insert into env.\"PLKS0000\" (naz) values ('kept')"));
            {
                // A nested Transaction opens a savepoint; leaving it without commit undoes only
                // the 'inner' insert.
                Transaction inner(*con); // a savepoint
                con->execute(QStringLiteral("insert into env.\"PLKS0000\" (naz) values ('inner')"));
            }
            // The NOT NULL insert throws before commit. The failing scope's destructor rolls back
            // its savepoint, which is what lets PostgreSQL accept the outer commit afterwards.
            const auto e = Thrown<EDatabaseError>([&] {
                Transaction failing(*con);
                con->execute(QStringLiteral("insert into env.\"PLKS0000\" (id) values (NULL)")); // not null
                failing.commit();
            });
            QVERIFY2(e, "no exception");
            QCOMPARE(e->className(), QStringLiteral("EPgError"));
            tx.commit();
        }
        QCOMPARE(pg->scalar(QStringLiteral("select string_agg(naz, ',') from env.\"PLKS0000\" where naz in ('kept','inner')")),
                 QStringLiteral("kept"));
    }

    // Sent together outside a transaction, one by one inside one: either way all or nothing, each
    // statement sees the ones before it, and the connection is ready for the next statement.
    void statementsInOneTransaction_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("failing");
        QTest::newRow("alone") << false << false;
        QTest::newRow("alone, the second fails") << false << true;
        QTest::newRow("in a transaction") << true << false;
        QTest::newRow("in a transaction, the second fails") << true << true;
    }

    void statementsInOneTransaction()
    {
        QFETCH(bool, nested);
        QFETCH(bool, failing);
        // The first statement binds a value that contains an apostrophe. The second either updates
        // the row just inserted, and so must see it, or fails on NOT NULL.
        const QList<BoundStatement> statements{
            {QStringLiteral("insert into env.\"PLKS0000\" (stms_id,naz) values ($1,$2) returning naz"), {9, QStringLiteral("p'1")}},
            {failing ? QStringLiteral("insert into env.\"PLKS0000\" (id) values (NULL)")
                     : QStringLiteral("update env.\"PLKS0000\" set siz=$1 where stms_id=9 returning siz"),
             failing ? QVariantList{} : QVariantList{5}},
        };
        std::optional<Transaction> outer;
        if (nested) {
            // In the nested cases, an outer transaction with its own 'outer' row is already open
            // when queryInTransaction runs.
            outer.emplace(*con);
            con->execute(QStringLiteral("insert into env.\"PLKS0000\" (stms_id,naz) values (9,'outer')"));
        }
        QList<QueryResult> results;
        const auto e = Thrown<EDatabaseError>([&] { results = con->queryInTransaction(statements); });
        QCOMPARE(bool(e), failing);
        // The outer transaction is committed even after a failure, so only the statements' own
        // work may be undone.
        if (outer)
            outer->commit();
        QCOMPARE(con->transactionDepth(), 0);
        // Without a failure, the stored row reads p'1:5, its name from the first statement and its
        // siz from the second; with one, no row remains.
        const QString expected = failing ? QString() : QStringLiteral("p'1:5");
        QCOMPARE(pg->scalar(QStringLiteral("select coalesce(string_agg(naz||':'||siz, ','), '') from env.\"PLKS0000\" "
                                           "where stms_id=9 and naz<>'outer'")),
                 expected);
        if (!failing) {
            QCOMPARE(results.size(), 2);
            QCOMPARE(results.at(0).rows.at(0).at(0).toString(), QStringLiteral("p'1"));
            QCOMPARE(results.at(1).rows.at(0).at(0).toInt(), 5);
        }
        // The 'outer' row survives a failure of the statements inside the outer transaction.
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where naz='outer'")),
                 nested ? QStringLiteral("1") : QStringLiteral("0"));
        // The connection still answers a plain query, and init's three stms_id 7 rows are
        // untouched.
        QCOMPARE(con->query(QStringLiteral("select count(*) from env.\"PLKS0000\" where stms_id=7")).rows.at(0).at(0).toInt(), 3);
    }

    void tableFromSelect_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        // Only a plain select from one table yields that table's name. Keywords match in any case,
        // any run of blanks or newlines counts as a gap, a trailing semicolon is dropped, and a
        // sub-select in the column list does not count.
        QTest::newRow("plain") << "select * from t" << "t";
        QTest::newRow("schema quoted") << "Select id,body From env.\"PLKS0000\" Where id=5" << "env.\"PLKS0000\"";
        QTest::newRow("two blanks") << "Select id,lpk From  env.\"PLKS0000\" Where stms_id=1 Order by lpk" << "env.\"PLKS0000\"";
        QTest::newRow("newlines") << "select a,\n b\nfrom\n tmp.UPGF0000\norder by a" << "tmp.UPGF0000";
        QTest::newRow("end") << "select * from UPGF0000;" << "UPGF0000";
        QTest::newRow("sub-select in list") << "select (select max(x) from u) as m, id from t where id=1" << "t";
        // A join, a comma list, an aliased table, a sub-select after from, or a statement other
        // than select yields an empty name.
        QTest::newRow("join") << "select * from a join b on a.id=b.id" << "";
        QTest::newRow("comma") << "select * from a, b" << "";
        QTest::newRow("alias") << "select * from a x where x.id=1" << "";
        QTest::newRow("sub-select") << "select * from (select 1) s" << "";
        QTest::newRow("update") << "update t set a=1" << "";
    }

    void tableFromSelect()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        QCOMPARE(Dataset::tableFromSelect(statement), table);
    }

    void lostConnectionThrowsAndReconnects()
    {
        PgConnection c(pg->parameters());
        c.open();
        // terminateSessions ends the server sessions for this database, which includes the session
        // of the shared connection.
        QVERIFY(pg->terminateSessions() >= 1);
        Dataset q(&c);
        q.setSql(QStringLiteral("select count(*) as n from env.\"PLKS0000\""));
        // The first statement on the ended session throws EPgError and marks the connection
        // closed; the next open reconnects.
        const auto e = Thrown<EDatabaseError>([&] { q.open(); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->className(), QStringLiteral("EPgError"));
        QVERIFY(!c.isOpen());
        q.open(); // connects again by itself
        QCOMPARE(q.fieldByName(u"n"_s).asInteger(), 4);
        // the shared connection was ended too: ping finds it lost and connects again
        QVERIFY(con->isOpen());
        QVERIFY(con->ping());
        QVERIFY(con->isOpen());
        QCOMPARE(con->query(QStringLiteral("select 1")).rows.size(), 1);
    }

    void timestampsAndParameters()
    {
        const QDateTime dt(QDate(2023, 11, 17), QTime(0, 0));
        Dataset q(con.get());
        q.setSql(QStringLiteral("select id,data from env.\"PLKS0000\" where naz=$1"));
        q.setParams({QStringLiteral("c.txt")});
        q.open();
        QCOMPARE(q.recordCount(), 1);
        q.edit();
        // Midnight was written, so the text is the date alone, while a non-zero time (as in
        // typesDecoded) shows the time as well.
        q.fieldByName(u"data"_s).setDateTime(dt);
        q.post();
        q.refresh();
        QCOMPARE(q.fieldByName(u"data"_s).asDateTime(), dt);
        QCOMPARE(q.fieldByName(u"data"_s).asString(), QStringLiteral("2023-11-17"));
        q.edit();
        // setString parses date-and-time text into the timestamp field.
        q.fieldByName(u"data"_s).setString(QStringLiteral("2023-11-17 18:29:15"));
        q.post();
        QCOMPARE(pg->scalar(QStringLiteral("select data from env.\"PLKS0000\" where naz='c.txt'")),
                 QStringLiteral("2023-11-17 18:29:15"));
    }

    void statementWithoutRows()
    {
        Dataset q(con.get());
        q.setSql(QStringLiteral("update env.\"PLKS0000\" set siz=siz where false"));
        // open accepts a statement that returns no rows: the dataset is open with no fields and at
        // eof.
        q.open();
        QVERIFY(q.isOpen());
        QCOMPARE(q.fieldCount(), 0);
        QVERIFY(q.eof());
    }

    // One statement, many runs: each with its own values (NULL too), statements with their own
    // parameters between them; a failed run leaves it usable, and after a reconnect it refuses.
    void preparedStatement()
    {
        // A separate connection is used, because the temp table belongs to one session and the
        // test closes and reopens that session.
        PgConnection c(pg->parameters());
        c.execute(QStringLiteral("create temp table prep (naz varchar(5), siz integer, data timestamp)"));
        const auto insert = c.prepare(QStringLiteral("insert into prep values ($1,$2,$3)"));
        QCOMPARE(insert->execute({QStringLiteral("p1"), 1, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}), 1);
        // A query with its own parameters runs between two runs of the prepared statement.
        QCOMPARE(c.query(QStringLiteral("select count(*) from prep where siz=$1"), {1}).rows.at(0).at(0).toInt(), 1);
        // 'too long' has eight characters, more than varchar(5) takes, so that run fails; the next
        // run must still succeed.
        QVERIFY(Thrown<EDatabaseError>([&] { insert->execute({QStringLiteral("too long"), 2, QVariant()}); }));
        QCOMPARE(insert->execute({QStringLiteral("p2"), QVariant(), QVariant()}), 1);
        const QueryResult r = c.query(QStringLiteral("select naz,siz,data from prep order by naz"));
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows.at(0).at(2).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        // A NULL column comes back as an invalid QVariant.
        QVERIFY(!r.rows.at(1).at(1).isValid());

        // Reopening starts a new session, in which the statement prepared in the old one no longer
        // exists, so its next run reports that it was lost.
        c.close();
        c.open();
        const auto lost = Thrown<EDatabaseError>([&] { insert->execute({QStringLiteral("p3"), 3, QVariant()}); });
        QVERIFY(lost);
        QVERIFY(lost->message().contains(QStringLiteral("lost")));
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestDatasetPg)
#include "tst_dataset_pg.moc"
