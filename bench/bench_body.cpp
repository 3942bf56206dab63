// Benchmark: reading and writing one large body of env."PLKS0000" (100 MB by default) through the
// catalogue layer, beside baselines measured in the same run on the same bytes:
//   read:  a plain libpq binary "select body" written to a file, and psql's hex export
//          (psql -Atc "select body ..." > file);
//   write: a plain libpq binary "update ... set body=$1" from the file read into memory.
// Every measurement runs in a fresh process (this binary re-executed in a mode, or psql; see
// BenchProcess.h). psql's peak memory is measured by /usr/bin/time (-f %M) when it is installed.
// Memory is shown above an idle process of the same kind (connected, nothing read).
//
// Usage (under pg_virtualenv or with PG* set; scripts/bench does both):
//   bench_body [--size-mb N] [--slice-mb N]
// It creates (and drops again) the database kor_bench_body.

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "BodyStream.h"
#include "DbError.h"
#include "DbHandles.h"
#include "PgConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each mode connects to the database by this fixed name, so children get no database argument. The
// parent creates the database and drops it at the end.
const QString BenchDb = QStringLiteral("kor_bench_body");

// ---- child modes: each prints "<operation ms> <bytes> <VmHWM KB>" on stdout

void writePlainly(const QString& path, const char* data, qint64 size)
{
    // Buffered stdio with no sync and no rename, so the time covers only handing the bytes to the
    // kernel.
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        die(QStringLiteral("cannot create ") + path);
    if (std::fwrite(data, 1, size_t(size), f) != size_t(size) || std::fclose(f) != 0)
        die(QStringLiteral("cannot write ") + path);
}

// The same bytes with the guarantee the catalogue layer gives: an unnamed file in the folder, its
// data synced, linked in under a name of its own, renamed over the target, the folder synced.
void writeDurably(const QString& path, const char* data, qint64 size)
{
    // The target's folder is opened so the unnamed file lives on the same file system, which
    // linkat and rename need. The folder is also synced after the rename.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (dir < 0 || fd < 0)
        die(QStringLiteral("cannot create a temporary file beside ") + path);
    // write may accept fewer bytes than asked, so the loop continues from done until all size
    // bytes are written.
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n <= 0)
            die(QStringLiteral("cannot write ") + path);
        done += n;
    }
    // Linking /proc/self/fd/N with AT_SYMLINK_FOLLOW gives the unnamed file the staged name.
    // Renaming that name over path then replaces the target in one step.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const QByteArray staged = QFile::encodeName(path) + ".staged";
    // fdatasync before the link makes the data durable before any name points at it. The folder's
    // fsync after the rename makes the new name itself durable.
    if (::fdatasync(fd) != 0 || ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, staged.constData(), AT_SYMLINK_FOLLOW) != 0
        || ::rename(staged.constData(), QFile::encodeName(path).constData()) != 0 || ::fsync(dir) != 0)
        die(QStringLiteral("cannot place ") + path);
    ::close(fd);
    ::close(dir);
}

int childMode(const QString& mode, const QStringList& args)
{
    // The arguments arrive in the order self passes them: row id, file path and slice in bytes. A
    // missing or non-positive slice falls back to DefaultBodySlice.
    const qint64 id = args.value(0).toLongLong();
    const QString path = args.value(1);
    const qint64 slice = args.value(2).toLongLong() > 0 ? args.value(2).toLongLong() : DefaultBodySlice;
    QElapsedTimer timer;
    qint64 bytes = 0;
    try {
        // The catalogue-layer modes connect before the timer starts, so connection time is not
        // part of opMs. idle stops after connecting and reports 0 bytes, giving the memory floor
        // its kind is compared with.
        if (mode == QLatin1String("idle") || mode == QLatin1String("read") || mode == QLatin1String("write")) {
            PgConnection pg(benchDatabase(BenchDb));
            pg.open();
            timer.start();
            if (mode == QLatin1String("read"))
                bytes = fetchBodyToFile(pg, id, path, BodyColumn{}, {}, slice);
            else if (mode == QLatin1String("write"))
                bytes = storeBodyFromFile(pg, id, path);
        } else if (mode == QLatin1String("libpq-idle") || mode == QLatin1String("libpq-read")
                   || mode == QLatin1String("libpq-durable-read") || mode == QLatin1String("libpq-write")) {
            // The plain modes also connect untimed. libpq-read and libpq-durable-read share one
            // binary select by id and differ only in how the body reaches the file.
            const bool durable = mode == QLatin1String("libpq-durable-read");
            const PgConnPtr conn = plainConnection(BenchDb);
            PGconn* c = conn.get();
            timer.start();
            const QByteArray idText = QByteArray::number(id);
            if (mode == QLatin1String("libpq-read") || durable) {
                const char* values[] = {idText.constData()};
                // Binary result format delivers the bytea as raw bytes. libpq holds the whole
                // result in the PGresult, so the full body is in memory before any of it is
                // written.
                const PgResultPtr result(PQexecParams(c, "select body from env.\"PLKS0000\" where id=$1", 1, nullptr,
                                                      values, nullptr, nullptr, 1));
                const PGresult* r = result.get();
                if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
                    die(QStringLiteral("libpq read: ") + QString::fromUtf8(PQerrorMessage(c)));
                bytes = PQgetlength(r, 0, 0);
                if (durable)
                    writeDurably(path, PQgetvalue(r, 0, 0), bytes);
                else
                    writePlainly(path, PQgetvalue(r, 0, 0), bytes);
            } else if (mode == QLatin1String("libpq-write")) {
                // The id travels as the text of $2, so plainBodyWrite sends two parameters.
                bytes = plainBodyWrite(c, "update env.\"PLKS0000\" set body=$1 where id=$2", path, idText);
            }
        } else {
            die(QStringLiteral("unknown mode ") + mode);
        }
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }
    // Every mode that reaches this line started the timer after connecting, so the reported time
    // excludes connection set-up.
    reportChild(timer.isValid() ? timer.elapsed() : 0, bytes);
    return 0;
}

