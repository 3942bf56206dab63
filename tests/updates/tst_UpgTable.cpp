// The monitor's comparison table on real stores: one golden option and program folder give the
// same rows in SQLite and in PostgreSQL; the orders; the normalisation of extensions; and the
// inputs and failures that must end a refresh with a message and no rows of it shown.

#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "DhExch.h"
#include "FileRoutines.h"
#include "PgFixture.h"
#include "ScratchFiles.h"
#include "SqliteConnection.h"
#include "TestSeams.h"
#include "TextRoutines.h"
#include "UpgTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

namespace {

// A zone off UTC, as on the workstations: dates that carry a zone must come back as they went.
const bool ZoneOffUtc = qputenv("TZ", "Europe/Warsaw");
// The date of most catalogue rows and local files; a file and row both on Day with the same size
// come out as typ R with a blank znk.
const QString Day = QStringLiteral("2024-03-05 14:07:09");
const QString Heading = QStringLiteral("WERYFIKACJA PLIKÓW PROGRAMU Korvet Upg :");
// The heading when the parameter file names no option: the option's name is left out, so two
// spaces stand before the colon.
const QString NoOptionHeading = QStringLiteral("WERYFIKACJA PLIKÓW PROGRAMU  :");

// A text as an SQL literal; a null text is NULL.
QString lit(const QString& text)
{
    // An empty but non-null text still goes through Quoted, so only a null QString becomes a NULL
    // column in addOption and addFile.
    return text.isNull() ? QStringLiteral("NULL") : Quoted(text);
}

// A file of size bytes dated date (the program's date-time text) in folder.
void putFile(const QString& folder, const QString& name, int size, const QString& date)
{
    // The bytes are written first and the modification time set afterwards, because writing would
    // move the time off the date given.
    const QString path = folder + name;
    ScratchFiles::write(path, QByteArray(size, 'x'));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // A QVERIFY failure here returns from putFile only; the calling test goes on and fails later
    // on the rows.
    QVERIFY(f.setFileTime(ParseDateTimeText(date), QFileDevice::FileModificationTime));
}

// Every field of every row of the table in its order, as the grid shows values.
QStringList tableRows(Dataset& upg)
{
    // A closed table gives no rows, which is how the failure tests tell that nothing is shown.
    QStringList rows;
    if (!upg.isOpen())
        return rows;
    for (upg.first(); !upg.eof(); upg.next()) {
        QStringList fields;
        for (int i = 0; i < upg.fieldCount(); ++i)
            fields << upg.field(i).asString();
        rows << fields.join(QLatin1Char('|'));
    }
    // Puts the cursor back on the first record, where a fill leaves it, after the walk has taken
    // it to eof.
    upg.first();
    return rows;
}

// The lcplk of each row in the table's order; none when the table is not shown.
QStringList names(Dataset& upg)
{
    // Unlike tableRows, this leaves the cursor at eof.
    QStringList r;
    if (!upg.isOpen())
        return r;
    for (upg.first(); !upg.eof(); upg.next())
        r << upg.fieldByName(QStringLiteral("lcplk")).asString();
    return r;
}

}

// One PostgreSQL catalogue serves every test; the golden option and the orders' option are written
// once in initTestCase, and each test builds fresh monitors over the shared catalogue connection.
class TestUpgTable : public QObject {
    Q_OBJECT

    std::unique_ptr<PgFixture> pg;
    // Its prompter collects every text a monitor shows; init clears it so each test sees only its
    // own messages.
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<PgConnection> zConFa;
    QTemporaryDir scratch;
    QString prog;          // the program folder of the golden option
    QString paramFile;     // its parameter file
    // Filled by the add helper in initTestCase; fill looks up each expected row's idx here.
    QHash<QString, int> idOf; // catalogue row id by name, golden option
    QTemporaryDir ordersDir;
    QString ordersFolder;

