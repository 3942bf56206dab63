// sql/catalogue.sql on a catalogue made with the first, narrower columns: run twice, it leaves the
// widths the program works with and every row as it was.

#include "CatalogueWidths.h"
#include "PgFixture.h"

#include <QTest>

#include <memory>

// Runs sql/catalogue.sql, narrows three PLKS0000 columns and fills them to the full width, then
// runs the script twice more, all in initTestCase. The other slots only read the result, so they
// depend on that setup having run first.
class TestCatalogueSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;

    QString width(const QString& table, const QString& column) const
    {
        // Table and column are put into the text with arg, so they must be plain names. The width
        // comes back as text, so widths compares it against the expected number turned into a
        // string.
        return pg->scalar(QStringLiteral("select character_maximum_length from information_schema.columns "
                                         "where table_schema = 'env' and table_name = '%1' and column_name = '%2'")
                              .arg(table, column));
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_catalogueschema"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString error;
        // The first run creates the tables at their current widths, so the alter below has columns
        // to narrow.
        QVERIFY2(pg->execFile(QFINDTESTDATA("../../sql/catalogue.sql"), &error), qPrintable(error));
        // The columns as the first catalogues had them, full to their widths.
        QVERIFY2(pg->exec(QStringLiteral("alter table env.\"PLKS0000\" alter column naz type varchar(30), "
                                         "alter column kattar type varchar(80), alter column katsrc type varchar(80);"
                                         "insert into env.\"PLKS0000\" (naz, kattar, katsrc) "
                                         "values (repeat('ż', 30), repeat('k', 80), repeat('ś', 80)), ('a.exe', '<prg>', 'C:\\src')"),
                          &error),
                 qPrintable(error));
        // A second run on columns that are already wide must also succeed and leave them
        // unchanged.
        for (int run = 0; run < 2; ++run)
            QVERIFY2(pg->execFile(QFINDTESTDATA("../../sql/catalogue.sql"), &error), qPrintable(error));
    }

    void cleanupTestCase() { pg.reset(); }

    void widths_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("expected");
        // The three PLKS0000 widths are literal numbers. The STMS0000 rows take their width from
        // CatalogueWidths, so the check follows whatever the program is built with.
        QTest::newRow("naz") << QStringLiteral("PLKS0000") << QStringLiteral("naz") << 255;
        QTest::newRow("kattar") << QStringLiteral("PLKS0000") << QStringLiteral("kattar") << 1024;
        QTest::newRow("katsrc") << QStringLiteral("PLKS0000") << QStringLiteral("katsrc") << 1024;
        QTest::newRow("skrnaz") << QStringLiteral("STMS0000") << QStringLiteral("skrnaz") << CatalogueWidths::skrnaz;
        QTest::newRow("skrpar") << QStringLiteral("STMS0000") << QStringLiteral("skrpar") << CatalogueWidths::skrpar;
        QTest::newRow("plkexe") << QStringLiteral("STMS0000") << QStringLiteral("plkexe") << CatalogueWidths::plkexe;
    }
    void widths()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, expected);
        QCOMPARE(width(table, column), QString::number(expected));
    }

    void rowsKept()
    {
        // varchar widths count characters, not bytes, so 30 two-byte 'ż' fill varchar(30), and
        // QString(30, u'ż') matches. The expected text lists the full-width row before a.exe, in
        // the order they were inserted.
        QCOMPARE(pg->scalar(QStringLiteral("select string_agg(naz || '|' || kattar || '|' || katsrc, ';' order by id) "
                                           "from env.\"PLKS0000\"")),
                 QString(30, u'ż') + u'|' + QString(80, u'k') + u'|' + QString(80, u'ś') + QStringLiteral(";a.exe|<prg>|C:\\src"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueSchema)
#include "tst_CatalogueSchema.moc"
