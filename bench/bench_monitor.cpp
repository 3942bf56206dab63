// The update monitor's refresh over an option of 5,000 files beside a program folder of 5,000
// files (a quarter each the same, newer on disk, older on disk, missing), each figure the median
// of fresh processes:
//   refresh   the extensions normalised, the store opened, the table created, the option's file
//             rows read, the folder compared, the table filled and read back into the grid's
//             dataset (SQLite store, as the monitor uses it)
//                                          vs a stat() of the same paths + one libpq binary SELECT
//                                             of the rows
//                                          and vs that with the same rows written into a table of
//                                             SQLite in one transaction by one prepared insert and
//                                             read back in the grid's order (sqlite3 C API): the
//                                             work the monitor's scratch table asks at the least
//   memory    the process after the refresh, above an idle one (catalogue connected)
//                                          goal <= 4 KB per file
//   pumps     the longest stretch of the refresh without a pump of the message queue
//                                          goal <= 100 ms
//   refresh on the PostgreSQL store is shown beside it, without a goal.
// The catalogue is connected before the clock starts, on both sides.
//
//   bench_monitor [--runs N]   (default 5)

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "DhExch.h"
#include "FileRoutines.h"
#include "UpgTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

const QString BenchDb = QStringLiteral("kor_bench_monitor");
constexpr int Files = 5000;
const QDateTime CatalogueDate(QDate(2024, 3, 5), QTime(14, 7, 9));

QString fileName(int n) { return QStringLiteral("plik%1.dat").arg(n, 5, 10, QLatin1Char('0')); }

void fillCatalogue(PgConnection& pg)
{
    pg.execute(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) "
                              "VALUES ('Korvet','KOR','Monitor','MON','Standard','STD')"));
    pg.execute(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,noupg,extn) "
                              "SELECT 1, n, 'UPD', '<prg>', 'plik'||lpad(n::text,5,'0')||'.dat', $1, 100, 'C:\\KORVET', "
                              "false, $1, false, 'dat' FROM generate_series(0,%1) n")
                   .arg(Files - 1),
               {CatalogueDate});
}

// A quarter each: the catalogue's date, an hour later (newer on disk), a day earlier (older on
// disk), and no file.
void fillFolder(const QString& folder)
{
    for (int n = 0; n < Files; ++n) {
        if (n % 4 == 3)
            continue;
        QFile f(folder + fileName(n));
        const QDateTime date = n % 4 == 0 ? CatalogueDate : n % 4 == 1 ? CatalogueDate.addSecs(3600) : CatalogueDate.addDays(-1);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(100, 'x')) != 100 || !f.flush()
            || !f.setFileTime(date, QFileDevice::FileModificationTime))
            die(QStringLiteral("cannot write ") + f.fileName());
    }
    QFile param(folder + QStringLiteral("Kor5100.src"));
    if (!param.open(QIODevice::WriteOnly) || param.write("KOR;MON;STD\r\n") < 0)
        die(QStringLiteral("cannot write ") + param.fileName());
}

// ---- children: each prints "<operation ms> <count> <VmHWM KB>"

int monitorChild(const QString& mode, const QString& folder, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ProgDir = WithBackslash(folder);
    PgConnection zConFa(benchDatabase(BenchDb));
    zConFa.open();
    UpgTable upg(zConFa);
    upg.TpBaz = mode == QLatin1String("refresh-pg") ? bzPG : bzSQ;
    upg.ConX = benchDatabase(BenchDb);
    if (mode == QLatin1String("idle")) {
        reportChild(0, 0);
        return 0;
    }
    QElapsedTimer timer;
    QElapsedTimer sincePump;
    qint64 longest = 0;
    qint64 pumps = 0;
    upg.Pump = [&] {
        longest = std::max(longest, sincePump.elapsed());
        ++pumps;
        QCoreApplication::processEvents();
        sincePump.restart();
    };
    timer.start();
    sincePump.start();
    const bool done = upg.NormalizeExtensions() && upg.OpenUpgBaz()
                      && upg.RebuildUpgTab(QStringLiteral("DAT"), ProgDir + QStringLiteral("Kor5100.src"), ProgDir, false);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    longest = std::max(longest, sincePump.elapsed());
    if (!done)
        die(QStringLiteral("the refresh failed"));
    if (mode == QLatin1String("pumps"))
        reportChild(longest, pumps);
    else
        reportChild(ms, upg.Upg_.recordCount());
    return 0;
}

void sqliteStep(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        die(QString::fromUtf8(sqlite3_errmsg(db)));
}

// The rows compared into a table of SQLite and read back in the order of fadat.
qint64 storeRows(const PGresult* r, const QByteArray& dir, const QString& storeFile)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(storeFile).constData(), &db) != SQLITE_OK)
        die(QStringLiteral("cannot open ") + storeFile);
    sqliteStep(db, "BEGIN");
    sqliteStep(db, "DROP TABLE IF EXISTS t");
    sqliteStep(db, "CREATE TABLE t (id integer PRIMARY KEY AUTOINCREMENT, lcplk varchar(255), lcdat DateTime, "
                   "lcsiz integer, faplk varchar(255), fadat DateTime, fasiz integer, typ varchar(3), znk varchar(3), "
                   "idx integer, masid INTEGER, noupg boolean, lpk integer, extn varchar(10), crtdat timestamp, "
                   "crtinf varchar(200))");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (lcplk,lcdat,lcsiz,faplk,fadat,fasiz,typ,znk,idx,noupg,lpk,extn) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    const int naz = PQfnumber(r, "naz");
    for (int i = 0; i < PQntuples(r); ++i) {
        struct stat st {};
        const char* name = PQgetvalue(r, i, naz);
        const QByteArray path = dir + name;
        const bool found = ::stat(path.constData(), &st) == 0;
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", std::localtime(&st.st_mtime));
        sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, found ? date : nullptr, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, found ? st.st_size : -1);
        sqlite3_bind_text(insert, 4, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "2024-03-05 14:07:09", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 6, 100);
        sqlite3_bind_text(insert, 7, "R", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 8, " ", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 9, i);
        sqlite3_bind_int(insert, 10, 1);
        sqlite3_bind_int(insert, 11, i);
        sqlite3_bind_text(insert, 12, "dat", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            die(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t ORDER BY fadat DESC, id", -1, &select, nullptr);
    qint64 rows = 0;
    qint64 bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(select); ++c)
            bytes += sqlite3_column_bytes(select, c);
        ++rows;
    }
    sqlite3_finalize(select);
    sqliteStep(db, "COMMIT");
    sqlite3_close(db);
    return bytes > 0 ? rows : 0;
}