    // The three parts of symbols go into firsmb, syssmb and opcsmb; firm and opcja are fixed, and
    // syst becomes the option's name in the heading.
    int addOption(const QString& symbols, const QString& syst)
    {
        const OptionSymbols s = SplitSymbols(symbols);
        return pg->scalar(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) "
                                         "VALUES ('Korvet',%1,%2,%3,'Standard',%4) RETURNING id")
                              .arg(lit(s.firsmb), lit(syst), lit(s.syssmb), lit(s.opcsmb)))
            .toInt();
    }

    // siz is spliced in as raw SQL, so it must be a number text, or null for NULL; noupg goes
    // through SqlBool, and extn, crtdat and crtinf default to null.
    int addFile(int option, const QString& kattar, const QString& naz, const QString& data, const QString& siz,
                bool noupg = false, int lpk = 0, const QString& extn = {}, const QString& crtdat = {},
                const QString& crtinf = {})
    {
        return pg->scalar(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,kattar,naz,data,siz,noupg,lpk,extn,crtdat,crtinf) "
                                         "VALUES (%1,%2,%3,%4,%5,%6,%7,%8,%9,%10) RETURNING id")
                              .arg(QString::number(option), lit(kattar), lit(naz), lit(data),
                                   siz.isNull() ? QStringLiteral("NULL") : siz, SqlBool(noupg), QString::number(lpk),
                                   lit(extn), lit(crtdat), lit(crtinf)))
            .toInt();
    }

    // A monitor's table on the catalogue connection, with the store of the test row.
    std::unique_ptr<UpgTable> monitor(TBazSQL store, PgConnection& catalogue)
    {
        // Pump does nothing, so a fill never processes events; ConX names the fixture's database,
        // the same one the catalogue lives in.
        auto upg = std::make_unique<UpgTable>(catalogue);
        upg->TpBaz = store;
        upg->ConX = {{QStringLiteral("Database"), pg->databaseName()}};
        upg->Pump = [] {};
        return upg;
    }

    // A program folder holding Kor5100.src with the symbols (or the bytes given).
    QString folderWithParameterFile(QTemporaryDir& dir, const QByteArray& content)
    {
        // WithBackslash ends the path with a separator, so callers can append file names directly.
        const QString folder = WithBackslash(dir.path());
        ScratchFiles::write(folder + QStringLiteral("Kor5100.src"), content);
        return folder;
    }

