// Benchmark: reading and writing one large body of env."PLKS0000" (100 MB by default) through the
// catalogue layer, beside baselines measured in the same run on the same bytes:
//   read:  a plain libpq binary "select body" written to a file, and psql's hex export
//          (psql -Atc "select body ..." > file);
//   write: a plain libpq binary "update ... set body=$1" from the file read into memory.
// Every measurement runs in a fresh process (this binary re-executed in a mode, or psql). Peak
// memory: our children report their own VmHWM (/proc/self/status); psql's is measured by
// /usr/bin/time (-f %M) when it is installed. (wait4's ru_maxrss is not used for that: a process
// started with posix_spawn inherits the parent's resident size as the floor of its maximum.)
// Memory is shown above an idle process of the same kind (connected, nothing read).
//
// Usage (under pg_virtualenv or with PG* set; scripts/bench does both):
//   bench_body [--size-mb N] [--slice-mb N]
// It creates (and drops again) the database kor_bench_body.

#include "BodyStream.h"
#include "DbError.h"
#include "PgConnection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* BenchDb = "kor_bench_body";

[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "bench_body: %s\n", qPrintable(what));
    std::exit(1);
}

PgConnection::Parameters benchParams()
{
    return {{QStringLiteral("dbname"), QString::fromLatin1(BenchDb)}};
}

// The peak resident set of this process (VmHWM) in KB; 0 when unknown.
qint64 ownPeakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// ---- child modes: each prints "<operation ms> <bytes> <VmHWM KB>" on stdout

int childMode(const QString& mode, const QStringList& args)
{
    const qint64 id = args.value(0).toLongLong();
    const QString path = args.value(1);
    const qint64 slice = args.value(2).toLongLong() > 0 ? args.value(2).toLongLong() : DefaultBodySlice;
    QElapsedTimer timer;
    qint64 bytes = 0;
    try {
        if (mode == QLatin1String("idle") || mode == QLatin1String("read") || mode == QLatin1String("write")) {
            PgConnection pg(benchParams());
            pg.open();
            timer.start();
            if (mode == QLatin1String("read"))
                bytes = readBodyToFile(pg, id, path, BodyColumn{}, {}, slice);
            else if (mode == QLatin1String("write"))
                bytes = writeBodyFromFile(pg, id, path);
        } else if (mode == QLatin1String("libpq-idle") || mode == QLatin1String("libpq-read")
                   || mode == QLatin1String("libpq-write")) {
            PGconn* c = PQconnectdb((QByteArray("dbname=") + BenchDb).constData());
            if (PQstatus(c) != CONNECTION_OK)
                die(QStringLiteral("libpq: ") + QString::fromUtf8(PQerrorMessage(c)));
            timer.start();
            const QByteArray idText = QByteArray::number(id);
            if (mode == QLatin1String("libpq-read")) {
                const char* values[] = {idText.constData()};
                PGresult* r = PQexecParams(c, "select body from env.\"PLKS0000\" where id=$1", 1, nullptr, values,
                                           nullptr, nullptr, 1);
                if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
                    die(QStringLiteral("libpq read: ") + QString::fromUtf8(PQerrorMessage(c)));
                FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
                if (!f)
                    die(QStringLiteral("cannot create ") + path);
                bytes = PQgetlength(r, 0, 0);
                if (std::fwrite(PQgetvalue(r, 0, 0), 1, size_t(bytes), f) != size_t(bytes) || std::fclose(f) != 0)
                    die(QStringLiteral("cannot write ") + path);
                PQclear(r);
            } else if (mode == QLatin1String("libpq-write")) {
                QFile in(path);
                if (!in.open(QIODevice::ReadOnly))
                    die(QStringLiteral("cannot read ") + path);
                const QByteArray data = in.readAll();
                bytes = data.size();
                const char* values[] = {data.constData(), idText.constData()};
                const int lengths[] = {int(data.size()), 0};
                const int formats[] = {1, 0};
                PGresult* r = PQexecParams(c, "update env.\"PLKS0000\" set body=$1 where id=$2", 2, nullptr, values,
                                           lengths, formats, 1);
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    die(QStringLiteral("libpq write: ") + QString::fromUtf8(PQerrorMessage(c)));
                PQclear(r);
            }
            PQfinish(c);
        } else {
            die(QStringLiteral("unknown mode ") + mode);
        }
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }
    std::printf("%lld %lld %lld\n", static_cast<long long>(timer.isValid() ? timer.elapsed() : 0),
                static_cast<long long>(bytes), static_cast<long long>(ownPeakKb()));
    return 0;
}

// ---- parent

struct Run {
    double wallMs = 0;   // whole child process
    double opMs = -1;    // the operation alone, as the child measured it (-1: not known)
    qint64 maxRssKb = 0; // peak resident set of the child
    qint64 bytes = 0;
};

