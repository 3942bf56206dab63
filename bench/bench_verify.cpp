// The file-set verification over an option of 5,000 file rows beside a program folder of 5,000
// files of 1-64 KB (three subfolders; the catalogue's files a fifth each the same, newer here,
// older here, missing; the rest new), each figure the median of fresh processes:
//   analysis  the console's list loaded, every row compared, the folder scanned and the result
//             ordered (MPl_ finished)
//                                   vs one libpq binary SELECT of the rows + a plain stat() of
//                                      each row's path and of every file of the folder
//                                   goal <= 1.5 x
//   memory    above an idle process (catalogue connected), beside the baseline's above its own
//             idle one                goal <= 2 x
//   both also beside a fairer baseline: the same SELECT and stat() calls with the 7,000 result
//             rows put into the window's in-memory table (twelve columns) and ordered by status,
//             the structure the result must have, which the bare baseline leaves out
//   statements (pg_stat_statements) of the analysis and of a sync of "Całość" on a folder
//             where every file is "OK": none reading or writing a body, no statement per file.
//
//   bench_verify [--runs N]   (default 5)

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "StatementCount.h"
#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "Dataset.h"
#include "DhExch.h"
#include "FileRoutines.h"
#include "FileSetCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString BenchDb = QStringLiteral("kor_bench_verify");
constexpr int Files = 5000;
constexpr int OkFiles = 500;
// The catalogue's files in the folder (a fifth each the same, newer, older), the rest new ones.
constexpr int CatalogueFilesHere = Files * 3 / 5;
constexpr int NewFiles = Files - CatalogueFilesHere;
const QDateTime CatalogueDate(QDate(2024, 3, 5), QTime(14, 7, 9));

QString fileName(int n) { return QStringLiteral("plik%1.dat").arg(n, 5, 10, QLatin1Char('0')); }

void writeFile(const QString& path, int size, const QDateTime& date)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, 'x')) != size || !f.flush()
        || !f.setFileTime(date, QFileDevice::FileModificationTime))
        die(QStringLiteral("cannot write ") + path);
}

// Option 1: Files rows; option 2: OkFiles rows, all in the folder with the same date.
void fillCatalogue(PgConnection& pg)
{
    pg.execute(QStringLiteral("INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) VALUES "
                              "('Korvet','KOR','Verify','VER','Standard','STD'),('Korvet','KOR','Verify','VER','Ok','OK')"));
    for (const auto& [option, count] : {std::pair{1, Files}, std::pair{2, OkFiles}})
        pg.execute(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,body) "
                                  "SELECT %1, n, 'UPD', '<prg>', 'plik'||lpad(n::text,5,'0')||'.dat', $1, 1024, "
                                  "'C:\\KORVET', false, $1, '\\x78' FROM generate_series(0,%2) n")
                       .arg(option)
                       .arg(count - 1),
                   {CatalogueDate});
}

void fillFolders(const QString& folder, const QString& okFolder)
{
    int written = 0;
    for (int n = 0; n < Files; ++n) {
        const int size = 1024 * (1 + n % 64);
        switch (n % 5) {
        case 0: writeFile(folder + fileName(n), size, CatalogueDate); break;
        case 1: writeFile(folder + fileName(n), size, CatalogueDate.addSecs(3600)); break;
        case 2: writeFile(folder + fileName(n), size, CatalogueDate.addDays(-1)); break;
        default: continue;
        }
        ++written;
    }
    for (int s = 1; s <= 3; ++s)
        QDir().mkpath(folder + QStringLiteral("sub%1").arg(s));
    for (int n = 0; written < Files; ++n, ++written)
        writeFile(folder + QStringLiteral("sub%1/nowy%2.dat").arg(1 + n % 3).arg(n), 1024 * (1 + n % 64), CatalogueDate);
    for (int n = 0; n < OkFiles; ++n)
        writeFile(okFolder + fileName(n), 1024, CatalogueDate);
}

// ---- children: each prints "<operation ms> <count> <VmHWM KB>"

