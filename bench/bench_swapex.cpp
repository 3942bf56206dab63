// Benchmark: the updater companion replacing a large program (200 MB by default) by the catalogue's
// newer copy: it waits for the old program to end, streams the body into a staged file (SHA-256 on
// the way when the row carries one), verifies, keeps the old file as ".001", renames the new one
// into place and starts it. Beside it in the same run: the plain libpq baseline on the same bytes
// (a binary read of the body into a file + fsync + rename) and one SHA-256 pass over them alone.
// Every measurement runs in a fresh process (BenchProcess.h); memory is shown above an idle
// process of the same kind. The time from the old program's exit to the new one's start is
// printed, never judged.
//
// Usage (under pg_virtualenv or with PG* set; scripts/bench does both):
//   bench_swapex [--size-mb N]
// It creates (and drops again) the database kor_bench_swapex.

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "CatalogueOps.h"
#include "DbError.h"
#include "DbHandles.h"
#include "Swapex.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const QString BenchDb = QStringLiteral("kor_bench_swapex");
const QString Program = QStringLiteral("Kor5100");
// The new program notes when it started, then ends: the rest of its bytes are never read.
const QByteArray NewProgramHead = "#!/bin/sh\ndate +%s%N > started\nexit 0\n";

qint64 nowNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A program folder holding the old program (a copy of sleep, dated long ago) and its parameter file.
QString oldProgramFolder(const QString& root)
{
    const QString folder = root + QStringLiteral("/Prog Dir ") + QString::number(::getpid());
    const QString program = folder + QLatin1Char('/') + Program;
    if (!QDir().mkpath(folder) || !QFile::copy(QStringLiteral("/bin/sleep"), program)
        || !WriteParameterFile(folder + QStringLiteral("/Kor5100.src"), {QStringLiteral("BEN"), QStringLiteral("CH"), QStringLiteral("SWP")}))
        die(QStringLiteral("cannot prepare ") + folder);
    QFile file(program);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime))
        die(QStringLiteral("cannot date ") + program);
    return folder;
}

// ---- child modes: each prints "<operation ms> <count> <VmHWM KB>" on stdout