int plainChild(const QString& folder, bool store)
{
    const PgConnPtr c = plainConnection(BenchDb);
    QElapsedTimer timer;
    timer.start();
    PgResultPtr r(PQexecParams(c.get(),
                               "Select id,stms_id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,wyr,noupg,extn,crtdat,crtinf "
                               "From env.\"PLKS0000\" Where (stms_id=1) Order by id",
                               0, nullptr, nullptr, nullptr, nullptr, 1));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        die(QString::fromUtf8(PQerrorMessage(c.get())));
    const QByteArray dir = QFile::encodeName(WithBackslash(folder));
    if (store) {
        const qint64 rows = storeRows(r.get(), dir, WithBackslash(folder) + QStringLiteral("plain.db3"));
        reportChild(double(timer.nsecsElapsed()) / 1e6, rows);
        return 0;
    }
    const int naz = PQfnumber(r.get(), "naz");
    qint64 found = 0;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        struct stat st {};
        const QByteArray path = dir + PQgetvalue(r.get(), i, naz);
        found += ::stat(path.constData(), &st) == 0 ? 1 : 0;
    }
    reportChild(double(timer.nsecsElapsed()) / 1e6, found);
    return 0;
}

int parent(int runs)
{
    createCatalogueDatabase(BenchDb);
    {
        PgConnection pg(benchDatabase(BenchDb));
        fillCatalogue(pg);
        pg.execute(QStringLiteral("VACUUM ANALYZE env.\"PLKS0000\""));
    }
    QTemporaryDir folder;
    fillFolder(WithBackslash(folder.path()));
    const QString path = folder.path();

    std::printf("bench_monitor: the monitor's refresh over %d files, median of %d fresh processes each\n\n", Files, runs);
    // The store file exists between refreshes, as in a program folder: one refresh makes it.
    runSelf({QStringLiteral("refresh"), path});
    const Figure refresh = median({QStringLiteral("refresh"), path}, runs);
    const Figure plain = median({QStringLiteral("plain"), path}, runs);
    runSelf({QStringLiteral("plain-store"), path});
    const Figure plainStore = median({QStringLiteral("plain-store"), path}, runs);
    const Figure idle = median({QStringLiteral("idle"), path}, runs);
    const Figure pumps = median({QStringLiteral("pumps"), path}, runs);
    const Figure refreshPg = median({QStringLiteral("refresh-pg"), path}, runs);

    const double r = ratio(refresh.ms, plain.ms);
    const bool timeMet = r <= 1.5;
    std::printf("  %-46s %7.1f ms vs %7.1f ms  = %5.2f x (goal <= 1.5 x: %s)\n", "refresh, SQLite store", refresh.ms,
                plain.ms, r, verdict(timeMet));
    std::printf("  %-46s %7.1f ms vs %7.1f ms  = %5.2f x (beside it: the same rows through a table of SQLite)\n", "",
                refresh.ms, plainStore.ms, ratio(refresh.ms, plainStore.ms));
    std::printf("  %-46s %7.1f ms vs %7.1f ms  = %5.2f x (no goal)\n", "refresh, PostgreSQL store", refreshPg.ms,
                plain.ms, ratio(refreshPg.ms, plain.ms));
    const double perFile = double(refresh.peakKb - idle.peakKb) / Files;
    const bool memoryMet = perFile <= 4.0;
    std::printf("  %-46s %7.1f MB = %5.2f KB per file (goal <= 4 KB: %s)\n", "memory after the refresh, above idle",
                megabytes(refresh.peakKb - idle.peakKb), perFile, verdict(memoryMet));
    const bool pumpMet = pumps.ms <= 100;
    std::printf("  %-46s %7.1f ms, %lld pumps (goal <= 100 ms: %s)\n", "longest stretch without a pump", pumps.ms,
                static_cast<long long>(pumps.count), verdict(pumpMet));
    std::printf("\nchecks: %lld rows in the table of %d file rows, %lld of them found by stat() (a quarter missing)\n",
                static_cast<long long>(refresh.count), Files, static_cast<long long>(plain.count));
    dropDatabase(BenchDb);
    return refresh.count == Files && refreshPg.count == Files ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const QStringList args = programArguments(argc, argv);
    if (args.value(0) == QLatin1String("--mode")) {
        const QString mode = args.value(1);
        if (mode.startsWith(QLatin1String("plain")))
            return plainChild(args.value(2), mode == QLatin1String("plain-store"));
        return monitorChild(mode, args.value(2), argc, argv);
    }
    QCoreApplication app(argc, argv);
    return parent(runsOption(args));
}
