// The in-memory table: fields, rows, states, conversions and ordering by an index.

#include "CatalogueToString.h"
#include "DbError.h"
#include "ExpectError.h"
#include "MemTable.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each test builds its own MemTable, defines fields with define, and opens it with createDataSet
// before adding rows.
class TestDatasetMemTable : public QObject {
    Q_OBJECT

    static void addRow(MemTable& t, const QString& naz, qint64 siz, bool upd, const QDateTime& data = {})
    {
        // append, the four setters and post form one complete insert. The default QDateTime stores
        // NULL, as the isNull check on the first row shows.
        t.append();
        t.fieldByName(u"naz"_s).setString(naz);
        t.fieldByName(u"siz"_s).setInteger(siz);
        t.fieldByName(u"upd"_s).setBoolean(upd);
        t.fieldByName(u"data"_s).setDateTime(data);
        t.post();
    }

    // The loop moves the table's own cursor and leaves it at eof, so callers reposition before
    // reading a field.
    static QStringList names(MemTable& t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(u"naz"_s).asString();
        return out;
    }

    // Fields can only be added while the table is closed; after createDataSet, addField throws.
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
        // The name given here prefixes the table's error messages, as in 'MPl_: Field ...'.
        MemTable t(QStringLiteral("MPl_"));
        define(t);
        QVERIFY(!t.isOpen());
        // append throws while the table has fields but has not yet been opened with createDataSet.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.append());
        t.createDataSet();
        QVERIFY(t.isEmpty());
        QVERIFY(t.eof());
        addRow(t, QStringLiteral("b.dll"), 20, false);
        addRow(t, QStringLiteral("a.exe"), 10, true, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(names(t), QStringList({u"b.dll"_s, u"a.exe"_s})); // appended order without an index
        t.first();
        t.next();
        QCOMPARE(t.fieldByName(u"siz"_s).asInteger(), 10);
        QCOMPARE(t.fieldByName(u"upd"_s).asBoolean(), true);
        // Field names match without regard to case, and a true boolean reads back as the text
        // True.
        QCOMPARE(t.fieldByName(u"UPD"_s).asString(), QStringLiteral("True"));
        // A date and time read as text take the form yyyy-MM-dd hh:mm:ss.
        QCOMPARE(t.fieldByName(u"data"_s).asString(), QStringLiteral("2023-01-02 03:04:05"));
        t.first();
        QVERIFY(t.fieldByName(u"data"_s).isNull());
        const auto e = Thrown<EDatabaseError>([&] { t.fieldByName(u"nope"_s); });
        QVERIFY2(e, "no exception");
        QCOMPARE(e->message(), QStringLiteral("MPl_: Field 'nope' not found"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.addField(QStringLiteral("x"), FieldType::Text)); // open
    }

    void setRequiresEditOrInsert()
    {
        MemTable t;
        define(t);
        t.createDataSet();
        addRow(t, QStringLiteral("a"), 1, false);
        // The row is in Browse after post, so any setter throws until edit or append.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(u"naz"_s).setString(QStringLiteral("x")));
        t.edit();
        // conversions as the Mem* routines use them
        t.fieldByName(u"siz"_s).setString(QStringLiteral("123"));
        t.fieldByName(u"upd"_s).setString(QStringLiteral("True"));
        t.fieldByName(u"naz"_s).setInteger(77);
        // Text that is not a whole integer, or not a boolean word, makes the setter throw. The row
        // stays in Edit with the earlier values, which is why the post that follows succeeds.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(u"siz"_s).setString(QStringLiteral("12x")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.fieldByName(u"upd"_s).setString(QStringLiteral("maybe")));
        t.post();
        QCOMPARE(t.fieldByName(u"siz"_s).asInteger(), 123);
        QCOMPARE(t.fieldByName(u"upd"_s).asBoolean(), true);
        // The integer 77 written to a text field is stored as the text 77, and asInteger reads
        // that text back as 77.
        QCOMPARE(t.fieldByName(u"naz"_s).asString(), QStringLiteral("77"));
        QCOMPARE(t.fieldByName(u"naz"_s).asInteger(), 77);
        t.edit();
        // An empty string written to an integer field stores NULL rather than zero.
        t.fieldByName(u"siz"_s).setString(QString());
        t.post();
        QVERIFY(t.fieldByName(u"siz"_s).isNull());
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
        t.fieldByName(u"naz"_s).setString(QStringLiteral("zz"));
        // cancel discards the pending naz and restores the row as it was before edit.
        t.cancel();
        QCOMPARE(t.fieldByName(u"naz"_s).asString(), QStringLiteral("a"));
        t.next();
        // An append started while on b and then cancelled leaves three rows and puts the cursor
        // back on b.
        t.append();
        t.fieldByName(u"naz"_s).setString(QStringLiteral("new"));
        t.cancel();
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.fieldByName(u"naz"_s).asString(), QStringLiteral("b")); // back where it was
        // After deleting b, the next row (c) becomes current.
        t.deleteRecord();
        QCOMPARE(t.fieldByName(u"naz"_s).asString(), QStringLiteral("c"));
        QCOMPARE(names(t), QStringList({u"a"_s, u"c"_s}));
        // leaving an edited row posts it
        t.first();
        t.edit();
        t.fieldByName(u"siz"_s).setInteger(9);
        t.next();
        // next posts the pending edit and returns the table to Browse; the value 9 is then read
        // back from the first row.
        QCOMPARE(t.state(), DataSetState::Browse);
        t.first();
        QCOMPARE(t.fieldByName(u"siz"_s).asInteger(), 9);
        // emptyDataSet removes the rows but keeps the table open and its fields defined.
        t.emptyDataSet();
        QVERIFY(t.isEmpty());
        QVERIFY(t.isOpen());
        // edit on an empty table appends
        t.edit();
        QCOMPARE(t.state(), DataSetState::Insert);
        t.fieldByName(u"naz"_s).setString(QStringLiteral("only"));
        t.post();
        QCOMPARE(t.recordCount(), 1);
    }