// ---- parent

// psql with its peak memory measured by /usr/bin/time when installed.
bool haveTime() { return QFileInfo(QStringLiteral("/usr/bin/time")).isExecutable(); }

ChildRun psql(const QString& sql, const QString& outFile, const QString& timeFile)
{
    // -A with -t prints only the bare value, unaligned, so the output file holds just the text
    // form of the body.
    QStringList argv{QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-d"), BenchDb,
                     QStringLiteral("-Atc"), sql};
    // When /usr/bin/time is present it wraps psql and writes psql's peak KB (%M) to timeFile.
    // Without it, peakKb stays wait4's ru_maxrss.
    if (haveTime())
        argv = QStringList{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"), QStringLiteral("%M"),
                           QStringLiteral("-o"), timeFile}
               + argv;
    ChildRun r = spawnChild(argv, outFile);
    if (haveTime()) {
        QFile f(timeFile);
        if (f.open(QIODevice::ReadOnly))
            r.peakKb = f.readAll().trimmed().split('\n').last().toLongLong();
    }
    return r;
}

ChildRun self(const QString& mode, qint64 id, const QString& path, qint64 slice)
{
    // The slice is passed even to modes that ignore it, so childMode always finds id, path and
    // slice at the same positions.
    return runSelf({mode, QString::number(id), path, QString::number(slice)});
}

void row(const char* what, const ChildRun& r, qint64 idleKb, qint64 size)
{
    // Memory is shown above the idle process of the same kind and also as a multiple of the body.
    // For example, 150 MB above idle for a 100 MB body prints 1.50 x body.
    const double above = megabytes(r.peakKb - idleKb);
    std::printf("  %-34s %9.0f ms %9s  peak %7.1f MB  above idle %7.1f MB  (%.2f x body)\n", what,
                r.opMs >= 0 ? r.opMs : r.wallMs,
                r.opMs >= 0 ? qPrintable(QStringLiteral("(%1)").arg(r.wallMs, 0, 'f', 0)) : "(wall)",
                megabytes(r.peakKb), above, above * 1024.0 * 1024.0 / double(size));
}

