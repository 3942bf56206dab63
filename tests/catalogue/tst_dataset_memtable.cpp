// The in-memory table: fields, rows, states, conversions and ordering by an index.

#include "DbError.h"
#include "MemTable.h"

#include <QTest>

class TestDatasetMemTable : public QObject {
    Q_OBJECT

    static void addRow(MemTable& t, const QString& naz, qint64 siz, bool upd, const QDateTime& data = {})
    {
        t.append();
        t.fieldByName("naz").setString(naz);
        t.fieldByName("siz").setInteger(siz);
        t.fieldByName("upd").setBoolean(upd);
        t.fieldByName("data").setDateTime(data);
        t.post();
    }

    static QStringList names(MemTable& t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName("naz").asString();
        return out;
    }

    static void define(MemTable& t)
    {
        t.addField(QStringLiteral("naz"), FieldType::Text);
        t.addField(QStringLiteral("siz"), FieldType::Int64);
        t.addField(QStringLiteral("upd"), FieldType::Boolean);
        t.addField(QStringLiteral("data"), FieldType::DateTime);
    }

private slots:
    void rowsAndFields()
    {
        MemTable t(QStringLiteral("MPl_"));
        define(t);
        QVERIFY(!t.isOpen());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.append());
        t.createDataSet();
        QVERIFY(t.isEmpty());
        QVERIFY(t.eof());
        addRow(t, QStringLiteral("b.dll"), 20, false);
        addRow(t, QStringLiteral("a.exe"), 10, true, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(names(t), QStringList({"b.dll", "a.exe"})); // appended order without an index
        t.first();
        t.next();
        QCOMPARE(t.fieldByName("siz").asInteger(), 10);
        QCOMPARE(t.fieldByName("upd").asBoolean(), true);
        QCOMPARE(t.fieldByName("UPD").asString(), QStringLiteral("True"));
        QCOMPARE(t.fieldByName("data").asString(), QStringLiteral("2023-01-02 03:04:05"));
        t.first();
        QVERIFY(t.fieldByName("data").isNull());
        try {
            t.fieldByName("nope");
            QFAIL("no exception");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("MPl_: Field 'nope' not found"));
        }
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.addField(QStringLiteral("x"), FieldType::Text)); // open
    }

    void setRequiresEditOrInsert()
    {
        MemTable t;
        define(t);
        t.createDataSet();
        addRow(t, QStringLiteral("a"), 1, false);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName("naz").setString(QStringLiteral("x")));
        t.edit();
        // conversions as the Mem* routines use them
        t.fieldByName("siz").setString(QStringLiteral("123"));
        t.fieldByName("upd").setString(QStringLiteral("True"));
        t.fieldByName("naz").setInteger(77);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName("siz").setString(QStringLiteral("12x")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName("upd").setString(QStringLiteral("maybe")));
        t.post();
        QCOMPARE(t.fieldByName("siz").asInteger(), 123);
        QCOMPARE(t.fieldByName("upd").asBoolean(), true);
        QCOMPARE(t.fieldByName("naz").asString(), QStringLiteral("77"));
        QCOMPARE(t.fieldByName("naz").asInteger(), 77);
        t.edit();
        t.fieldByName("siz").setString(QString());
        t.post();
        QVERIFY(t.fieldByName("siz").isNull());
    }

    void cancelAndDelete()
    {
        MemTable t;
        define(t);
        t.createDataSet();
        addRow(t, QStringLiteral("a"), 1, false);
        addRow(t, QStringLiteral("b"), 2, false);
        addRow(t, QStringLiteral("c"), 3, false);
        t.first();
        t.edit();
        t.fieldByName("naz").setString(QStringLiteral("zz"));
        t.cancel();
        QCOMPARE(t.fieldByName("naz").asString(), QStringLiteral("a"));
        t.next();
        t.append();
        t.fieldByName("naz").setString(QStringLiteral("new"));
        t.cancel();
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.fieldByName("naz").asString(), QStringLiteral("b")); // back where it was
        t.deleteRecord();
        QCOMPARE(t.fieldByName("naz").asString(), QStringLiteral("c"));
        QCOMPARE(names(t), QStringList({"a", "c"}));
        // leaving an edited row posts it
        t.first();
        t.edit();
        t.fieldByName("siz").setInteger(9);
        t.next();
        QCOMPARE(t.state(), DataSetState::Browse);
        t.first();
        QCOMPARE(t.fieldByName("siz").asInteger(), 9);
        t.emptyDataSet();
        QVERIFY(t.isEmpty());
        QVERIFY(t.isOpen());
        // edit on an empty table appends
        t.edit();
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName("naz").setString(QStringLiteral("only"));
        t.post();
        QCOMPARE(t.recordCount(), 1);
    }

    void ordering_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QString() << QStringList({"b", "C", "a", "Ł", "z", "-"});
        QTest::newRow("naz") << "naz" << QStringList({"-", "C", "a", "b", "z", "Ł"});
        QTest::newRow("naz desc") << "naz:D" << QStringList({"Ł", "z", "b", "a", "C", "-"});
        QTest::newRow("siz then naz") << "siz;naz" << QStringList({"-", "a", "b", "z", "C", "Ł"});
        QTest::newRow("upd desc then siz") << "upd:D;siz" << QStringList({"a", "C", "Ł", "-", "b", "z"});
        QTest::newRow("data (NULL first)") << "data" << QStringList({"b", "C", "Ł", "z", "a", "-"});
    }

    void ordering()
    {
        QFETCH(QString, index);
        QFETCH(QStringList, expected);
        MemTable t;
        define(t);
        t.createDataSet();
        addRow(t, QStringLiteral("b"), 2, false);
        addRow(t, QStringLiteral("C"), 3, true);
        addRow(t, QStringLiteral("a"), 2, true, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        addRow(t, QStringLiteral("Ł"), 3, true);
        addRow(t, QStringLiteral("z"), 2, false);
        addRow(t, QStringLiteral("-"), 1, false, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        t.setIndexFieldNames(index);
        QCOMPARE(names(t), expected);
    }

    void orderingFollowsChanges()
    {
        MemTable t;
        define(t);
        t.setIndexFieldNames(QStringLiteral("naz")); // before the table opens
        t.createDataSet();
        addRow(t, QStringLiteral("m"), 1, false);
        addRow(t, QStringLiteral("c"), 1, false);
        QCOMPARE(t.fieldByName("naz").asString(), QStringLiteral("c")); // the posted row stays current
        QCOMPARE(t.recNo(), 1);
        addRow(t, QStringLiteral("x"), 1, false);
        QCOMPARE(names(t), QStringList({"c", "m", "x"}));
        QVERIFY(t.locate(QStringLiteral("naz"), QStringLiteral("x")));
        t.edit();
        t.fieldByName("naz").setString(QStringLiteral("a"));
        t.post();
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(names(t), QStringList({"a", "c", "m"}));
        t.setIndexFieldNames(QString());
        QCOMPARE(names(t), QStringList({"m", "c", "a"}));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.setIndexFieldNames(QStringLiteral("nope")));
    }

    void copyFromAnotherRowSet()
    {
        MemTable src;
        define(src);
        src.createDataSet();
        addRow(src, QStringLiteral("a"), 1, true);
        addRow(src, QStringLiteral("b"), 2, false);
        MemTable copy;
        copy.addField(QStringLiteral("siz"), FieldType::Text);
        copy.addField(QStringLiteral("naz"), FieldType::Text);
        copy.addField(QStringLiteral("extra"), FieldType::Int32);
        copy.copyFrom(src);
        QCOMPARE(copy.recordCount(), 2);
        copy.last();
        QCOMPARE(copy.fieldByName("siz").asString(), QStringLiteral("2"));
        QCOMPARE(copy.fieldByName("naz").asString(), QStringLiteral("b"));
        QVERIFY(copy.fieldByName("extra").isNull());
        MemTable all;
        all.copyFrom(src);
        QCOMPARE(all.fieldCount(), 4);
        QCOMPARE(all.fieldByName("upd").type(), FieldType::Boolean);
    }
};

QTEST_GUILESS_MAIN(TestDatasetMemTable)
#include "tst_dataset_memtable.moc"