    // A value the database stored (read back after a write of the caller's own) without a write:
    // a pending edit keeps what it wrote, and its cancel returns to the stored value.
    void fetchedValueReplacesHeldOne()
    {
        MemTable t;
        define(t);
        t.createDataSet();
        addRow(t, QStringLiteral("a"), 1, false);
        addRow(t, QStringLiteral("b"), 2, false);
        // The cursor is still on b, the last row posted. The fetched value replaces siz there
        // without changing the state to Edit.
        t.setFetchedValue(u"siz"_s, 20);
        QCOMPARE(t.state(), DataSetState::Browse);
        QCOMPARE(t.fieldByName(u"siz"_s).asInteger(), 20);
        t.first();
        // Row a keeps its own siz of 1, because only the current row received the fetched value.
        QCOMPARE(t.fieldByName(u"siz"_s).asInteger(), 1);
        t.edit();
        t.fieldByName(u"naz"_s).setString(QStringLiteral("edited"));
        // naz holds a pending edit, so the fetched 'stored' does not show but becomes what cancel
        // returns to. siz was not edited, so the fetched 10 shows at once and survives the cancel.
        t.setFetchedValue(u"naz"_s, QStringLiteral("stored"));
        t.setFetchedValue(u"siz"_s, 10);
        QCOMPARE(t.fieldByName(u"naz"_s).asString(), QStringLiteral("edited"));
        QCOMPARE(t.fieldByName(u"siz"_s).asInteger(), 10);
        t.cancel();
        QCOMPARE(t.fieldByName(u"naz"_s).asString(), QStringLiteral("stored"));
        QCOMPARE(t.fieldByName(u"siz"_s).asInteger(), 10);
        // A fetched value for an unknown field throws, as fieldByName does.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.setFetchedValue(u"nope"_s, 1));
    }

