// Benchmark: sending one large file (100 MB by default) into an option of the catalogue through
// the update monitor's upload (FileTransfer::WyslijPlik, no window: the option lookup, the
// transaction that replaces the row and streams the body, versd), beside a plain libpq binary
// INSERT of the same bytes read into memory, measured in the same run. Every measurement runs in a
// fresh process (BenchProcess.h); memory is shown above an idle process of the same kind.
//
// Usage (under pg_virtualenv or with PG* set; scripts/bench does both):
//   bench_upload [--size-mb N]
// It creates (and drops again) the database kor_bench_upload.

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "CatalogueOps.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbHandles.h"
#include "FileTransfer.h"
#include "PgConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString BenchDb = QStringLiteral("kor_bench_upload");

// ---- child modes: each prints "<operation ms> <bytes> <VmHWM KB>" on stdout

int childMode(const QString& mode, const QStringList& args)
{
    const QString path = args.value(0);
    const QString parameterFile = args.value(1);
    QElapsedTimer timer;
    qint64 bytes = 0;
    try {
        if (mode == QLatin1String("idle") || mode == QLatin1String("upload")) {
            PgConnection pg(benchDatabase(BenchDb));
            pg.open();
            Dataset lookups(&pg, QStringLiteral("QZbf_"));
            FileTransfer transfer(pg, lookups);
            transfer.Pump = [] {};
            timer.start();
            if (mode == QLatin1String("upload")) {
                QString symbols;
                if (!transfer.WyslijPlik(path, parameterFile, false, symbols))
                    die(QStringLiteral("the upload failed"));
                bytes = QFile(path).size();
            }
        } else if (mode == QLatin1String("libpq-idle") || mode == QLatin1String("libpq-insert")) {
            const PgConnPtr conn = plainConnection(BenchDb);
            timer.start();
            if (mode == QLatin1String("libpq-insert"))
                bytes = plainBodyWrite(conn.get(),
                                       "insert into env.\"PLKS0000\" (stms_id,oper,kattar,naz,data,siz,body) "
                                       "values (2,'UPD','<prg>','Surowy.bin',now()::timestamp(0),$2,$1)",
                                       path, QByteArray::number(QFile(path).size()));
        } else {
            die(QStringLiteral("unknown mode ") + mode);
        }
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }
    reportChild(timer.isValid() ? timer.elapsed() : 0, bytes);
    return 0;
}

// ---- parent

void row(const char* what, const ChildRun& r, qint64 idleKb, qint64 size)
{
    const double above = megabytes(r.peakKb - idleKb);
    std::printf("  %-36s %9.0f ms (%.0f)  peak %7.1f MB  above idle %7.1f MB  (%.2f x body)\n", what, r.opMs, r.wallMs,
                megabytes(r.peakKb), above, above * 1024.0 * 1024.0 / double(size));
}

QString scalar(PgConnection& pg, const QString& sql) { return pg.query(sql).rows.value(0).value(0).toString(); }

int parent(int sizeMb)
{
    const qint64 size = qint64(sizeMb) * 1024 * 1024;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        die(QStringLiteral("no temporary folder"));
    const QString source = tmp.filePath(QStringLiteral("Duzy.bin"));
    writeRandomFile(source, size, 5100);
    const QString parameterFile = tmp.filePath(QStringLiteral("Bench.src"));
    if (!WriteParameterFile(parameterFile, {QStringLiteral("BEN"), QStringLiteral("CH"), QStringLiteral("UPL")}))
        die(QStringLiteral("cannot write ") + parameterFile);

    createCatalogueDatabase(BenchDb);
    PgConnection pg(benchDatabase(BenchDb));
    try {
        pg.execute(QStringLiteral("insert into env.\"STMS0000\" (firsmb,syssmb,opcsmb) values ('BEN','CH','UPL'),('RAW','RAW','RAW')"));
        // An older copy of the file, as the upload finds it in the option.
        pg.execute(QStringLiteral("insert into env.\"PLKS0000\" (stms_id,naz,data,siz,body) values (1,'Duzy.bin','2020-01-01',1,'x')"));
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }

    std::printf("bench_upload: one file of %d MB sent into an option\n", sizeMb);
    std::printf("  times: the operation alone (whole process in brackets); memory: peak resident set\n\n");
    const ChildRun idle = runSelf({QStringLiteral("idle"), source, parameterFile});
    const ChildRun rawIdle = runSelf({QStringLiteral("libpq-idle"), source, parameterFile});
    const ChildRun rawInsert = runSelf({QStringLiteral("libpq-insert"), source, parameterFile});
    const ChildRun upload = runSelf({QStringLiteral("upload"), source, parameterFile});

    const QByteArray sourceMd5 = md5OfFile(source);
    const bool oursOk = scalar(pg, QStringLiteral("select md5(body) from env.\"PLKS0000\" where naz='Duzy.bin'")).toLatin1() == sourceMd5
                        && scalar(pg, QStringLiteral("select count(*) from env.\"PLKS0000\" where naz='Duzy.bin'")) == QLatin1String("1");
    const bool rawOk = scalar(pg, QStringLiteral("select md5(body) from env.\"PLKS0000\" where naz='Surowy.bin'")).toLatin1() == sourceMd5;

    std::printf("idle process: ours %.1f MB, plain libpq %.1f MB\n", megabytes(idle.peakKb), megabytes(rawIdle.peakKb));
    row("WyslijPlik (monitor's upload)", upload, idle.peakKb, size);
    row("plain libpq binary insert", rawInsert, rawIdle.peakKb, size);
    const double timeRatio = ratio(upload.opMs, rawInsert.opMs);
    const double memory = double(upload.peakKb - idle.peakKb) * 1024.0 / double(size);
    std::printf("\nratios: time vs libpq insert %.2f; memory above idle %.3f x body (libpq insert %.2f x body)\n", timeRatio,
                memory, double(rawInsert.peakKb - rawIdle.peakKb) * 1024.0 / double(size));
    std::printf("checks: uploaded body %s, libpq body %s\n", oursOk ? "identical, one row" : "WRONG",
                rawOk ? "identical" : "WRONG");
    std::printf("targets: time <= 1.1 x: %s; memory above idle <= 0.1 x body: %s\n", verdict(timeRatio <= 1.1),
                verdict(memory <= 0.1));
    pg.close();
    dropDatabase(BenchDb);
    return oursOk && rawOk ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--mode"))
        return childMode(args.value(1), args.mid(2));
    return parent(sizeMbOption(args, 100, "usage: bench_upload [--size-mb N]"));
}