// Runs argv with stdout going to outFile (or a pipe read back into *stdoutText).
Run spawn(const QStringList& argv, const QString& outFile, QByteArray* stdoutText = nullptr)
{
    QList<QByteArray> store;
    std::vector<char*> cargv;
    for (const QString& a : argv)
        store << a.toLocal8Bit();
    for (QByteArray& b : store)
        cargv.push_back(b.data());
    cargv.push_back(nullptr);

    int pipeFd[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = outFile.toLocal8Bit();
    if (!outFile.isEmpty()) {
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        if (pipe(pipeFd) != 0)
            die(QStringLiteral("pipe"));
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    }
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0)
        die(QStringLiteral("cannot start ") + argv.first());
    posix_spawn_file_actions_destroy(&actions);
    QByteArray text;
    if (outFile.isEmpty()) {
        close(pipeFd[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFd[0], buf, sizeof buf)) > 0)
            text.append(buf, n);
        close(pipeFd[0]);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Run run;
    run.wallMs = timer.nsecsElapsed() / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(argv.join(QLatin1Char(' ')) + QStringLiteral(" failed"));
    if (stdoutText)
        *stdoutText = text;
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() == 3) {
        run.opMs = parts[0].toDouble();
        run.bytes = parts[1].toLongLong();
        if (parts[2].toLongLong() > 0)
            run.maxRssKb = parts[2].toLongLong();
    }
    return run;
}

// psql with its peak memory measured by /usr/bin/time when installed.
bool haveTime() { return QFileInfo(QStringLiteral("/usr/bin/time")).isExecutable(); }

Run psql(const QString& sql, const QString& outFile, const QString& timeFile)
{
    QStringList argv{QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-d"), QLatin1String(BenchDb),
                     QStringLiteral("-Atc"), sql};
    if (haveTime())
        argv = QStringList{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"), QStringLiteral("%M"),
                           QStringLiteral("-o"), timeFile}
               + argv;
    Run r = spawn(argv, outFile);
    if (haveTime()) {
        QFile f(timeFile);
        if (f.open(QIODevice::ReadOnly))
            r.maxRssKb = f.readAll().trimmed().split('\n').last().toLongLong();
    }
    return r;
}

Run self(const QString& mode, qint64 id, const QString& path, qint64 slice)
{
    return spawn({QCoreApplication::applicationFilePath(), QStringLiteral("--mode"), mode, QString::number(id), path,
                  QString::number(slice)},
                 {});
}

QByteArray md5Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read ") + path);
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

void writeRandomFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot create ") + path);
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(5100);
    for (qint64 done = 0; done < size;) {
        rng.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        const qint64 n = qMin<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n)
            die(QStringLiteral("cannot write ") + path);
        done += n;
    }
}

QString sourceDir()
{
#ifdef KOR_SOURCE_DIR
    return QStringLiteral(KOR_SOURCE_DIR);
#else
    return QDir::currentPath();
#endif
}

double mb(qint64 kb) { return kb / 1024.0; }