    void ordering_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("expected");
        // The rows are appended as b, C, a, Ł, z, -; with no index, they come back in that order.
        QTest::newRow("none") << QString() << QStringList({u"b"_s, u"C"_s, u"a"_s, u"Ł"_s, u"z"_s, u"-"_s});
        // Field names are separated by ';' and ':D' makes a field descending. The expected lists
        // fit ordering by code value, not by locale: '-' comes before 'C', uppercase before
        // lowercase, and 'Ł' after 'z'.
        QTest::newRow("naz") << u"naz"_s << QStringList({u"-"_s, u"C"_s, u"a"_s, u"b"_s, u"z"_s, u"Ł"_s});
        QTest::newRow("naz desc") << u"naz:D"_s << QStringList({u"Ł"_s, u"z"_s, u"b"_s, u"a"_s, u"C"_s, u"-"_s});
        // Ordering is by siz first: 1 gives -, then 2 gives a, b, z by naz, then 3 gives C, Ł.
        QTest::newRow("siz then naz") << u"siz;naz"_s << QStringList({u"-"_s, u"a"_s, u"b"_s, u"z"_s, u"C"_s, u"Ł"_s});
        // The true rows come first, ordered by siz: a(2), C(3), Ł(3). The false rows follow: -(1),
        // then b(2) and z(2), which keep their appended order.
        QTest::newRow("upd desc then siz") << u"upd:D;siz"_s << QStringList({u"a"_s, u"C"_s, u"Ł"_s, u"-"_s, u"b"_s, u"z"_s});
        // The four NULL dates (b, C, Ł, z) sort first and keep their appended order among
        // themselves, followed by a (2024) and - (2025).
        QTest::newRow("data (NULL first)") << u"data"_s << QStringList({u"b"_s, u"C"_s, u"Ł"_s, u"z"_s, u"a"_s, u"-"_s});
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
        // The index is set after the rows exist, so setting it reorders rows that are already
        // stored.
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
        QCOMPARE(t.fieldByName(u"naz"_s).asString(), QStringLiteral("c")); // the posted row stays current
        // recNo is 1-based and follows the index, so c, posted second, is row 1 under the naz
        // ordering.
        QCOMPARE(t.recNo(), 1);
        addRow(t, QStringLiteral("x"), 1, false);
        QCOMPARE(names(t), QStringList({u"c"_s, u"m"_s, u"x"_s}));
        QVERIFY(t.locate(QStringLiteral("naz"), QStringLiteral("x")));
        t.edit();
        t.fieldByName(u"naz"_s).setString(QStringLiteral("a"));
        // Renaming x to a moves the row to the front, and the cursor moves with it, so recNo
        // becomes 1.
        t.post();
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(names(t), QStringList({u"a"_s, u"c"_s, u"m"_s}));
        t.setIndexFieldNames(QString());
        // Clearing the index goes back to appended order: m, c, then the renamed row, which was
        // appended third.
        QCOMPARE(names(t), QStringList({u"m"_s, u"c"_s, u"a"_s}));
        // An index that names an unknown field throws.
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
        // The copy declares fields in its own order and types. copyFrom fills fields of the same
        // name, turning the Int64 siz into the text 2 and skipping source fields that the copy
        // lacks.
        copy.addField(QStringLiteral("siz"), FieldType::Text);
        copy.addField(QStringLiteral("naz"), FieldType::Text);
        copy.addField(QStringLiteral("extra"), FieldType::Int32);
        copy.copyFrom(src);
        QCOMPARE(copy.recordCount(), 2);
        copy.last();
        QCOMPARE(copy.fieldByName(u"siz"_s).asString(), QStringLiteral("2"));
        QCOMPARE(copy.fieldByName(u"naz"_s).asString(), QStringLiteral("b"));
        // A field with no source field of its name stays NULL in every copied row.
        QVERIFY(copy.fieldByName(u"extra"_s).isNull());
        MemTable all;
        // With no fields defined, copyFrom takes all four source fields together with their types.
        all.copyFrom(src);
        QCOMPARE(all.fieldCount(), 4);
        QCOMPARE(all.fieldByName(u"upd"_s).type(), FieldType::Boolean);
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestDatasetMemTable)
#include "tst_dataset_memtable.moc"