// The console's list of option and the analysis of folder, to the finished table.
int analyse(FileSetCheck& check, PgConnection& catalogue, int option, const QString& folder)
{
    Dataset list(&catalogue, QStringLiteral("QPlks_"));
    list.setSql(OptionFilesSql(option));
    list.open();
    QEventLoop loop;
    QObject::connect(&check, &FileSetCheck::finished, &loop, &QEventLoop::quit);
    if (!check.Analyse(list, folder, true, true))
        die(QStringLiteral("the analysis did not start"));
    loop.exec();
    return check.MPl_.recordCount();
}

int verifyChild(const QString& mode, const QString& folder, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PgConnection catalogue(benchDatabase(BenchDb));
    catalogue.open();
    FileSetCheck check;
    if (mode == QLatin1String("idle")) {
        reportChild(0, 0);
        return 0;
    }
    if (mode == QLatin1String("sync-ok")) {
        analyse(check, catalogue, 2, folder);
        check.Spr_Zazn(QString());
        const SyncResult r = check.Synchronise(catalogue, 2, folder, QString());
        reportChild(0, r.done && !r.catalogueChanged ? check.MPl_.recordCount() : -1);
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    const int rows = analyse(check, catalogue, 1, folder);
    reportChild(double(timer.nsecsElapsed()) / 1e6, rows);
    return 0;
}

// Each file under dir to file(folder, name, stat).
using StatFound = std::function<void(const QByteArray&, const char*, const struct stat&)>;
qint64 statTree(const QByteArray& dir, const StatFound& file)
{
    DIR* d = opendir(dir.constData());
    if (!d)
        return 0;
    qint64 n = 0;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        struct stat st {};
        const QByteArray path = dir + '/' + e->d_name;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            n += statTree(path, file);
        } else {
            ++n;
            if (file)
                file(dir, e->d_name, st);
        }
    }
    closedir(d);
    return n;
}

// One result row, by position, into the in-memory table of the fairer baseline.
void appendResult(MemTable& table, const QString& stat, const QString& plk, const QString& kats, qint64 secs, qint64 size)
{
    const QVariant values[] = {qint64(table.recordCount() + 1), false, stat, plk, PrgToken, kats,
                               QDateTime::fromSecsSinceEpoch(secs, WorkstationZone()), QVariant(), QString(), size, QVariant()};
    table.append();
    for (int i = 0; i < int(std::size(values)); ++i)
        table.field(i).setValue(values[i]);
    table.post();
}

int plainChild(const QString& mode, const QString& folder)
{
    const PgConnPtr c = plainConnection(BenchDb);
    if (mode == QLatin1String("plain-idle")) {
        reportChild(0, 0);
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    PgResultPtr r(PQexecParams(c.get(),
                               "Select id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,stms_id,wyr From env.\"PLKS0000\" "
                               "Where stms_id=1 Order by lpk",
                               0, nullptr, nullptr, nullptr, nullptr, 1));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        die(QString::fromUtf8(PQerrorMessage(c.get())));
    const QByteArray dir = QFile::encodeName(WithBackslash(folder));
    const int naz = PQfnumber(r.get(), "naz");
    // The fairer baseline: the result rows in the in-memory table the window shows.
    FileSetCheck table;
    const bool tabled = mode == QLatin1String("plain-table");
    if (tabled)
        table.MPl_.createDataSet();
    qint64 found = 0;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        struct stat st {};
        const QByteArray path = dir + PQgetvalue(r.get(), i, naz);
        const bool there = ::stat(path.constData(), &st) == 0;
        found += there ? 1 : 0;
        if (tabled)
            appendResult(table.MPl_, there ? QStringLiteral("OK") : QStringLiteral("BR"),
                         QString::fromUtf8(PQgetvalue(r.get(), i, naz)), QString(), there ? st.st_mtim.tv_sec : 0, st.st_size);
    }
    StatFound file;
    if (tabled)
        file = [&](const QByteArray& in, const char* name, const struct stat& st) {
            appendResult(table.MPl_, QStringLiteral("NW"), QFile::decodeName(name), QFile::decodeName(in), st.st_mtim.tv_sec,
                         st.st_size);
        };
    const qint64 walked = statTree(QFile::encodeName(folder), file);
    if (tabled)
        table.MPl_.setIndexFieldNames(QStringLiteral("stat"));
    reportChild(double(timer.nsecsElapsed()) / 1e6, found + walked);
    return 0;
}