void row(const char* what, const Run& r, qint64 idleKb, qint64 size)
{
    const double above = mb(r.maxRssKb - idleKb);
    std::printf("  %-34s %9.0f ms %9s  peak %7.1f MB  above idle %7.1f MB  (%.2f x body)\n", what,
                r.opMs >= 0 ? r.opMs : r.wallMs,
                r.opMs >= 0 ? qPrintable(QStringLiteral("(%1)").arg(r.wallMs, 0, 'f', 0)) : "(wall)", mb(r.maxRssKb),
                above, above * 1024.0 * 1024.0 / double(size));
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

int parent(int sizeMb, qint64 slice)
{
    const qint64 size = qint64(sizeMb) * 1024 * 1024;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        die(QStringLiteral("no temporary folder"));
    const QString source = tmp.filePath(QStringLiteral("source.bin"));
    writeRandomFile(source, size);

    // A database of its own with the catalogue schema and one file row.
    {
        PgConnection admin({{QStringLiteral("dbname"), qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"))}});
        try {
            admin.execute(QStringLiteral("drop database if exists ") + QLatin1String(BenchDb));
            admin.execute(QStringLiteral("create database ") + QLatin1String(BenchDb));
        } catch (const EDatabaseError& e) {
            die(e.className() + QStringLiteral(": ") + e.message());
        }
    }
    const QString schema = sourceDir() + QStringLiteral("/sql/catalogue.sql");
    if (QProcess::execute(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                                    QLatin1String(BenchDb), QStringLiteral("-f"), schema})
        != 0)
        die(QStringLiteral("cannot load ") + schema);
    qint64 id = 0;
    try {
        PgConnection pg(benchParams());
        const QueryResult r = pg.query(
            QStringLiteral("insert into env.\"PLKS0000\" (stms_id,oper,kattar,naz,data,siz) "
                           "values (1,'UPD','<prg>','Duzy.bin',now()::timestamp(0),$1) returning id"),
            {size});
        id = r.rows.at(0).at(0).toLongLong();
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }

    const QByteArray sourceMd5 = md5Of(source);
    const QString ours = tmp.filePath(QStringLiteral("ours.bin"));
    const QString raw = tmp.filePath(QStringLiteral("libpq.bin"));
    const QString hex = tmp.filePath(QStringLiteral("psql.hex"));

    std::printf("bench_body: one body of %d MB (slice %lld MB), PostgreSQL %s\n", sizeMb,
                static_cast<long long>(slice / (1024 * 1024)), PQlibVersion() >= 0 ? "via libpq" : "");
    std::printf("  times: the operation alone (whole process in brackets); memory: peak resident set\n\n");

    // Writes first (the reads need the body), each baseline beside ours.
    const Run idle = self(QStringLiteral("idle"), id, {}, slice);
    const Run rawIdle = self(QStringLiteral("libpq-idle"), id, {}, slice);
    const Run rawWrite = self(QStringLiteral("libpq-write"), id, source, slice);
    const Run write = self(QStringLiteral("write"), id, source, slice);
    const Run read = self(QStringLiteral("read"), id, ours, slice);
    const Run rawRead = self(QStringLiteral("libpq-read"), id, raw, slice);
    const QString timeFile = tmp.filePath(QStringLiteral("time.txt"));
    const Run psqlIdle = psql(QStringLiteral("select 1"), hex, timeFile);
    const Run psqlRead = psql(QStringLiteral("select body from env.\"PLKS0000\" where id=%1").arg(id), hex, timeFile);

    const bool oursOk = md5Of(ours) == sourceMd5;
    const bool rawOk = md5Of(raw) == sourceMd5;
    const qint64 hexSize = QFileInfo(hex).size();

    std::printf("idle process: ours %.1f MB, plain libpq %.1f MB, psql %.1f MB%s\n\n", mb(idle.maxRssKb),
                mb(rawIdle.maxRssKb), mb(psqlIdle.maxRssKb),
                haveTime() ? "" : " (no /usr/bin/time: psql figures have the parent's size as floor)");
    std::printf("read %d MB body into a file:\n", sizeMb);
    row("readBodyToFile (catalogue layer)", read, idle.maxRssKb, size);
    row("plain libpq binary select", rawRead, rawIdle.maxRssKb, size);
    row("psql -Atc (hex text export)", psqlRead, psqlIdle.maxRssKb, size);
    std::printf("write %d MB file into the body:\n", sizeMb);
    row("writeBodyFromFile (catalogue layer)", write, idle.maxRssKb, size);
    row("plain libpq binary update", rawWrite, rawIdle.maxRssKb, size);

    const double readAbove = double(read.maxRssKb - idle.maxRssKb) * 1024.0;
    std::printf("\nratios (catalogue layer / baseline):\n");
    std::printf("  read  time   vs libpq %.2f   vs psql %.2f\n", ratio(read.opMs, rawRead.opMs),
                ratio(read.wallMs, psqlRead.wallMs));
    std::printf("  read  memory above idle  vs libpq %.2f   vs psql %.2f\n",
                ratio(read.maxRssKb - idle.maxRssKb, rawRead.maxRssKb - rawIdle.maxRssKb),
                ratio(read.maxRssKb - idle.maxRssKb, psqlRead.maxRssKb - psqlIdle.maxRssKb));
    std::printf("  write time   vs libpq %.2f\n", ratio(write.opMs, rawWrite.opMs));
    std::printf("  write memory above idle  vs libpq %.2f\n",
                ratio(write.maxRssKb - idle.maxRssKb, rawWrite.maxRssKb - rawIdle.maxRssKb));
    std::printf("\nchecks: read file %s, libpq file %s, psql hex export %lld bytes (%.2f x body)\n",
                oursOk ? "identical" : "DIFFERENT", rawOk ? "identical" : "DIFFERENT",
                static_cast<long long>(hexSize), double(hexSize) / double(size));
    const bool memoryOk = readAbove <= 1.3 * double(size);
    std::printf("target: read peak above idle <= 1.3 x body: %s (%.2f x)\n", memoryOk ? "met" : "NOT MET",
                readAbove / double(size));

    try {
        PgConnection admin({{QStringLiteral("dbname"), qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"))}});
        admin.execute(QStringLiteral("drop database if exists ") + QLatin1String(BenchDb));
    } catch (const EDatabaseError&) {
    }
    return oursOk && rawOk ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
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
    if (sizeMb <= 0 || slice <= 0)
        die(QStringLiteral("sizes must be positive"));
    return parent(sizeMb, slice);
}
