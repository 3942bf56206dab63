// The demo catalogue (scripts/load-demo-catalogue) loads into a fresh database and holds what the
// demo needs: options found by their parameter files, the definitions set with its support files
// (an SQLite database file that opens, the built updater), a directory row, an icon, versd.

#include "CatalogueOps.h"
#include "DhExch.h"
#include "PgConnection.h"
#include "DemoCatalogue.h"
#include "PgFixture.h"
#include "QueryHelpers.h"
#include "SqliteConnection.h"
#include "TestSeams.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Loads the demo catalogue once in initTestCase and keeps a PostgreSQL connection plus a temporary
// directory for bodies written out to files. optionId and fileId look up ids through the catalogue
// routines, and the slots build their checks on those ids.
class TestDemoCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<PgConnection> con;
    QTemporaryDir tmp;

    // Returns whatever OptionIdBySymbols returns for the split symbol list. optionsAndTree shows
    // that a list of only two symbols gives 0.
    int optionId(const QString& symbols)
    {
        Dataset q(con.get());
        return OptionIdBySymbols(q, SplitSymbols(symbols));
    }

    // id of the file naz of option optionId; 0 when none.
    int fileId(int option, const QString& naz)
    {
        Dataset q(con.get());
        // OpenSql returns the row count, so "<= 0" covers both a failed query and an option with
        // no files. locate leaves the dataset on the matching row, which is where FieldInt reads
        // "id" from.
        if (OpenSql(q, OptionFilesSql(option)) <= 0 || !q.locate(QStringLiteral("naz"), naz))
            return 0;
        return FieldInt(q, QStringLiteral("id"));
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_democatalogue"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString out;
        // The loader's output is collected in out. It becomes the failure text if loading fails,
        // and below it must also contain the success line.
        QVERIFY2(LoadDemoCatalogue(pg->databaseName(), out), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("demo catalogue loaded")), qPrintable(out));
        seams = std::make_unique<TestSeams>();
        con = std::make_unique<PgConnection>(pg->parameters());
        QVERIFY(tmp.isValid());
        // The query routines choose whether to show errors by DbKind. With bzPG any failure is
        // shown, and cleanup then fails the slot.
        DbKind = bzPG;
    }

    void cleanupTestCase()
    {
        con.reset();
        seams.reset();
        pg.reset();
    }

    // Runs after every slot. Any message recorded by the prompter fails that slot, and the
    // messages are joined with '|' in the failure text.
    void cleanup() { QVERIFY2(seams->prompter.texts().isEmpty(), qPrintable(seams->prompter.texts().join(u'|'))); }

    void loaderUsage()
    {
        QProcess p;
        p.start(QStringLiteral("/bin/bash"), {QFINDTESTDATA("../../scripts/load-demo-catalogue")});
        QVERIFY(p.waitForFinished(30000));
        // Run with no arguments, the loader must exit with code 2 rather than load anything.
        QCOMPARE(p.exitCode(), 2);
    }

    void optionsAndTree()
    {
        Dataset q(con.get());
        // At least six option rows must exist. The dataset is left on the first row, so the firm
        // check reads the first sorted entry.
        QVERIFY(OpenSql(q, OptionTreeSql()) >= 6);
        QCOMPARE(FieldStr(q, QStringLiteral("firm")), QStringLiteral("Definicje")); // sorted by firm
        QVERIFY(optionId(QStringLiteral("KRV;KSG;STD")) > 0);
        QVERIFY(optionId(QStringLiteral("KRV;KSG;PRO")) > 0);
        QVERIFY(optionId(QStringLiteral("PLD;MAG;STD")) > 0);
        QVERIFY(optionId(DefinitionsSet) > 0);
        // Only two symbols match no option, so optionId gives 0.
        QCOMPARE(optionId(QStringLiteral("KRV;KSG")), 0);
    }

    void versionDates()
    {
        Dataset q(con.get());
        // The TST option has no versd. Both the raw column and VersionDateText must read as empty.
        const int empty = optionId(QStringLiteral("KRV;MAG;TST"));
        QVERIFY(empty > 0);
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=%1").arg(empty)), QString());
        QCOMPARE(VersionDateText(q, empty), QString());
        const int ksg = optionId(QStringLiteral("KRV;KSG;STD"));
        // VersionDateText must give the same text PostgreSQL prints for the column.
        QCOMPARE(pg->scalar(QStringLiteral("select versd from env.\"STMS0000\" where id=%1").arg(ksg)),
                 VersionDateText(q, ksg));
        QCOMPARE(VersionDateText(q, ksg), QStringLiteral("2023-11-17 18:29:16"));
    }

    void fileListWithDirectoryRowFirst()
    {
        const int ksg = optionId(QStringLiteral("KRV;KSG;STD"));
        Dataset q(con.get());
        // The file list has at least five rows, and the dataset starts on the first row, which
        // must be the directory row.
        QVERIFY(OpenSql(q, OptionFilesSql(ksg)) >= 5);
        QVERIFY(IsDirectoryRow(FieldStr(q, QStringLiteral("naz"))));
        QCOMPARE(FieldStr(q, QStringLiteral("kattar")), QStringLiteral("<prg>\\DANE"));
        // "<prg>\DANE" under the base "/opt/kor/" becomes "/opt/kor/DANE/": the <prg> part is
        // replaced by the base, the backslash becomes a slash, and the result ends in a slash.
        QCOMPARE(TargetDirectory(FieldStr(q, QStringLiteral("kattar")), QStringLiteral("/opt/kor/")),
                 QStringLiteral("/opt/kor/DANE/"));
        int last = -1;
        QSet<qint64> sizes;
        for (q.first(); !q.eof(); q.next()) {
            // lpk must rise strictly from row to row, so the list comes back in lpk order with no
            // two rows equal.
            QVERIFY(FieldInt(q, QStringLiteral("lpk")) > last);
            last = FieldInt(q, QStringLiteral("lpk"));
            sizes << FieldInt(q, QStringLiteral("siz"));
        }
        // The demo has files of 0 bytes, 1 byte and 100 KiB (102400). A NULL siz would also read
        // as 0 through FieldInt.
        QVERIFY(sizes.contains(0) && sizes.contains(1) && sizes.contains(100 * 1024));
        // a midnight date and an odd second
        QVERIFY(q.locate(QStringLiteral("naz"), QStringLiteral("Jeden.bin")));
        QCOMPARE(FieldStr(q, QStringLiteral("data")), QStringLiteral("2022-01-02"));
        QVERIFY(q.locate(QStringLiteral("naz"), QStringLiteral("Wzory.xml")));
        QCOMPARE(FieldStr(q, QStringLiteral("data")), QStringLiteral("2023-03-05 14:07:09"));
    }

    void bodiesMatchSizes()
    {
        // Every row with a non-empty name must have siz equal to the length of its stored body.
        QCOMPARE(pg->scalar(QStringLiteral("select count(*) from env.\"PLKS0000\" where naz<>'' and siz<>length(body)")),
                 QStringLiteral("0"));
        const int pro = optionId(QStringLiteral("KRV;KSG;PRO"));
        const int big = fileId(pro, QStringLiteral("Pomoc.chm"));
        QVERIFY(big > 0);
        const QString out = tmp.filePath(QStringLiteral("Pomoc.chm"));
        // ReadBodyToFile returns the number of bytes written. Pomoc.chm must come out at 3 MiB
        // (3145728 bytes).
        QCOMPARE(ReadBodyToFile(*con, big, out), qint64(3 * 1024 * 1024));
    }

    void icon()
    {
        // The first two bytes of the icon are decoded as text. "BM" is the signature that starts a
        // BMP image.
        const QString head = pg->scalar(QStringLiteral(
            "select encode(substring(ikona from 1 for 2),'escape') from env.\"STMS0000\" where firsmb='KRV' and "
            "syssmb='KSG' and opcsmb='STD'"));
        QCOMPARE(head, QStringLiteral("BM"));
    }

    void definitionsSet()
    {
        const int defs = optionId(DefinitionsSet);
        QVERIFY(defs > 0);
        // All six support files must be in the definitions set. The file name becomes the failure
        // text.
        for (const char* name : {"Ksieg.src", "Kadry.src", "Magazyn.src", "Bz_Ugrd.db3", "Swapex.exe", "SwapexOldV.exe"})
            QVERIFY2(fileId(defs, QLatin1String(name)) > 0, name);

        // each parameter file names its own option
        for (const char* name : {"Ksieg.src", "Kadry.src", "Magazyn.src"}) {
            const QString path = tmp.filePath(QLatin1String(name));
            ReadBodyToFile(*con, fileId(defs, QLatin1String(name)), path);
            Dataset q(con.get());
            // The option is found from the file written to disk. It must be a real option, and not
            // the definitions set the file was stored under.
            const int id = OptionIdByParameterFile(q, path);
            QVERIFY2(id > 0 && id != defs, name);
        }

        // the comparison database is an SQLite file that opens
        const QString db = tmp.filePath(QStringLiteral("Bz_Ugrd.db3"));
        ReadBodyToFile(*con, fileId(defs, QStringLiteral("Bz_Ugrd.db3")), db);
        SqliteConnection lite(db);
        Dataset q(&lite);
        // The count query over sqlite_master returns one row. n = 0 means the file opens as an
        // SQLite database but holds no tables yet.
        QCOMPARE(OpenSql(q, QStringLiteral("select count(*) as n from sqlite_master")), 1);
        QCOMPARE(FieldInt(q, QStringLiteral("n")), 0);
        lite.close();

        // the updater under both its names is the built one, dated after 2016-10-15
        QFile built(QStringLiteral(KOR_SWAPEX));
        // KOR_SWAPEX is the path of the built updater. Its bytes are the reference for both stored
        // copies.
        QVERIFY(built.open(QIODevice::ReadOnly));
        const QByteArray swapexBytes = built.readAll();
        for (const char* name : {"Swapex.exe", "SwapexOldV.exe"}) {
            const QString swapex = tmp.filePath(QLatin1String(name));
            ReadBodyToFile(*con, fileId(defs, QLatin1String(name)), swapex);
            QFile f(swapex);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll() == swapexBytes, name);
        }
        // The comparison is between strings. It orders dates correctly only because the timestamp
        // text begins year-month-day. Because min is taken over both Swapex names, both must be
        // later than the date.
        QVERIFY(pg->scalar(QStringLiteral("select min(data) from env.\"PLKS0000\" where naz like 'Swapex%'")) > QStringLiteral("2016-10-15"));
    }
};

QTEST_GUILESS_MAIN(TestDemoCatalogue)
#include "tst_DemoCatalogue.moc"