// The companion replacing the program of a new folder under root. Operation: from the old
// program's exit to the companion's end; count: from that exit to the new program's start, in µs.
void swapMode(const QString& root, qint64& opMs, qint64& count)
{
    const QString folder = oldProgramFolder(root);
    const QByteArray program = QFile::encodeName(folder + QLatin1Char('/') + Program);
    const pid_t old = ::fork();
    if (old == 0) {
        ::execl(program.constData(), program.constData(), "0.2", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    qint64 exitNs = 0;
    std::thread reaper([&] {
        ::waitpid(old, nullptr, 0);
        exitNs = nowNs();
    });
    qputenv("KOR5100_HANDOFF_PID", QByteArray::number(old));
    Swapex swapex({folder, Program, QStringLiteral("Kor5100.src")}, folder, QStringLiteral("bench_swapex"));
    const SwapexExit code = swapex.run();
    const qint64 endNs = nowNs();
    reaper.join();
    if (code != ExitReplaced)
        die(QStringLiteral("the companion ended with ") + QString::number(int(code)) + QStringLiteral(", see ") + folder
            + QStringLiteral("/Swapex.log"));
    QFile started(folder + QStringLiteral("/started"));
    if (!started.open(QIODevice::ReadOnly))
        die(QStringLiteral("the new program did not start in ") + folder);
    count = (started.readAll().trimmed().toLongLong() - exitNs) / 1000;
    opMs = (endNs - exitNs) / 1000000;
    QDir(folder).removeRecursively();
}

int childMode(const QString& mode, const QStringList& args)
{
    QElapsedTimer timer;
    qint64 count = 0;
    double opMs = 0;
    try {
        if (mode == QLatin1String("idle") || mode == QLatin1String("swap")) {
            useBenchCatalogue(BenchDb);
            qputenv("KOR5100_SWAPEX_GRACE", "5");
            PgConnection warm(benchDatabase(BenchDb));
            warm.open();
            if (mode == QLatin1String("swap")) {
                qint64 ms = 0;
                swapMode(args.value(0), ms, count);
                opMs = double(ms);
            }
        } else if (mode == QLatin1String("libpq-idle") || mode == QLatin1String("libpq-read")) {
            const PgConnPtr conn = plainConnection(BenchDb);
            timer.start();
            if (mode == QLatin1String("libpq-read"))
                count = plainBodyRead(conn.get(), Program, args.value(0) + QStringLiteral("/raw"));
            opMs = double(timer.nsecsElapsed()) / 1e6;
        } else if (mode == QLatin1String("sha256")) {
            QFile file(args.value(0));
            if (!file.open(QIODevice::ReadOnly))
                die(QStringLiteral("cannot read ") + args.value(0));
            const QByteArray bytes = file.readAll();
            timer.start();
            count = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).size();
            opMs = double(timer.nsecsElapsed()) / 1e6;
        } else {
            die(QStringLiteral("unknown mode ") + mode);
        }
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }
    reportChild(opMs, count);
    return 0;
}

// ---- parent

void row(const char* what, const Figure& f, qint64 idleKb)
{
    std::printf("  %-52s %9.1f ms  peak %7.1f MB  above idle %6.1f MB\n", what, f.ms, megabytes(f.peakKb),
                megabytes(f.peakKb - idleKb));
}

int parent(int sizeMb, int runs)
{
    const qint64 size = qint64(sizeMb) * 1024 * 1024;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        die(QStringLiteral("no temporary folder"));
    const QString body = tmp.path() + QStringLiteral("/new");
    writeRandomFile(body, size, 5100);
    QFile head(body);
    if (!head.open(QIODevice::ReadWrite) || head.write(NewProgramHead) != NewProgramHead.size())
        die(QStringLiteral("cannot write ") + body);
    head.close();
    QFile whole(body);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!whole.open(QIODevice::ReadOnly) || !hash.addData(&whole))
        die(QStringLiteral("cannot read ") + body);
    const QString sha256 = QString::fromLatin1(hash.result().toHex());

    createCatalogueDatabase(BenchDb);
    PgConnection pg(benchDatabase(BenchDb));
    try {
        pg.execute(QStringLiteral("alter table env.\"PLKS0000\" add column sha256 varchar(64)"));
        const int option = pg.query(QStringLiteral("insert into env.\"STMS0000\" (firsmb,syssmb,opcsmb,akt) "
                                                   "values ('BEN','CH','SWP',true) returning id"))
                               .rows.value(0)
                               .value(0)
                               .toInt();
        const qint64 id = pg.query(QStringLiteral("insert into env.\"PLKS0000\" (stms_id,kattar,naz,data,siz) "
                                                  "values ($1,'<prg>',$2,'2030-01-01',$3) returning id"),
                                   {option, Program, size})
                              .rows.value(0)
                              .value(0)
                              .toLongLong();
        WriteBodyFromFile(pg, id, body);
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }

    std::printf("bench_swapex: the companion replacing a program of %d MB, median of %d runs\n", sizeMb, runs);
    std::printf("  times: from the old program's exit to the companion's end (baseline: the read alone)\n\n");
    const Figure idle = median({QStringLiteral("idle")}, runs);
    const Figure rawIdle = median({QStringLiteral("libpq-idle")}, runs);
    const Figure raw = median({QStringLiteral("libpq-read"), tmp.path()}, runs);
    const Figure pass = median({QStringLiteral("sha256"), body}, runs);
    const Figure plain = median({QStringLiteral("swap"), tmp.path()}, runs);
    try {
        pg.execute(QStringLiteral("update env.\"PLKS0000\" set sha256=$1"), {sha256});
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }
    const Figure hashed = median({QStringLiteral("swap"), tmp.path()}, runs);

    std::printf("idle process: ours %.1f MB, plain libpq %.1f MB\n", megabytes(idle.peakKb), megabytes(rawIdle.peakKb));
    row("companion, row without sha256", plain, idle.peakKb);
    row("companion, row with sha256", hashed, idle.peakKb);
    row("plain libpq binary read + fsync + rename", raw, rawIdle.peakKb);
    std::printf("  %-52s %9.1f ms\n", "one SHA-256 pass over the bytes in memory", pass.ms);
    const double plainRatio = ratio(plain.ms, raw.ms);
    const double hashedRatio = ratio(hashed.ms, raw.ms + pass.ms);
    const double memoryMb = megabytes(std::max(plain.peakKb, hashed.peakKb) - idle.peakKb);
    std::printf("\nratios: without sha256 %.2f x baseline; with sha256 %.2f x (baseline + one SHA-256 pass)\n", plainRatio,
                hashedRatio);
    std::printf("memory above idle: %.1f MB\n", memoryMb);
    std::printf("from the old program's exit to the new one's start (last run): %.0f ms without sha256, %.0f ms with it\n",
                double(plain.count) / 1000, double(hashed.count) / 1000);
    std::printf("targets: without sha256 <= 1.2 x: %s; with sha256 <= 1.2 x: %s; memory <= 16 MB: %s\n",
                verdict(plainRatio <= 1.2), verdict(hashedRatio <= 1.2), verdict(memoryMb <= 16));
    pg.close();
    dropDatabase(BenchDb);
    return 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--mode"))
        return childMode(args.value(1), args.mid(2));
    const int runs = runsOption(args);
    const QStringList rest = args.value(0) == QLatin1String("--runs") ? args.mid(2) : args;
    return parent(sizeMbOption(rest, 200, "usage: bench_swapex [--runs N] [--size-mb N]"), runs);
}
