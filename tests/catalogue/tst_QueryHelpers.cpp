// Against a real PostgreSQL database (PgFixture) and real SQLite files: the statement and
// field routines, LastOpFailed, the display rule of DbKind, the brace rewrite on the way, dataset
// work (append/post/locate/edit/refresh/delete) through the routines, values that must never break
// a statement, NULL columns.

#include "DateTimeText.h"
#include "DhExch.h"
#include "PgConnection.h"
#include "PgFixture.h"
#include "QueryHelpers.h"
#include "SqliteConnection.h"
#include "TestSeams.h"
#include "TextRoutines.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The double quotes keep the upper-case table names as written, since PostgreSQL folds unquoted
// identifiers to lower case.
const QString Plks = QStringLiteral("env.\"PLKS0000\"");
const QString Stms = QStringLiteral("env.\"STMS0000\"");

// Restores DbKind whatever a test sets.
struct DbKindGuard {
    // The value is copied when the guard is built and written back in the destructor. A QVERIFY
    // that fails returns from the slot early, and the destructor still runs.
    TBazSQL saved = DbKind;
    ~DbKindGuard() { DbKind = saved; }
};

}

// All slots share one database. initTestCase loads the schema and three rows for stms_id=1: a.exe,
// b.dll with a NULL siz, and a row of NULLs. Qt Test runs the slots in declaration order. Slots
// that change those rows put them back (siz of a.exe, data of b.dll), because later slots such as
// fieldRoutines read the original values. init resets DbKind, the recorded messages and
// LastOpFailed before every slot.
class TestQueryHelpers : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<PgConnection> con;
    QTemporaryDir tmp;

    // Messages the routines display are recorded here. texts() lists their text, and shown keeps
    // each message with its kind.
    RecordingPrompter& shown() { return seams->prompter; }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_queryhelpers"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        const QString schema = QFINDTESTDATA("../../sql/catalogue.sql");
        QVERIFY(!schema.isEmpty());
        QString error;
        QVERIFY2(pg->execFile(schema, &error), qPrintable(error));
        // The NULL row lets fieldRoutines check how NULL text, date, integer and boolean columns
        // read. The NULL siz of b.dll is also what braceRewriteApplied reads through {siz}.
        QVERIFY2(pg->exec(QStringLiteral(
                     "INSERT INTO env.\"STMS0000\" (id,firm,firsmb,syst,syssmb,opcja,opcsmb,versd) VALUES "
                     "(1,'Korvet','KRV','Księgowość','KSG','Standard','STD','2024-01-05');"
                     "INSERT INTO env.\"PLKS0000\" (stms_id,oper,kattar,naz,data,siz,bl,noupg) VALUES "
                     "(1,'UPD','<prg>','a.exe','2024-01-05 00:00:00',10,TRUE,FALSE),"
                     "(1,'UPD','<prg>','b.dll','2023-11-17 18:29:15',NULL,FALSE,TRUE),"
                     "(1,NULL,NULL,NULL,NULL,NULL,NULL,NULL);"),
                 &error),
                 qPrintable(error));
        seams = std::make_unique<TestSeams>();
        con = std::make_unique<PgConnection>(pg->parameters());
        QVERIFY(tmp.isValid());
        // Brace rewriting stays on for every slot. braceRewriteOff switches it off and restores it
        // with a scope guard.
        BraceRewrite = true;
    }

    void cleanupTestCase()
    {
        con.reset();
        seams.reset();
        pg.reset();
    }

    void init()
    {
        // bzPG shows every failure, so a slot that does not expect messages sees any failure in
        // shown().
        DbKind = bzPG;
        shown().clear();
        LastOpFailed = false;
    }

    // ---- OpenSql

    void openSqlCountsRows()
    {
        Dataset q(con.get(), QStringLiteral("QPlks_"));
        // OpenSql returns the row count, 3, and leaves the dataset on the first row in lpk order,
        // which is a.exe.
        QCOMPARE(OpenSql(q, QStringLiteral("Select id,naz From ") + Plks + QStringLiteral(" Where stms_id=1 Order by lpk")), 3);
        QVERIFY(!LastOpFailed);
        QVERIFY(q.isOpen());
        QCOMPARE(FieldStr(q, QStringLiteral("naz")), QStringLiteral("a.exe"));
        QVERIFY(shown().texts().isEmpty());
    }

    void openSqlCloseAfter()
    {
        Dataset q(con.get());
        // The third argument closes the dataset after counting, and the count is still returned.
        // The fourth argument is showErr.
        QCOMPARE(OpenSql(q, QStringLiteral("Select id From ") + Plks, true, false), 3);
        QVERIFY(!q.isOpen());
        QVERIFY(!LastOpFailed);
    }

    void openSqlEmptyResultIsNoFailure()
    {
        // The flag is set beforehand, to prove that a successful query with no rows clears it.
        LastOpFailed = true;
        Dataset q(con.get());
        QCOMPARE(OpenSql(q, QStringLiteral("Select id From ") + Plks + QStringLiteral(" Where stms_id=999")), 0);
        QVERIFY(!LastOpFailed);
        QVERIFY(q.isOpen());
        QVERIFY(shown().texts().isEmpty());
        // fields of an empty result read as empty values
        QCOMPARE(FieldStr(q, QStringLiteral("id")), QString());
        QCOMPARE(FieldInt(q, QStringLiteral("id")), 0);
    }

    void openSqlFailureShowsTwoMessages()
    {
        Dataset q(con.get());
        // A failure returns 0, sets LastOpFailed and leaves the dataset closed. It shows two
        // ShowMsg messages: the exception class, then the server text, which names the missing
        // table.
        QCOMPARE(OpenSql(q, QStringLiteral("Select * From env.\"NOPE0000\"")), 0);
        QVERIFY(LastOpFailed);
        QVERIFY(!q.isOpen());
        const QStringList t = shown().texts();
        QCOMPARE(t.size(), 2);
        QCOMPARE(t.at(0), QStringLiteral("Exception class name = EPgError"));
        QVERIFY2(t.at(1).startsWith(QStringLiteral("Exception message = ")), qPrintable(t.at(1)));
        QVERIFY2(t.at(1).contains(QStringLiteral("NOPE0000")), qPrintable(t.at(1)));
        QCOMPARE(shown().shown.at(0).kind, QStringLiteral("ShowMsg"));
        QCOMPARE(shown().shown.at(1).kind, QStringLiteral("ShowMsg"));
    }

    // The expected results follow this rule: bzPG always shows, bzSQ never shows, and bzMS and
    // bzNULL show only when showErr is true. For example, bzMS with false gives 0 messages and
    // bzMS with true gives 2.
    void displayRule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("showErr");
        QTest::addColumn<bool>("expectShown");
        QTest::newRow("bzPG, ShowErr false") << int(bzPG) << false << true;
        QTest::newRow("bzPG, ShowErr true") << int(bzPG) << true << true;
        QTest::newRow("bzSQ, ShowErr false") << int(bzSQ) << false << false;
        QTest::newRow("bzSQ, ShowErr true") << int(bzSQ) << true << false;
        QTest::newRow("bzMS, ShowErr false") << int(bzMS) << false << false;
        QTest::newRow("bzMS, ShowErr true") << int(bzMS) << true << true;
        QTest::newRow("bzNULL, ShowErr false") << int(bzNULL) << false << false;
        QTest::newRow("bzNULL, ShowErr true") << int(bzNULL) << true << true;
    }

    void displayRule()
    {
        QFETCH(int, kind);
        QFETCH(bool, showErr);
        QFETCH(bool, expectShown);
        DbKindGuard guard;
        // The connection stays PostgreSQL whatever DbKind is, so only the DbKind value decides
        // whether the message is shown.
        DbKind = TBazSQL(kind);

        Dataset q(con.get());
        QCOMPARE(OpenSql(q, QStringLiteral("Select nope From ") + Plks, false, showErr), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), expectShown ? 2 : 0);

        shown().clear();
        // ExecSql follows the same display rule and returns false on failure.
        QVERIFY(!ExecSql(q, QStringLiteral("Update ") + Plks + QStringLiteral(" Set nope=1"), skUpdate, showErr));
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), expectShown ? 2 : 0);
        // The class name still reads EPgError under every DbKind, because it follows the
        // connection and not DbKind.
        if (expectShown)
            QCOMPARE(shown().texts().at(0), QStringLiteral("Exception class name = EPgError"));
    }

    void failureThenSuccessClearsLastOpFailed()
    {
        DbKindGuard guard;
        // bzSQ keeps the first failure silent. The check is that a later success clears
        // LastOpFailed, so the flag only describes the latest call.
        DbKind = bzSQ;
        Dataset q(con.get());
        OpenSql(q, QStringLiteral("Select * From nope"));
        QVERIFY(LastOpFailed);
        QCOMPARE(OpenSql(q, QStringLiteral("Select 1 as x")), 1);
        QVERIFY(!LastOpFailed);
    }

    void syntaxErrorIsReported()
    {
        Dataset q(con.get());
        // The misspelt keyword reaches the server. Its message, the second text shown, contains
        // "syntax".
        QVERIFY(!ExecSql(q, QStringLiteral("Updat env.\"PLKS0000\" Set siz=1"), skUpdate, true));
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
        QVERIFY(shown().texts().at(1).contains(QStringLiteral("syntax")));
    }

    // ---- ExecSql

    void execSqlRunsStatement()
    {
        Dataset q(con.get());
        // siz is set to 11 and then put back to 10, because fieldRoutines later expects 10 for
        // a.exe.
        QVERIFY(ExecSql(q, QStringLiteral("Update ") + Plks + QStringLiteral(" Set siz=11 Where naz='a.exe'"), skUpdate, true));
        QVERIFY(!LastOpFailed);
        QCOMPARE(pg->scalar(QStringLiteral("select siz from env.\"PLKS0000\" where naz='a.exe'")), QStringLiteral("11"));
        QVERIFY(ExecSql(q, QStringLiteral("Update ") + Plks + QStringLiteral(" Set siz=10 Where naz='a.exe'"), skUpdate, true));
        // a statement that changes no row is a success
        QVERIFY(ExecSql(q, QStringLiteral("Delete From ") + Plks + QStringLiteral(" Where id=-5"), skDelete, true));
        QVERIFY(!LastOpFailed);
        QVERIFY(shown().texts().isEmpty());
    }

    void execSqlCreateAndDrop()
    {
        Dataset q(con.get());
        // This relies on a tmp schema created by catalogue.sql. ExecSql is called with only the
        // statement here.
        QVERIFY(ExecSql(q, QStringLiteral("CREATE TABLE tmp.\"UPGF0000\" (id SERIAL PRIMARY KEY, lcplk varchar(80))")));
        QVERIFY(ExecSql(q, QStringLiteral("DROP TABLE IF EXISTS tmp.\"UPGF0000\"")));
        QVERIFY(shown().texts().isEmpty());
    }

    // ---- brace rewrite on the way

    void braceRewriteApplied()
    {
        Dataset q(con.get());
        // For b.dll's NULL siz the rewritten {siz} reads as 0 and is not NULL, unlike a plain NULL
        // column, which is shown further down.
        QCOMPARE(OpenSql(q, QStringLiteral("Select {siz} as s, naz From ") + Plks + QStringLiteral(" Where naz='b.dll'")), 1);
        QCOMPARE(FieldInt(q, QStringLiteral("s")), 0);
        QCOMPARE(q.fieldByName(QStringLiteral("s")).isNull(), false);
        // a brace in a quoted text is left alone
        QCOMPARE(OpenSql(q, QStringLiteral("Select '{siz}' as t")), 1);
        QCOMPARE(FieldStr(q, QStringLiteral("t")), QStringLiteral("{siz}"));
    }

    void braceRewriteOff()
    {
        BraceRewrite = false;
        // The guard turns rewriting back on however the slot ends, including an early return from
        // a failed check.
        const auto restore = qScopeGuard([] { BraceRewrite = true; });
        DbKindGuard guard;
        DbKind = bzSQ;
        Dataset q(con.get());
        // Without the rewrite the raw brace reaches PostgreSQL and fails. bzSQ keeps that failure
        // silent.
        QCOMPARE(OpenSql(q, QStringLiteral("Select {siz} From ") + Plks), 0);
        QVERIFY(LastOpFailed);
    }

    // ---- SelectStr

    void selectStr()
    {
        Dataset q(con.get(), QStringLiteral("QZbr_"));
        QString value = QStringLiteral("old");
        // SelectStr opens the query, copies the field of the first row into value and closes the
        // dataset again.
        SelectStr(q, QStringLiteral("Select firsmb From ") + Stms + QStringLiteral(" Where firm=") + Quoted(QStringLiteral("Korvet")),
                  QStringLiteral("firsmb"), value);
        QCOMPARE(value, QStringLiteral("KRV"));
        QVERIFY(!q.isOpen());
        // no row: empty
        SelectStr(q, QStringLiteral("Select firsmb From ") + Stms + QStringLiteral(" Where firm='none'"),
                  QStringLiteral("firsmb"), value);
        // With no row the value is set to empty. That counts as a success, not a failure.
        QCOMPARE(value, QString());
        QVERIFY(!LastOpFailed);
    }

    void selectStrOnFailedStatementThrows()
    {
        DbKindGuard guard;
        // bzSQ keeps OpenSql silent, so the thrown EDatabaseError is the only sign of the failure.
        // Its message names the field. value keeps "old" because the throw happens before it is
        // written.
        DbKind = bzSQ;
        Dataset q(con.get(), QStringLiteral("QZbr_"));
        QString value = QStringLiteral("old");
        bool thrown = false;
        try {
            SelectStr(q, QStringLiteral("Select firsmb From nope"), QStringLiteral("firsmb"), value);
        } catch (const EDatabaseError& e) {
            thrown = true;
            QCOMPARE(e.className(), QStringLiteral("EDatabaseError"));
            QVERIFY(e.message().contains(QStringLiteral("firsmb")));
        }
        QVERIFY(thrown);
        QVERIFY(LastOpFailed);
        QCOMPARE(value, QStringLiteral("old"));
    }

    // ---- field routines

    void fieldRoutines()
    {
        Dataset q(con.get());
        QCOMPARE(OpenSql(q, QStringLiteral("Select id,naz,data,siz,bl,noupg,kattar From ") + Plks
                                + QStringLiteral(" Where stms_id=1 Order by lpk")),
                 3);
        QCOMPARE(FieldStr(q, QStringLiteral("naz")), QStringLiteral("a.exe"));
        QCOMPARE(FieldInt(q, QStringLiteral("siz")), 10);
        QCOMPARE(FieldBool(q, QStringLiteral("bl")), true);
        QCOMPARE(FieldBool(q, QStringLiteral("noupg")), false);
        // FieldDate returns a QDateTime. The midnight timestamp keeps its zero time there, while
        // FieldStr drops it.
        QCOMPARE(FieldDate(q, QStringLiteral("data")), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
        // a midnight date reads as the date alone
        QCOMPARE(FieldStr(q, QStringLiteral("data")), QStringLiteral("2024-01-05"));
        // The dataset moves to b.dll, which has a non-midnight date and a NULL siz.
        q.next();
        QCOMPARE(FieldStr(q, QStringLiteral("data")), QStringLiteral("2023-11-17 18:29:15"));
        // NULL integer reads 0
        QCOMPARE(FieldInt(q, QStringLiteral("siz")), 0);
        // The dataset moves to the row of NULLs.
        q.next();
        // NULL text and date columns read as empty
        QCOMPARE(FieldStr(q, QStringLiteral("naz")), QString());
        QCOMPARE(FieldStr(q, QStringLiteral("kattar")), QString());
        QCOMPARE(FieldStr(q, QStringLiteral("data")), QString());
        QVERIFY(!FieldDate(q, QStringLiteral("data")).isValid());
        // A NULL boolean reads as false.
        QCOMPARE(FieldBool(q, QStringLiteral("bl")), false);
        // field names compare without case
        QCOMPARE(FieldStr(q, QStringLiteral("NAZ")), QString());
    }

    void unknownFieldThrows()
    {
        Dataset q(con.get(), QStringLiteral("QPlks_"));
        QCOMPARE(OpenSql(q, QStringLiteral("Select id From ") + Plks), 3);
        // An unknown field name throws, where a NULL field reads as an empty value.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FieldStr(q, QStringLiteral("nope")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FieldInt(q, QStringLiteral("nope")));
    }

    void memTableRoutines()
    {
        MemTable t(QStringLiteral("MPl_"));
        t.addField(QStringLiteral("naz"), FieldType::Text);
        t.addField(QStringLiteral("ok"), FieldType::Boolean);
        t.addField(QStringLiteral("siz"), FieldType::Int32);
        // The fields must be added before createDataSet.
        t.createDataSet();
        // Before append there is no current record, so setting a field throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, MemSetStr(t, QStringLiteral("naz"), QStringLiteral("x")));
        t.append();
        // Quotes, braces, a backslash and Polish letters must come back unchanged from the
        // in-memory table.
        MemSetStr(t, QStringLiteral("naz"), QStringLiteral("Zażółć 'gęślą' {jaźń}\\"));
        MemSetBool(t, QStringLiteral("ok"), true);
        MemSetInt(t, QStringLiteral("siz"), -42);
        t.post();
        QCOMPARE(MemFieldStr(t, QStringLiteral("naz")), QStringLiteral("Zażółć 'gęślą' {jaźń}\\"));
        QCOMPARE(MemFieldBool(t, QStringLiteral("ok")), true);
        QCOMPARE(MemFieldInt(t, QStringLiteral("siz")), -42);
        // edit followed by post changes the current row in place, here from -42 to 7.
        t.edit();
        MemSetInt(t, QStringLiteral("siz"), 7);
        t.post();
        QCOMPARE(MemFieldInt(t, QStringLiteral("siz")), 7);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, MemFieldStr(t, QStringLiteral("nope")));
    }

    // ---- values never break a statement

    void awkwardValues_data()
    {
        // Each value would break a statement if it were pasted in raw. An apostrophe ends a
        // literal, a backslash can escape, braces are seen by the brace rewrite, $ marks a
        // parameter and a semicolon starts a second statement.
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("apostrophes only") << QStringLiteral("''");
        QTest::newRow("backslash") << QStringLiteral("C:\\KORVET\\Prog\\");
        QTest::newRow("backslash quote") << QStringLiteral("a\\'b");
        QTest::newRow("braces") << QStringLiteral("{siz}");
        QTest::newRow("unclosed brace") << QStringLiteral("{a");
        QTest::newRow("polish") << QStringLiteral("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ");
        QTest::newRow("semicolon comment") << QStringLiteral("x'; drop table env.\"STMS0000\"; --");
        QTest::newRow("percent dollar") << QStringLiteral("100% $1 $$");
    }

    void awkwardValues()
    {
        QFETCH(QString, value);
        Dataset q(con.get());
        // a hand-built statement with Quoted
        QVERIFY(ExecSql(q, QStringLiteral("Update ") + Stms + QStringLiteral(" Set opis=") + Quoted(value)
                               + QStringLiteral(" Where id=1")));
        QVERIFY(shown().texts().isEmpty());
        // Finding exactly one row with opis equal to the quoted value proves the stored text
        // equals the value.
        QCOMPARE(OpenSql(q, QStringLiteral("Select opis From ") + Stms + QStringLiteral(" Where opis=") + Quoted(value)), 1);
        QCOMPARE(FieldStr(q, QStringLiteral("opis")), value);
        // a row written through the dataset (bind parameters)
        QCOMPARE(OpenSql(q, QStringLiteral("Select id,stms_id,naz,kattar From ") + Plks + QStringLiteral(" Where id=-1")), 0);
        q.append();
        // stms_id 2 keeps this row out of the queries on stms_id=1.
        q.fieldByName(QStringLiteral("stms_id")).setInteger(2);
        q.fieldByName(QStringLiteral("naz")).setString(value.left(30));
        q.fieldByName(QStringLiteral("kattar")).setString(value);
        q.post();
        // After post the dataset holds the id the database gave the new row.
        const int id = FieldInt(q, QStringLiteral("id"));
        QVERIFY(id > 0);
        QCOMPARE(OpenSql(q, QStringLiteral("Select naz,kattar From ") + Plks + QStringLiteral(" Where id=") + IntText(id)), 1);
        QCOMPARE(FieldStr(q, QStringLiteral("naz")), value.left(30));
        QCOMPARE(FieldStr(q, QStringLiteral("kattar")), value);
        // The row is removed so the data rows that follow do not pile up.
        QVERIFY(ExecSql(q, QStringLiteral("Delete From ") + Plks + QStringLiteral(" Where id=") + IntText(id), skDelete));
        // Exactly one STMS0000 row must remain: the injection text neither dropped the table nor
        // added rows.
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"STMS0000\"")), QStringLiteral("1"));
    }

    void bindParameters()
    {
        Dataset q(con.get());
        const QString value = QStringLiteral("Zażółć 'x' {y} \\ $2");
        // The values are bound to $1 and $2. The "$2" inside the value is data, so it is not read
        // as a placeholder.
        QVERIFY(ExecSql(q, QStringLiteral("Update ") + Stms + QStringLiteral(" Set todo=$1 Where id=$2"), {value, 1}));
        QCOMPARE(OpenSql(q, QStringLiteral("Select todo From ") + Stms + QStringLiteral(" Where todo=$1 and id=$2"), {value, 1}), 1);
        QCOMPARE(FieldStr(q, QStringLiteral("todo")), value);
        QVERIFY(!LastOpFailed);
        // a missing parameter is a reported failure
        QCOMPARE(OpenSql(q, QStringLiteral("Select todo From ") + Stms + QStringLiteral(" Where id=$1"), QVariantList()), 0);
        QVERIFY(LastOpFailed);
        QCOMPARE(shown().texts().size(), 2);
    }

    void midnightWrittenAsDateAlone()
    {
        const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
        // DateTimeText writes a midnight time as the date alone.
        QCOMPARE(DateTimeText(midnight), QStringLiteral("2024-03-05"));
        Dataset q(con.get());
        QVERIFY(ExecSql(q, QStringLiteral("Update ") + Plks + QStringLiteral(" Set data=") + Quoted(DateTimeText(midnight))
                               + QStringLiteral(" Where naz='b.dll'")));
        // PostgreSQL stores that date as midnight, and FieldStr reads it back as the date alone.
        QCOMPARE(pg->scalar(QStringLiteral("select data from env.\"PLKS0000\" where naz='b.dll'")),
                 QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(OpenSql(q, QStringLiteral("Select data From ") + Plks + QStringLiteral(" Where naz='b.dll'")), 1);
        QCOMPARE(FieldStr(q, QStringLiteral("data")), QStringLiteral("2024-03-05"));
        // b.dll gets back the date it was given in initTestCase.
        QVERIFY(ExecSql(q, QStringLiteral("Update ") + Plks + QStringLiteral(" Set data='2023-11-17 18:29:15' Where naz='b.dll'")));
    }

    // ---- dataset work through the routines: append/post, locate, edit/post, refresh, delete

    void postRefreshLocateDelete()
    {
        Dataset q(con.get(), QStringLiteral("QPlks_"));
        // No other slot uses stms_id=5, so the query starts empty and this slot owns every row it
        // makes.
        const QString sql = QStringLiteral("Select id,stms_id,lpk,oper,kattar,naz,data,siz From ") + Plks
                            + QStringLiteral(" Where stms_id=5 Order by lpk");
        QCOMPARE(OpenSql(q, sql), 0);
        QStringList names{QStringLiteral("x1.exe"), QStringLiteral("x2.dll"), QStringLiteral("x3.src")};
        QList<int> lpks;
        for (const QString& n : names) {
            q.append();
            q.fieldByName(QStringLiteral("stms_id")).setInteger(5);
            q.fieldByName(QStringLiteral("oper")).setString(QStringLiteral("UPD"));
            q.fieldByName(QStringLiteral("kattar")).setString(QStringLiteral("<prg>"));
            q.fieldByName(QStringLiteral("naz")).setString(n);
            q.fieldByName(QStringLiteral("data")).setDateTime(QDateTime(QDate(2024, 2, 29), QTime(10, 0, 1)));
            q.post();
            QVERIFY(FieldInt(q, QStringLiteral("id")) > 0);
            lpks << FieldInt(q, QStringLiteral("lpk")); // the catalogue's default, read back
        }
        // Each appended row got a larger lpk than the one before.
        QVERIFY(lpks[0] > 0 && lpks[0] < lpks[1] && lpks[1] < lpks[2]);

        QCOMPARE(OpenSql(q, sql), 3);
        // locate leaves the dataset on x2.dll, and edit followed by post writes siz straight to
        // the table.
        QVERIFY(q.locate(QStringLiteral("naz"), QStringLiteral("x2.dll")));
        const int id2 = FieldInt(q, QStringLiteral("id"));
        q.edit();
        q.fieldByName(QStringLiteral("siz")).setInteger(1234);
        q.post();
        QCOMPARE(pg->scalar(QStringLiteral("select siz from env.\"PLKS0000\" where id=%1").arg(id2)), QStringLiteral("1234"));

        // a change made elsewhere shows after refresh, and the row stays current
        QVERIFY(pg->exec(QStringLiteral("update env.\"PLKS0000\" set oper='NEW' where id=%1").arg(id2)));
        // Until refresh the dataset still holds the value it read, not the change made outside it.
        QCOMPARE(FieldStr(q, QStringLiteral("oper")), QStringLiteral("UPD"));
        // refresh reads the rows again and keeps the current row on id2.
        q.refresh();
        QCOMPARE(FieldInt(q, QStringLiteral("id")), id2);
        QCOMPARE(FieldStr(q, QStringLiteral("oper")), QStringLiteral("NEW"));

        // deleteRecord removes the current row from both the dataset and the table, taking the
        // count from 3 to 2.
        q.deleteRecord();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where stms_id=5")), QStringLiteral("2"));
        QVERIFY(!q.locate(QStringLiteral("naz"), QStringLiteral("x2.dll")));
        // The other two rows are removed, so the reopened query comes back empty.
        QVERIFY(ExecSql(q, QStringLiteral("Delete From ") + Plks + QStringLiteral(" Where stms_id=5"), skDelete));
        QCOMPARE(OpenSql(q, sql), 0);
    }

    // ---- SQLite through the same routines (the monitor's comparison store)

    void sqliteStore()
    {
        SqliteConnection lite(tmp.filePath(QStringLiteral("Bz_Ugrd.db3")));
        Dataset q(&lite, QStringLiteral("Upg_"));
        DbKindGuard guard;
        DbKind = bzSQ;
        // The SQLite file in the temporary directory has no UPGF0000 table yet, so istab reads 0.
        QCOMPARE(OpenSql(q, QStringLiteral("SELECT count(*)>0 As istab FROM sqlite_master Where tbl_name = \"UPGF0000\" and type=\"table\"")), 1);
        QCOMPARE(FieldInt(q, QStringLiteral("istab")), 0);
        QVERIFY(ExecSql(q, QStringLiteral("CREATE TABLE \"UPGF0000\" (  id integer NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                          "lcplk varchar(80), lcdat DateTime, lcsiz integer, noupg boolean)"),
                        skUpdate, true));
        // The boolean is stored as 1. It reads back as true, and the date-only text reads back as
        // midnight.
        QVERIFY(ExecSql(q, QStringLiteral("Insert Into \"UPGF0000\" (lcplk,lcdat,lcsiz,noupg) Values (")
                               + Quoted(QStringLiteral("Zażółć 'x' {y}.exe")) + QStringLiteral(",'2024-01-05',5,1)"),
                        skInsert, true));
        QCOMPARE(OpenSql(q, QStringLiteral("Select * From \"UPGF0000\"")), 1);
        QCOMPARE(FieldStr(q, QStringLiteral("lcplk")), QStringLiteral("Zażółć 'x' {y}.exe"));
        QCOMPARE(FieldInt(q, QStringLiteral("lcsiz")), 5);
        QCOMPARE(FieldBool(q, QStringLiteral("noupg")), true);
        QCOMPARE(FieldDate(q, QStringLiteral("lcdat")), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
        // a silent failure: nothing shown, LastOpFailed set
        QCOMPARE(OpenSql(q, QStringLiteral("Select * From nope")), 0);
        QVERIFY(LastOpFailed);
        QVERIFY(shown().texts().isEmpty());
        // Switching to bzPG while still on SQLite makes the failure shown. The class name
        // ESQLiteError follows the connection, while DbKind decides only whether the message is
        // shown.
        DbKind = bzPG;
        QVERIFY(!ExecSql(q, QStringLiteral("Drop Table nope"), skDrop, true));
        QCOMPARE(shown().texts().value(0), QStringLiteral("Exception class name = ESQLiteError"));
    }
};

QTEST_GUILESS_MAIN(TestQueryHelpers)
#include "tst_QueryHelpers.moc"