private slots:
    // The order matters: the schema must exist before any option is inserted, and DbKind is set
    // before any monitor is made.
    void initTestCase()
    {
        pg = std::make_unique<PgFixture>(QStringLiteral("tst_upgtable"));
        QVERIFY2(pg->isReady(), qPrintable(pg->error()));
        QString error;
        QVERIFY2(pg->execFile(QFINDTESTDATA("../../sql/catalogue.sql"), &error), qPrintable(error));
        seams = std::make_unique<TestSeams>();
        zConFa = std::make_unique<PgConnection>(pg->parameters());
        DbKind = bzPG;
        QVERIFY(ZoneOffUtc);

        // The golden option, in the order of its ids, and a second option with a file of the same
        // name that must never show.
        const int option = addOption(QStringLiteral("KOR;UPG;STD"), QStringLiteral("Korvet Upg"));
        // A 104-character name; fill expects it as missing even though the catalogue row exists.
        const QString longName = QString(100, QLatin1Char('l')) + QStringLiteral(".dll");
        const auto add = [&](const QString& kattar, const QString& naz, const QString& data, const QString& siz,
                             bool noupg = false, const QString& crtdat = {}, const QString& crtinf = {}) {
            // idOf.size() is read before the insert, so the golden rows get lpk 10, 11, 12 and so
            // on in the order of the add calls; extn is the text after the last dot, e.g. "dll"
            // for "sub/inner.dll", and the whole name for the blank one.
            idOf.insert(naz, addFile(option, kattar, naz, data, siz, noupg, idOf.size() + 10,
                                     naz.section(QLatin1Char('.'), -1), crtdat, crtinf));
        };
        // crtdat and crtinf of this row must come back unchanged in the last two columns of its
        // table row.
        add(QStringLiteral("<prg>"), QStringLiteral("equal.dll"), Day, QStringLiteral("3"), false,
            QStringLiteral("2024-06-01 12:30:00"), QStringLiteral("pilne"));
        add(QStringLiteral("<prg>"), QStringLiteral("missing.dll"), Day, QStringLiteral("5"));
        add(QStringLiteral("<prg>"), QStringLiteral("empty.cfg"), Day, QStringLiteral("0"));
        add(QStringLiteral("<prg>"), QStringLiteral("hour.exe"), QStringLiteral("2024-03-05 15:07:09"), QStringLiteral("3"));
        add(QStringLiteral("<prg>"), QStringLiteral("midnight.dat"), QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("3"));
        add(QStringLiteral("<prg>"), QStringLiteral("older.dll"), QStringLiteral("2024-03-05 13:07:09"), QStringLiteral("3"));
        add(QStringLiteral("<prg>"), QStringLiteral("noupg.dll"), Day, QStringLiteral("3"), true);
        // Spaced kattar still shows in fill, whereas fill's expected rows have none for upper.dll,
        // dane.dat or the blank name, so those catalogue rows must stay out of the table.
        add(QStringLiteral(" <prg> "), QStringLiteral("spaced.dll"), Day, QStringLiteral("3"));
        add(QStringLiteral("<PRG>"), QStringLiteral("upper.dll"), Day, QStringLiteral("3"));
        add(QStringLiteral("<prg>\\DANE"), QStringLiteral("dane.dat"), Day, QStringLiteral("3"));
        add(QStringLiteral("<prg>"), QStringLiteral("../escape.dll"), Day, QStringLiteral("3"));
        add(QStringLiteral("<prg>"), QStringLiteral("sub/inner.dll"), Day, QStringLiteral("3"));
        add(QStringLiteral("<prg>"), QStringLiteral("   "), Day, QStringLiteral("0"));
        // Both data and siz are NULL; fill expects empty fadat and fasiz with typ U and znk "?".
        add(QStringLiteral("<prg>"), QStringLiteral("nulls.dll"), QString(), QString());
        add(QStringLiteral("<prg>"), longName, Day, QStringLiteral("3"));
        add(QStringLiteral("<prg>"), QStringLiteral("dir.dll"), Day, QStringLiteral("3"));
        // other.dll sits in a second option but is also written into the golden folder below, so
        // it must not show despite being on disk.
        addFile(addOption(QStringLiteral("KOR;UPG;DEMO"), QStringLiteral("Inna")), QStringLiteral("<prg>"),
                QStringLiteral("other.dll"), Day, QStringLiteral("3"));

        QVERIFY(scratch.isValid());
        // dir.dll is made a directory, so a catalogue file of that name must show as missing
        // rather than as a file.
        prog = WithBackslash(scratch.filePath(QStringLiteral("prog")));
        QVERIFY(QDir().mkpath(prog + QStringLiteral("sub")));
        QVERIFY(QDir().mkpath(prog + QStringLiteral("dir.dll")));
        QVERIFY(QDir().mkpath(prog + QStringLiteral("DANE")));
        paramFile = prog + QStringLiteral("Kor5100.src");
        // The parameter file names the golden option's symbols, which RebuildUpgTab reads to pick
        // the catalogue rows.
        ScratchFiles::write(paramFile, "KOR;UPG;STD\r\n");
        // missing.dll is never written; hour.exe carries Day locally against 15:07:09 in the
        // catalogue, one hour apart with equal sizes, which fill expects as R.
        for (const QString& name : {QStringLiteral("equal.dll"), QStringLiteral("hour.exe"), QStringLiteral("older.dll"),
                                    QStringLiteral("noupg.dll"), QStringLiteral("spaced.dll"), QStringLiteral("upper.dll"),
                                    QStringLiteral("DANE/dane.dat"), QStringLiteral("sub/inner.dll"),
                                    QStringLiteral("nulls.dll"), QStringLiteral("other.dll")})
            putFile(prog, name, 3, Day);
        putFile(prog, QStringLiteral("empty.cfg"), 0, Day);
        // The local date is midnight, written as the date alone, against 10:00 in the catalogue;
        // fill expects lcdat "2024-03-05" and typ A with "<<".
        putFile(prog, QStringLiteral("midnight.dat"), 3, QStringLiteral("2024-03-05"));
        // escape.dll lies in the folder's parent, where "../escape.dll" would find it if names
        // were followed; fill expects that row as missing.
        putFile(scratch.path() + QLatin1Char('/'), QStringLiteral("escape.dll"), 3, Day);

        // The orders' option: b and d missing on disk, c without catalogue date or extension.
        const int ordered = addOption(QStringLiteral("KOR;UPG;ORD"), QStringLiteral("Porządek"));
        ordersFolder = folderWithParameterFile(ordersDir, "KOR;UPG;ORD");
        addFile(ordered, QStringLiteral("<prg>"), QStringLiteral("a"), QStringLiteral("2024-01-03"), QStringLiteral("10"), false,
                3, QStringLiteral("exe"));
        addFile(ordered, QStringLiteral("<prg>"), QStringLiteral("b"), QStringLiteral("2024-01-01"), QStringLiteral("10"), false,
                1, QStringLiteral("dll"));
        addFile(ordered, QStringLiteral("<prg>"), QStringLiteral("c"), QString(), QStringLiteral("10"), false, 5);
        addFile(ordered, QStringLiteral("<prg>"), QStringLiteral("d"), QStringLiteral("2024-01-02"), QStringLiteral("10"), false,
                2, QStringLiteral("dll"));
        addFile(ordered, QStringLiteral("<prg>"), QStringLiteral("e"), QStringLiteral("2024-01-02"), QStringLiteral("10"), false,
                4, QStringLiteral("exe"));
        putFile(ordersFolder, QStringLiteral("a"), 1, QStringLiteral("2024-02-01 08:00:00"));
        putFile(ordersFolder, QStringLiteral("c"), 300, QStringLiteral("2024-02-03 08:00:00"));
        putFile(ordersFolder, QStringLiteral("e"), 20, QStringLiteral("2024-02-02 08:00:00"));
    }

    void cleanupTestCase()
    {
        // The connection is dropped before the fixture that owns its database.
        zConFa.reset();
        seams.reset();
        pg.reset();
    }

    void init()
    {
        // Tests that use another folder set ProgDir themselves; this puts it back on the golden
        // folder.
        seams->prompter.clear();
        ProgDir = prog;
    }

    void fill_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<bool>("allFds");
        // Komplet plików adds the noupg.dll row, which is hidden otherwise.
        QTest::newRow("SQLite") << int(bzSQ) << false;
        QTest::newRow("SQLite, Komplet plików") << int(bzSQ) << true;
        QTest::newRow("PostgreSQL") << int(bzPG) << false;
        QTest::newRow("PostgreSQL, Komplet plików") << int(bzPG) << true;
    }

    // The golden option beside the golden folder: every column of every row, the same in both
    // stores; the gauge shown for the fill only.
    void fill()
    {
        QFETCH(int, store);
        QFETCH(bool, allFds);
        const auto upg = monitor(TBazSQL(store), *zConFa);
        QStringList gauge;
        upg->ShowGauge = [&](bool shown) { gauge << (shown ? QStringLiteral("shown") : QStringLiteral("hidden")); };

        QVERIFY(upg->OpenUpgBaz());
        // XYZ is no order code, so rows come in catalogue id order, which is the order of the add
        // calls.
        QVERIFY(upg->RebuildUpgTab(QStringLiteral("XYZ"), paramFile, prog, allFds));

        QCOMPARE(upg->Heading, Heading);
        // The gauge must be shown once and hidden once, and the fill must show no message.
        QCOMPARE(gauge, QStringList({QStringLiteral("shown"), QStringLiteral("hidden")}));
        QCOMPARE(seams->prompter.texts(), QStringList());
        QCOMPARE(upg->Upg_.recNo(), 1);
        // id|lcplk|lcdat|lcsiz|faplk|fadat|fasiz|typ|znk|idx|masid|noupg|lpk|extn|crtdat|crtinf
        QStringList expected;
        const QStringList rows = tableRows(upg->Upg_);
        const auto line = [&](const QString& naz, const QString& lcdat, int lcsiz, const QString& fadat,
                              const QString& fasiz, const QString& typ, const QString& znk, bool upgrade = true,
                              const QString& crtdat = {}, const QString& crtinf = {}) {
            const int id = idOf.value(naz);
            // The table's own id numbers rows 1, 2, 3 in the order shown, idx holds the catalogue
            // id, masid stays empty, and lpk is read back from the catalogue.
            QStringList f{QString::number(expected.size() + 1), naz, lcdat, QString::number(lcsiz), naz, fadat, fasiz,
                          typ, znk, QString::number(id), QString(),
                          upgrade ? QStringLiteral("True") : QStringLiteral("False"),
                          pg->scalar(QStringLiteral("SELECT lpk FROM env.\"PLKS0000\" WHERE id=%1").arg(id)),
                          naz.section(QLatin1Char('.'), -1), crtdat, crtinf};
            expected << f.join(QLatin1Char('|'));
        };
        const QString longName = QString(100, QLatin1Char('l')) + QStringLiteral(".dll");
        line(QStringLiteral("equal.dll"), Day, 3, Day, QStringLiteral("3"), QStringLiteral("R"), QStringLiteral(" "), true,
             QStringLiteral("2024-06-01 12:30:00"), QStringLiteral("pilne"));
        // A missing file gives lcsiz -1 and an empty lcdat, whereas the existing empty.cfg gives
        // lcsiz 0 and still no lcdat.
        line(QStringLiteral("missing.dll"), QString(), -1, Day, QStringLiteral("5"), QStringLiteral("A"), QStringLiteral("<<"));
        line(QStringLiteral("empty.cfg"), QString(), 0, Day, QStringLiteral("0"), QStringLiteral("R"), QStringLiteral(" "));
        line(QStringLiteral("hour.exe"), Day, 3, QStringLiteral("2024-03-05 15:07:09"), QStringLiteral("3"),
             QStringLiteral("R"), QStringLiteral(" "));
        line(QStringLiteral("midnight.dat"), QStringLiteral("2024-03-05"), 3, QStringLiteral("2024-03-05 10:00:00"),
             QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("<<"));
        // A catalogue date one hour older with equal sizes gives typ U and znk "?".
        line(QStringLiteral("older.dll"), Day, 3, QStringLiteral("2024-03-05 13:07:09"), QStringLiteral("3"),
             QStringLiteral("U"), QStringLiteral("?"));
        if (allFds)
            line(QStringLiteral("noupg.dll"), Day, 3, Day, QStringLiteral("3"), QStringLiteral("R"), QStringLiteral(" "), false);
        line(QStringLiteral("spaced.dll"), Day, 3, Day, QStringLiteral("3"), QStringLiteral("R"), QStringLiteral(" "));
        // Names that would leave the folder are never looked up: missing, whatever lies there.
        line(QStringLiteral("../escape.dll"), QString(), -1, Day, QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("<<"));
        line(QStringLiteral("sub/inner.dll"), QString(), -1, Day, QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("<<"));
        line(QStringLiteral("nulls.dll"), Day, 3, QString(), QString(), QStringLiteral("U"), QStringLiteral("?"));
        line(longName, QString(), -1, Day, QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("<<"));
        line(QStringLiteral("dir.dll"), QString(), -1, Day, QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("<<"));
        QCOMPARE(rows, expected);
        upg->CloseUpgBaz();
    }

    void orders_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // Each list is traced from the orders' option: DAT is catalogue date descending with d and
        // e tied on Jan 2 and resolved by id, then c, which has no date; DTL and SIZ order the
        // local files c, e, a and put the missing b and d last by id; EXT puts dll before exe and
        // c, which has no extension, last; ADD matches lpk descending. Lower case, empty and
        // trailing-space codes all fall back to id order.
        const QList<QPair<QString, QString>> orders = {
            {QStringLiteral("DAT"), QStringLiteral("a d e b c")}, {QStringLiteral("DTL"), QStringLiteral("c e a b d")},
            {QStringLiteral("EXT"), QStringLiteral("b d a e c")}, {QStringLiteral("SIZ"), QStringLiteral("c e a b d")},
            {QStringLiteral("ADD"), QStringLiteral("c e a d b")}, {QStringLiteral("dat"), QStringLiteral("a b c d e")},
            {QString(), QStringLiteral("a b c d e")},             {QStringLiteral("DAT "), QStringLiteral("a b c d e")},
        };
        for (const auto& [code, expected] : orders) {
            QTest::addRow("SQLite \"%s\"", qPrintable(code)) << int(bzSQ) << code << expected;
            QTest::addRow("PostgreSQL \"%s\"", qPrintable(code)) << int(bzPG) << code << expected;
        }
    }

    // Each order code, exact and case-sensitive; empty dates and extensions last in both stores;
    // ties by id.
    void orders()
    {
        QFETCH(int, store);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        const QString folder = ordersFolder;
        ProgDir = folder;
        const auto upg = monitor(TBazSQL(store), *zConFa);
        QVERIFY(upg->OpenUpgBaz());
        QVERIFY(upg->RebuildUpgTab(code, folder + QStringLiteral("Kor5100.src"), folder, false));
        QCOMPARE(names(upg->Upg_).join(QLatin1Char(' ')), expected);
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("naz");
        QTest::addColumn<QString>("extn");
        QTest::newRow("two dots: after the first") << "a.b.exe" << "b.exe";
        QTest::newRow("no dot: the name") << "README" << "readme";
        QTest::newRow("longer than 8: cut") << "prog.configuration" << "configur";
        QTest::newRow("upper case") << "KOR5100.EXE" << "exe";
    }

    // The extension from the name, lower case, at most 8 characters; a row that holds it already
    // is not written again.
    void normalisation()
    {
        QFETCH(QString, naz);
        QFETCH(QString, extn);
        // The symbol comes from the name's hash, so each data row writes its rows under an option
        // symbol of its own.
        const int option = addOption(QStringLiteral("KOR;EXT;") + QString::number(qHash(naz) % 100000), QStringLiteral("Ext"));
        const int changed = addFile(option, QStringLiteral("<prg>"), naz, Day, QStringLiteral("1"), false, 1,
                                    QStringLiteral("stale"));
        const int kept = addFile(option, QStringLiteral("<prg>"), QStringLiteral("x.dll"), Day, QStringLiteral("1"), false, 2,
                                 QStringLiteral("dll"));
        // In PostgreSQL, xmin changes whenever a row is updated, so an unchanged value shows the
        // kept row was not written again.
        const auto version = [&](int id) { return pg->scalar(QStringLiteral("SELECT xmin FROM env.\"PLKS0000\" WHERE id=%1").arg(id)); };
        const QString keptVersion = version(kept);
        const auto upg = monitor(bzSQ, *zConFa);

        QVERIFY(upg->NormalizeExtensions());

        QCOMPARE(pg->scalar(QStringLiteral("SELECT extn FROM env.\"PLKS0000\" WHERE id=%1").arg(changed)), extn);
        QCOMPARE(version(kept), keptVersion);
    }

    void badParameterFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty with missing: no file at all
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("rows");
        const QString apostrophes = QStringLiteral("WERYFIKACJA PLIKÓW PROGRAMU Sys'tem :");
        QTest::newRow("missing") << QByteArray() << true << NoOptionHeading << 0;
        QTest::newRow("empty") << QByteArray() << false << NoOptionHeading << 0;
        // 14 bytes including a NUL, then bytes that are not valid text.
        QTest::newRow("binary") << QByteArray("KOR\0;UPG;STD\xff\xfe\x01", 14) << false << NoOptionHeading << 0;
        QTest::newRow("without ;") << QByteArray("KOR UPG STD\r\n") << false << NoOptionHeading << 0;
        // The only case that finds an option: symbols with apostrophes, matching the single row
        // added below.
        QTest::newRow("apostrophes in symbols") << QByteArray("K'R;U'G;S'\r\n") << false << apostrophes << 1;
    }

    // The file names no option: no rows and the heading without a name, no message; symbols with
    // apostrophes find their option.
    void badParameterFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, missing);
        QFETCH(QString, heading);
        QFETCH(int, rows);
        // The doubled quote is SQL's escape for K'R; the check adds the apostrophe option only
        // once across the data rows.
        if (pg->scalar(QStringLiteral("SELECT count(*) FROM env.\"STMS0000\" WHERE firsmb='K''R'")) == QLatin1String("0"))
            addFile(addOption(QStringLiteral("K'R;U'G;S'"), QStringLiteral("Sys'tem")), QStringLiteral("<prg>"),
                    QStringLiteral("q'uote.dll"), Day, QStringLiteral("1"));
        QTemporaryDir dir;
        const QString folder = missing ? WithBackslash(dir.path()) : folderWithParameterFile(dir, content);
        ProgDir = folder;
        const auto upg = monitor(bzSQ, *zConFa);
        QVERIFY(upg->OpenUpgBaz());

        QVERIFY(upg->RebuildUpgTab(QStringLiteral("DAT"), folder + QStringLiteral("Kor5100.src"), folder, false));

        QCOMPARE(upg->Heading, heading);
        QCOMPARE(upg->Upg_.recordCount(), rows);
        QCOMPARE(seams->prompter.texts(), QStringList());
    }

    // Kinds without a store stop the refresh with a message of their own.
    void noStore()
    {
        // bzMS and bzNULL have no store: opening must fail with two texts, the first naming SQLite
        // or PostgreSQL, and CreateUpgTab must fail as well.
        for (const TBazSQL kind : {bzMS, bzNULL}) {
            seams->prompter.clear();
            const auto upg = monitor(kind, *zConFa);
            QVERIFY(!upg->OpenUpgBaz());
            QVERIFY(!upg->CreateUpgTab(QStringLiteral("DAT")));
            QCOMPARE(seams->prompter.texts().size(), 2);
            QVERIFY(seams->prompter.texts().at(0).contains(QStringLiteral("SQLite lub PostgreSQL")));
            QVERIFY(!upg->Upg_.isOpen());
        }
    }

    void storeRefuses_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // garbage overwrites the store file, view replaces the table with a view, and locked holds
        // an exclusive transaction from a second connection.
        QTest::newRow("not a database") << "garbage" << "Exception message = file is not a database";
        QTest::newRow("drop fails") << "view" << "Exception message = use DROP VIEW to delete view UPGF0000";
        QTest::newRow("locked by another program") << "locked" << "Exception message = database is locked";
    }

    // "Bz_Ugrd.db3" that cannot take the table: the statement's two messages end the refresh and
    // the rows of the last fill are no longer shown; nothing after the failed step runs.
    void storeRefuses()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString folder = folderWithParameterFile(dir, "KOR;UPG;STD");
        ProgDir = folder;
        const auto upg = monitor(bzSQ, *zConFa);
        bool gaugeShown = false;
        upg->ShowGauge = [&](bool shown) { gaugeShown = gaugeShown || shown; };
        QVERIFY(upg->OpenUpgBaz());
        // A first successful fill leaves rows shown, so the test can check they are gone after the
        // failure; gaugeShown is then reset to watch only the failing refresh.
        QVERIFY(upg->RebuildUpgTab(QStringLiteral("DAT"), paramFile, prog, false));
        QVERIFY(upg->Upg_.recordCount() > 0);
        gaugeShown = false;

        const QString store = folder + QStringLiteral("Bz_Ugrd.db3");
        // A second connection on the monitor's store file; it lives until the end of the test, so
        // the exclusive lock holds during the refresh.
        SqliteConnection other(store);
        if (setup == QLatin1String("garbage")) {
            // The monitor closes its store first, so the next OpenUpgBaz opens the 4096 bytes of
            // garbage.
            upg->CloseUpgBaz();
            ScratchFiles::write(store, QByteArray(4096, 'g'));
        } else if (setup == QLatin1String("view")) {
            other.execute(QStringLiteral("DROP TABLE UPGF0000; CREATE VIEW UPGF0000 AS SELECT 1 AS id"));
        } else {
            other.execute(QStringLiteral("BEGIN EXCLUSIVE"));
        }

        // With &&, RebuildUpgTab runs only if OpenUpgBaz succeeded; either step may be the one
        // that refuses.
        QVERIFY(!(upg->OpenUpgBaz() && upg->RebuildUpgTab(QStringLiteral("DAT"), paramFile, prog, false)));

        const QStringList texts = seams->prompter.texts();
        QCOMPARE(texts.value(0), QStringLiteral("Exception class name = ESQLiteError"));
        QCOMPARE(texts.value(1), message);
        QCOMPARE(texts.size(), 2);
        QVERIFY(!upg->Upg_.isOpen());
        QVERIFY(!gaugeShown);
        // No transaction may be left open on the store after the failure.
        QCOMPARE(upg->ZConU->transactionDepth(), 0);
    }

    // A catalogue that cannot be reached: its messages end the refresh, no rows shown.
    void catalogueUnreachable()
    {
        // Nothing listens on port 1 of the loopback, so the catalogue connection fails.
        PgConnection unreachable({{QStringLiteral("host"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), QStringLiteral("1")}});
        const auto upg = monitor(bzSQ, unreachable);
        QVERIFY(upg->OpenUpgBaz());

        QVERIFY(!upg->RebuildUpgTab(QStringLiteral("DAT"), paramFile, prog, false));

        QCOMPARE(seams->prompter.texts().value(0), QStringLiteral("Exception class name = EPgError"));
        QCOMPARE(seams->prompter.texts().size(), 2);
        QVERIFY(!upg->Upg_.isOpen());
        QCOMPARE(upg->ZConU->transactionDepth(), 0);
    }

    // The store's session lost while the gauge shows: the gauge is hidden, the refresh ends with
    // the error and shows no rows.
    void storeLostDuringFill()
    {
        const auto upg = monitor(bzPG, *zConFa);
        QStringList gauge;
        // Terminating the sessions as soon as the gauge is shown drops the store's session in the
        // middle of the fill.
        upg->ShowGauge = [&](bool shown) {
            gauge << (shown ? QStringLiteral("shown") : QStringLiteral("hidden"));
            if (shown)
                pg->terminateSessions();
        };
        QVERIFY(upg->OpenUpgBaz());

        QVERIFY(!upg->RebuildUpgTab(QStringLiteral("DAT"), paramFile, prog, false));

        QCOMPARE(gauge, QStringList({QStringLiteral("shown"), QStringLiteral("hidden")}));
        QCOMPARE(seams->prompter.texts().value(0), QStringLiteral("Exception class name = EPgError"));
        QVERIFY(!upg->Upg_.isOpen());
        zConFa->close();
    }

    // Two monitors on one database: the second waits for the first to finish and each shows the
    // rows of its own fill only.
    void twoMonitorsOnOneDatabase()
    {
        QTemporaryDir dir;
        const QString other = folderWithParameterFile(dir, "KOR;UPG;DEMO");
        // The first monitor creates its table and loads the catalogue rows but does not fill yet;
        // the second runs a whole rebuild of the DEMO option on its own connections in another
        // thread.
        const auto first = monitor(bzPG, *zConFa);
        QVERIFY(first->OpenUpgBaz());
        QVERIFY(first->CreateUpgTab(QStringLiteral("DAT")));
        QVERIFY(first->LoadPlkS(paramFile));

        // Written by the thread and read only after join, which orders the accesses.
        bool secondDone = false;
        QStringList secondRows;
        std::thread secondMonitor([&] {
            PgConnection catalogue(pg->parameters());
            UpgTable second(catalogue);
            second.TpBaz = bzPG;
            second.ConX = {{QStringLiteral("dbname"), pg->databaseName()}};
            second.Pump = [] {};
            secondDone = second.OpenUpgBaz() && second.RebuildUpgTab(QStringLiteral("DAT"), other + QStringLiteral("Kor5100.src"), other, true);
            secondRows = names(second.Upg_);
        });
        // The second monitor is held at the lock while the first one fills.
        QTest::qWait(300);
        // The first monitor fills only after the second has had 300 ms to reach the lock.
        const bool firstDone = first->FillUpgTab(prog, false);
        secondMonitor.join();

        QVERIFY(firstDone);
        QVERIFY(secondDone);
        // Twelve rows: the golden fill without Komplet plików, one fewer than with noupg.dll.
        QCOMPARE(first->Upg_.recordCount(), 13 - 1);
        QVERIFY(!names(first->Upg_).contains(QStringLiteral("other.dll")));
        QCOMPARE(secondRows, QStringList({QStringLiteral("other.dll")}));
        QCOMPARE(seams->prompter.texts(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestUpgTable)
#include "tst_UpgTable.moc"