int parent(int sizeMb, qint64 slice)
{
    // Size in bytes: the default 100 MB is 104857600 bytes.
    const qint64 size = qint64(sizeMb) * 1024 * 1024;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        die(QStringLiteral("no temporary folder"));
    const QString source = tmp.filePath(QStringLiteral("source.bin"));
    writeRandomFile(source, size, 5100);

    // A database of its own with the catalogue schema and one file row.
    createCatalogueDatabase(BenchDb);
    qint64 id = 0;
    try {
        PgConnection pg(benchDatabase(BenchDb));
        // The row is inserted with siz but no body. The write modes fill the body, which is why
        // they run before the reads.
        const QueryResult r = pg.query(
            QStringLiteral("insert into env.\"PLKS0000\" (stms_id,oper,kattar,naz,data,siz) "
                           "values (1,'UPD','<prg>','Duzy.bin',now()::timestamp(0),$1) returning id"),
            {size});
        id = r.rows.at(0).at(0).toLongLong();
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }

    const QByteArray sourceMd5 = md5OfFile(source);
    const QString ours = tmp.filePath(QStringLiteral("ours.bin"));
    const QString raw = tmp.filePath(QStringLiteral("libpq.bin"));
    const QString hex = tmp.filePath(QStringLiteral("psql.hex"));

    std::printf("bench_body: one body of %d MB (slice %lld MB), PostgreSQL %s\n", sizeMb,
                static_cast<long long>(slice / (1024 * 1024)), PQlibVersion() >= 0 ? "via libpq" : "");
    std::printf("  times: the operation alone (whole process in brackets); memory: peak resident set\n\n");

    // Writes first (the reads need the body), each baseline beside ours.
    const ChildRun idle = self(QStringLiteral("idle"), id, {}, slice);
    const ChildRun rawIdle = self(QStringLiteral("libpq-idle"), id, {}, slice);
    // Both writes store the same source file, so the body equals the source whichever runs last,
    // and the reads can be checked against sourceMd5.
    const ChildRun rawWrite = self(QStringLiteral("libpq-write"), id, source, slice);
    const ChildRun write = self(QStringLiteral("write"), id, source, slice);
    const ChildRun read = self(QStringLiteral("read"), id, ours, slice);
    const ChildRun rawRead = self(QStringLiteral("libpq-read"), id, raw, slice);
    // Both plain reads write raw, so rawOk compares the file left by this later durable read.
    const ChildRun durableRead = self(QStringLiteral("libpq-durable-read"), id, raw, slice);
    const QString timeFile = tmp.filePath(QStringLiteral("time.txt"));
    // The idle psql writes its select 1 to the same hex file, which the read then overwrites, so
    // hexSize is that of the body export.
    const ChildRun psqlIdle = psql(QStringLiteral("select 1"), hex, timeFile);
    const ChildRun psqlRead =
        psql(QStringLiteral("select body from env.\"PLKS0000\" where id=%1").arg(id), hex, timeFile);

    const bool oursOk = md5OfFile(ours) == sourceMd5;
    const bool rawOk = md5OfFile(raw) == sourceMd5;
    const qint64 hexSize = QFileInfo(hex).size();

    std::printf("idle process: ours %.1f MB, plain libpq %.1f MB, psql %.1f MB%s\n\n", megabytes(idle.peakKb),
                megabytes(rawIdle.peakKb), megabytes(psqlIdle.peakKb),
                haveTime() ? "" : " (no /usr/bin/time: psql figures have the parent's size as floor)");
    std::printf("read %d MB body into a file:\n", sizeMb);
    row("fetchBodyToFile (catalogue layer)", read, idle.peakKb, size);
    row("plain libpq binary select", rawRead, rawIdle.peakKb, size);
    row("libpq select, written durably", durableRead, rawIdle.peakKb, size);
    row("psql -Atc (hex text export)", psqlRead, psqlIdle.peakKb, size);
    std::printf("write %d MB file into the body:\n", sizeMb);
    row("storeBodyFromFile (catalogue layer)", write, idle.peakKb, size);
    row("plain libpq binary update", rawWrite, rawIdle.peakKb, size);

    // readAbove is in bytes (KB times 1024), so the target compares it with size directly. For 100
    // MB the goal is at most 130 MB above idle.
    const double readAbove = double(read.peakKb - idle.peakKb) * 1024.0;
    std::printf("\nratios (catalogue layer / baseline):\n");
    std::printf("  read  time   vs libpq %.2f   vs libpq written durably %.2f   vs psql %.2f\n",
                ratio(read.opMs, rawRead.opMs), ratio(read.opMs, durableRead.opMs), ratio(read.wallMs, psqlRead.wallMs));
    std::printf("  read  memory above idle  vs libpq %.2f   vs psql %.2f\n",
                ratio(read.peakKb - idle.peakKb, rawRead.peakKb - rawIdle.peakKb),
                ratio(read.peakKb - idle.peakKb, psqlRead.peakKb - psqlIdle.peakKb));
    std::printf("  write time   vs libpq %.2f\n", ratio(write.opMs, rawWrite.opMs));
    std::printf("  write memory above idle  vs libpq %.2f\n",
                ratio(write.peakKb - idle.peakKb, rawWrite.peakKb - rawIdle.peakKb));
    std::printf("\nchecks: read file %s, libpq file %s, psql hex export %lld bytes (%.2f x body)\n",
                oursOk ? "identical" : "DIFFERENT", rawOk ? "identical" : "DIFFERENT",
                static_cast<long long>(hexSize), double(hexSize) / double(size));
    const bool memoryOk = readAbove <= 1.3 * double(size);
    std::printf("target: read peak above idle <= 1.3 x body: %s (%.2f x)\n", verdict(memoryOk),
                readAbove / double(size));

    dropDatabase(BenchDb);
    // The exit status reflects only the two checksum checks, not the memory target or the ratios.
    return oursOk && rawOk ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // A child is recognised by --mode first. Everything after the mode name goes to childMode as
    // id, path and slice.
    if (args.value(0) == QLatin1String("--mode"))
        return childMode(args.value(1), args.mid(2));
    int sizeMb = 100;
    qint64 slice = DefaultBodySlice;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-mb") && i + 1 < args.size())
            sizeMb = args[++i].toInt();
        else if (args[i] == QLatin1String("--slice-mb") && i + 1 < args.size())
            slice = args[++i].toLongLong() * 1024 * 1024;
        else
            die(QStringLiteral("usage: bench_body [--size-mb N] [--slice-mb N]"));
    }
    // A non-numeric size or slice becomes 0 through toInt or toLongLong and is rejected here.
    if (sizeMb <= 0 || slice <= 0)
        die(QStringLiteral("sizes must be positive"));
    return parent(sizeMb, slice);
}