int parent(int runs)
{
    createCatalogueDatabase(BenchDb);
    PgConnection pg(benchDatabase(BenchDb));
    fillCatalogue(pg);
    pg.execute(QStringLiteral("VACUUM ANALYZE env.\"PLKS0000\""));
    QTemporaryDir folder;
    QTemporaryDir okFolder;
    fillFolders(WithBackslash(folder.path()), WithBackslash(okFolder.path()));
    StatementCount count(pg);

    std::printf("bench_verify: the verification of %d file rows beside %d files, median of %d fresh processes each\n\n",
                Files, Files, runs);
    const Figure analysis = median({QStringLiteral("analysis"), folder.path()}, runs);
    const Figure plain = median({QStringLiteral("plain"), folder.path()}, runs);
    const Figure idle = median({QStringLiteral("idle"), folder.path()}, runs);
    const Figure plainIdle = median({QStringLiteral("plain-idle"), folder.path()}, runs);
    const Figure tabled = median({QStringLiteral("plain-table"), folder.path()}, runs);

    const double r = ratio(analysis.ms, plain.ms);
    std::printf("  %-44s %7.1f ms vs %7.1f ms  = %5.2f x (goal <= 1.5 x: %s)\n", "list + analysis to the finished table",
                analysis.ms, plain.ms, r, verdict(r <= 1.5));
    const qint64 above = analysis.peakKb - idle.peakKb;
    const qint64 plainAbove = plain.peakKb - plainIdle.peakKb;
    const double m = ratio(double(above), double(plainAbove));
    std::printf("  %-44s %7.1f MB vs %7.1f MB  = %5.2f x (goal <= 2 x: %s)\n", "peak memory above idle", megabytes(above),
                megabytes(plainAbove), m, verdict(m <= 2.0));
    const qint64 tabledAbove = tabled.peakKb - plainIdle.peakKb;
    std::printf("  %-44s %7.1f ms vs %7.1f ms  = %5.2f x\n", "  fairer: beside the baseline + result table", analysis.ms,
                tabled.ms, ratio(analysis.ms, tabled.ms));
    std::printf("  %-44s %7.1f MB vs %7.1f MB  = %5.2f x\n", "  fairer: memory beside the same", megabytes(above),
                megabytes(tabledAbove), ratio(double(above), double(tabledAbove)));

    count.reset();
    runSelf({QStringLiteral("analysis"), folder.path()});
    const qint64 analysisBody = count.calls(QStringLiteral("%body%"));
    const qint64 analysisAll = count.calls(QStringLiteral("%"));
    count.reset();
    const ChildRun sync = runSelf({QStringLiteral("sync-ok"), okFolder.path()});
    const qint64 syncBody = count.calls(QStringLiteral("%body%"));
    const qint64 syncAll = count.calls(QStringLiteral("%"));
    if (count.available()) {
        std::printf("  %-44s %lld body, %lld in all (goal: no body statement, none per file: %s)\n",
                    "statements of the analysis", static_cast<long long>(analysisBody),
                    static_cast<long long>(analysisAll), verdict(analysisBody == 0 && analysisAll < 10));
        std::printf("  %-44s %lld body, %lld in all (goal: no body statement, none per file: %s)\n",
                    "statements of \"Całość\" synchronised, all OK", static_cast<long long>(syncBody),
                    static_cast<long long>(syncAll), verdict(syncBody == 0 && syncAll < 10));
    } else {
        std::printf("  statements not counted (the cluster does not preload pg_stat_statements)\n");
    }
    std::printf("\nchecks: %lld result rows (%d catalogue + %d new), %lld rows synchronised as OK of %d\n",
                static_cast<long long>(analysis.count), Files, NewFiles,
                static_cast<long long>(sync.count), OkFiles);
    dropDatabase(BenchDb);
    return analysis.count == Files + NewFiles && sync.count == OkFiles ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const QStringList args = programArguments(argc, argv);
    if (args.value(0) == QLatin1String("--mode")) {
        const QString mode = args.value(1);
        if (mode.startsWith(QLatin1String("plain")))
            return plainChild(mode, args.value(2));
        return verifyChild(mode, args.value(2), argc, argv);
    }
    QCoreApplication app(argc, argv);
    return parent(runsOption(args));
}
