// Benchmark: installing an option's files from the catalogue into an empty folder, the way the
// console's program-files step does it (the option's file list in lpk order, every row added to
// one FileRowBatch), for an option of many small files (1,000 of 1-64 KB) and one of a single large file
// (200 MB), beside baselines measured in the same run on the same rows:
//   plain:   libpq, one binary "select body from env."PLKS0000" where id=$1" per row, written into
//            the file with write(), nothing synced;
//   durable: the same plus what ours pays for a file that is never half-written, even after a
//            crash, done the leanest way by hand: an unnamed temporary file in the folder
//            (O_TMPFILE), fdatasync, linked in under its name, fsync of the folder.
// Also a re-install with nothing changed: its time and the number of body statements the server
// ran for it (pg_stat_statements, when the cluster preloads it; scripts/bench does).
// Every measurement runs in a fresh child process (this program re-executed in a mode); the
// median of --runs rounds is shown, the variants taking turns within a round.
//
// Usage (under pg_virtualenv or with PG* set; scripts/bench does both):
//   bench_install [--files N] [--large-mb N] [--runs N]
// It creates (and drops again) the database kor_bench_install.

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "BodyStream.h"
#include "CatalogueOps.h"
#include "Dataset.h"
#include "DbError.h"
#include "DbHandles.h"
#include "DhExch.h"
#include "FileInstall.h"
#include "PgConnection.h"
#include "QueryHelpers.h"
#include "StatementCount.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString BenchDb = QStringLiteral("kor_bench_install");
const QDateTime CatalogueDate(QDate(2024, 3, 5), QTime(14, 7, 9));

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// ---- child modes: each prints "<operation ms> <files written> <VmHWM KB>" on stdout

// The console's program-files step without its window: the file list as the console loads it,
// every row added to one batch, committed at the end. Returns the number of files written.
qint64 ourInstall(PgConnection& pg, int optionId, const QString& progDir)
{
    Dataset files(&pg, QStringLiteral("QPlks_"));
    OpenSql(files, OptionFilesSql(optionId));
    if (LastOpFailed)
        die(QStringLiteral("the file list of option %1 cannot be read").arg(optionId));
    FileRowBatch batch(pg, progDir);
    qint64 written = 0;
    for (files.first(); !files.eof(); files.next()) {
        const FileRowResult result =
            batch.add(files.fieldByName(QStringLiteral("id")).asLargeInt(), FieldStr(files, QStringLiteral("kattar")),
                      FieldStr(files, QStringLiteral("naz")), FieldDate(files, QStringLiteral("data")));
        written += result == FileRowResult::Written ? 1 : 0;
    }
    batch.commit();
    return written;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failing close is seen; false then.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// One statement with one text parameter; rows in the format asked for.
PgResultPtr select(PGconn* c, const char* sql, const char* value, int resultFormat)
{
    const char* values[] = {value};
    PgResultPtr r(PQexecParams(c, sql, 1, nullptr, values, nullptr, nullptr, resultFormat));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        die(QStringLiteral("libpq: ") + QString::fromUtf8(PQerrorMessage(c)));
    return r;
}

void writeAll(int fd, const char* data, qint64 size, const QByteArray& path)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n <= 0)
            die(QStringLiteral("cannot write ") + QFile::decodeName(path) + QStringLiteral(": ") + systemError());
        done += n;
    }
}

// plain: created under its name and written.
void writePlain(const QByteArray& path, const char* data, qint64 size)
{
    FileDescriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        die(QStringLiteral("cannot create ") + QFile::decodeName(path) + QStringLiteral(": ") + systemError());
    writeAll(fd.get(), data, size, path);
    if (!fd.close())
        die(QStringLiteral("cannot write ") + QFile::decodeName(path) + QStringLiteral(": ") + systemError());
}

// durable: an unnamed file in the folder, written, its data synced, then linked in under its name
// and the folder synced; a crash shows the whole file or none.
void writeDurable(const FileDescriptor& dir, const QByteArray& path, const char* data, qint64 size)
{
    FileDescriptor fd(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        die(QStringLiteral("cannot create a temporary file for ") + QFile::decodeName(path) + QStringLiteral(": ")
            + systemError());
    writeAll(fd.get(), data, size, path);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
    if (::fdatasync(fd.get()) != 0
        || ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) != 0 || !fd.close()
        || ::fsync(dir.get()) != 0)
        die(QStringLiteral("cannot write ") + QFile::decodeName(path) + QStringLiteral(": ") + systemError());
}

// batched: the leanest way to the same guarantee for many files: every file of a batch written
// unnamed, one sync of the file system for the batch, then each linked in, one folder sync.
class DurableBatch {
public:
    explicit DurableBatch(const FileDescriptor& dir) : m_dir(dir) {}
    void add(const QByteArray& path, const char* data, qint64 size)
    {
        auto fd = std::make_unique<FileDescriptor>(::openat(m_dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
        if (fd->get() < 0)
            die(QStringLiteral("cannot create a temporary file for ") + QFile::decodeName(path) + QStringLiteral(": ")
                + systemError());
        writeAll(fd->get(), data, size, path);
        m_files.emplace_back(std::move(fd), path);
        if (m_files.size() >= size_t(FileRowBatch::MaxFiles))
            commit();
    }
    void commit()
    {
        if (m_files.empty())
            return;
        if (::syncfs(m_dir.get()) != 0)
            die(QStringLiteral("syncfs: ") + systemError());
        for (auto& [fd, path] : m_files) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd->get());
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) != 0)
                die(QStringLiteral("cannot link ") + QFile::decodeName(path) + QStringLiteral(": ") + systemError());
        }
        if (::fsync(m_dir.get()) != 0)
            die(QStringLiteral("fsync: ") + systemError());
        m_files.clear();
    }

private:
    const FileDescriptor& m_dir;
    std::vector<std::pair<std::unique_ptr<FileDescriptor>, QByteArray>> m_files;
};

enum class Writing { Plain, Durable, Batched };

// The baselines on one connection: the rows' ids and names in lpk order, then one binary body
// statement per row. Returns the number of files written.
qint64 libpqInstall(PGconn* c, int optionId, const QString& folder, Writing writing)
{
    const PgResultPtr list = select(c, "select id, naz from env.\"PLKS0000\" where stms_id=$1 order by lpk",
                                    QByteArray::number(optionId).constData(), 0);
    const QByteArray dir = QFile::encodeName(folder);
    const FileDescriptor dirFd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        die(QStringLiteral("cannot open ") + folder + QStringLiteral(": ") + systemError());
    const int rows = PQntuples(list.get());
    DurableBatch batch(dirFd);
    for (int i = 0; i < rows; ++i) {
        const char* id = PQgetvalue(list.get(), i, 0);
        const PgResultPtr body = select(c, "select body from env.\"PLKS0000\" where id=$1", id, 1);
        if (PQntuples(body.get()) != 1)
            die(QStringLiteral("row %1 is gone").arg(QString::fromLatin1(id)));
        const QByteArray target = dir + '/' + PQgetvalue(list.get(), i, 1);
        if (writing == Writing::Durable)
            writeDurable(dirFd, target, PQgetvalue(body.get(), 0, 0), PQgetlength(body.get(), 0, 0));
        else if (writing == Writing::Batched)
            batch.add(target, PQgetvalue(body.get(), 0, 0), PQgetlength(body.get(), 0, 0));
        else
            writePlain(target, PQgetvalue(body.get(), 0, 0), PQgetlength(body.get(), 0, 0));
    }
    batch.commit();
    return rows;
}

int childMode(const QString& mode, const QStringList& args)
{
    const int optionId = args.value(0).toInt();
    const QString folder = args.value(1);
    QElapsedTimer timer;
    qint64 written = 0;
    if (mode == QLatin1String("idle") || mode == QLatin1String("install")) {
        try {
            PgConnection pg(benchDatabase(BenchDb));
            pg.open();
            timer.start();
            if (mode == QLatin1String("install"))
                written = ourInstall(pg, optionId, folder + QDir::separator());
        } catch (const std::exception& e) {
            die(QString::fromUtf8(e.what()));
        }
    } else if (mode == QLatin1String("libpq-idle") || mode == QLatin1String("plain")
               || mode == QLatin1String("durable") || mode == QLatin1String("batched")) {
        const PgConnPtr c = plainConnection(BenchDb);
        timer.start();
        if (mode != QLatin1String("libpq-idle"))
            written = libpqInstall(c.get(), optionId, folder,
                                   mode == QLatin1String("durable")   ? Writing::Durable
                                   : mode == QLatin1String("batched") ? Writing::Batched
                                                                      : Writing::Plain);
    } else {
        die(QStringLiteral("unknown mode ") + mode);
    }
    reportChild(timer.elapsed(), written);
    return 0;
}

// ---- parent

struct Option {
    QString title;
    int id = 0;
    qint64 bytes = 0;
    QHash<QString, QByteArray> md5ByName;
};

int addOption(PgConnection& pg, const QString& opcja)
{
    return pg
        .query(QStringLiteral("insert into env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb) "
                              "values ('Korvet','KOR','Bench','BEN',$1,$1) returning id"),
               {opcja})
        .rows.at(0)
        .at(0)
        .toInt();
}

qint64 addFileRow(PgConnection& pg, int optionId, const QString& naz, qint64 size, const QVariant& body)
{
    return pg
        .query(QStringLiteral("insert into env.\"PLKS0000\" (stms_id,oper,kattar,naz,data,siz,body) "
                              "values ($1,'UPD','<prg>',$2,$3,$4,$5) returning id"),
               {optionId, naz, CatalogueDate, size, body})
        .rows.at(0)
        .at(0)
        .toLongLong();
}

Option smallFilesOption(PgConnection& pg, int files)
{
    Option option{QStringLiteral("%1 small files").arg(files), 0, 0, {}};
    Transaction tx(pg);
    option.id = addOption(pg, QStringLiteral("Small"));
    QRandomGenerator rng(5100);
    for (int i = 1; i <= files; ++i) {
        QByteArray body(rng.bounded(1024, 64 * 1024 + 1), Qt::Uninitialized);
        for (char& byte : body)
            byte = char(rng.generate());
        const QString naz = QStringLiteral("P%1.DAT").arg(i, 4, 10, QLatin1Char('0'));
        addFileRow(pg, option.id, naz, body.size(), body);
        option.bytes += body.size();
        option.md5ByName.insert(naz, QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());
    }
    tx.commit();
    return option;
}

Option largeFileOption(PgConnection& pg, qint64 size, const QString& source)
{
    writeRandomFile(source, size, 200);
    Option option{QStringLiteral("one file of %1 MB").arg(size / (1024 * 1024)), 0, size, {}};
    option.id = addOption(pg, QStringLiteral("Large"));
    const QString naz = QStringLiteral("DUZY.BIN");
    storeBodyFromFile(pg, addFileRow(pg, option.id, naz, size, QVariant()), source);
    option.md5ByName.insert(naz, md5OfFile(source));
    return option;
}

// The folder holds exactly the option's files (no temporary file left), each with its contents.
bool sameFiles(const QString& folder, const Option& option)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    if (names.size() != option.md5ByName.size())
        return false;
    for (const QString& name : names) {
        if (option.md5ByName.value(name) != md5OfFile(folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

void emptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        die(QStringLiteral("cannot create ") + folder);
}

// One child run and the body statements the server ran for it (-1: not counted).
struct Sample {
    ChildRun run;
    qint64 bodies = -1;
};

// One child run with the body statements it caused; every file written so far reaches the disk
// first, so no run pays for the previous one's write-back.
Sample measure(StatementCount& count, const QStringList& args)
{
    ::sync();
    count.reset();
    Sample s;
    s.run = runSelf(args);
    s.bodies = count.bodyStatements();
    return s;
}

struct Measured {
    ChildRun run;
    qint64 bodies = -1;
    bool filesOk = true;
};

// The median run by install time; files written and body statements are the largest of all
// runs, so that a single stray body read shows.
Measured summary(QList<Sample> samples, bool filesOk)
{
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.run.opMs < b.run.opMs; });
    Measured m{samples.at(samples.size() / 2).run, samples.first().bodies, filesOk};
    for (const Sample& s : samples) {
        m.run.count = std::max(m.run.count, s.run.count);
        m.bodies = s.bodies < 0 || m.bodies < 0 ? -1 : std::max(m.bodies, s.bodies);
    }
    return m;
}

QString bodiesText(qint64 bodies) { return bodies < 0 ? QStringLiteral("n/a") : QString::number(bodies); }

void printRow(const char* label, const Measured& m, qint64 idleKb)
{
    std::printf("  %-8s %8.0f ms (%6.0f)  peak %6.1f MB  above idle %6.1f MB  files %5lld  body statements %5s%s\n",
                label, m.run.opMs, m.run.wallMs, megabytes(m.run.peakKb), megabytes(m.run.peakKb - idleKb),
                static_cast<long long>(m.run.count), qPrintable(bodiesText(m.bodies)),
                m.filesOk ? "" : "  FILES DIFFER");
}

struct OptionResult {
    Measured ours, plain, durable, batched, again;
};

OptionResult measureOption(StatementCount& count, const Option& option, const QString& base, int runs)
{
    const QStringList modes{QStringLiteral("install"), QStringLiteral("plain"), QStringLiteral("durable"),
                            QStringLiteral("batched")};
    const auto folderOf = [&](const QString& mode) -> QString {
        return base + QStringLiteral("/%1-%2").arg(option.id).arg(mode);
    };
    QList<QList<Sample>> samples(modes.size());
    QList<bool> filesOk(modes.size(), true);
    for (int round = 0; round < runs; ++round) {
        for (int k = 0; k < modes.size(); ++k) {
            const int v = (round + k) % modes.size(); // each variant leads a round in turn
            const QString folder = folderOf(modes[v]);
            emptyFolder(folder);
            samples[v] << measure(count, {modes[v], QString::number(option.id), folder});
            filesOk[v] = filesOk[v] && sameFiles(folder, option);
        }
    }
    // The same install again over ours, nothing changed in the catalogue.
    QList<Sample> again;
    for (int round = 0; round < runs; ++round)
        again << measure(count, {modes[0], QString::number(option.id), folderOf(modes[0])});
    return {summary(samples[0], filesOk[0]), summary(samples[1], filesOk[1]), summary(samples[2], filesOk[2]),
            summary(samples[3], filesOk[3]), summary(again, sameFiles(folderOf(modes[0]), option))};
}

int parent(int files, int largeMb, int runs)
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        die(QStringLiteral("no temporary folder"));
    createCatalogueDatabase(BenchDb);
    PgConnection pg(benchDatabase(BenchDb));
    StatementCount count(pg);
    QList<Option> options;
    try {
        options << smallFilesOption(pg, files)
                << largeFileOption(pg, qint64(largeMb) * 1024 * 1024, tmp.filePath(QStringLiteral("source.bin")));
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }

    std::printf("bench_install: installing an option from the catalogue into an empty folder, median of %d runs\n",
                runs);
    std::printf("  folder: %s\n", qPrintable(tmp.path()));
    std::printf("  ours     the console's program-files step: file list in lpk order, per batch of up to %d\n"
                "           rows one read-only snapshot, bodies up to %lld KB by one statement in single-row\n"
                "           mode, longer ones in 4 MB slices, each into an unnamed file beside its target;\n"
                "           then fdatasync of each, link/rename over the target, fsync of each folder)\n",
                FileRowBatch::MaxFiles, static_cast<long long>(FileRowBatch::InlineBytes / 1024));
    std::printf("  plain    baseline: libpq binary \"select body ... where id=$1\" per row, write(), nothing synced\n");
    std::printf("  durable  plain + unnamed temporary file, fdatasync, link under its name, folder fsync\n"
                "           (ours' crash safety by hand)\n");
    std::printf("  batched  plain into unnamed files, per %d files one syncfs, link each, one folder fsync\n"
                "           (the same guarantee, the leanest way for many files)\n",
                FileRowBatch::MaxFiles);
    std::printf("  again    ours once more over its own install, nothing changed\n");
    std::printf("  times: the install alone (whole process in brackets); body statements: %s\n\n",
                count.available() ? "counted by pg_stat_statements"
                                  : "not counted (the cluster does not preload pg_stat_statements)");

    const qint64 idleKb = runSelf({QStringLiteral("idle")}).peakKb;
    const qint64 libpqIdleKb = runSelf({QStringLiteral("libpq-idle")}).peakKb;
    std::printf("idle process (connected, nothing read): ours %.1f MB, plain libpq %.1f MB\n\n", megabytes(idleKb),
                megabytes(libpqIdleKb));

    QList<OptionResult> results;
    for (const Option& option : options) {
        std::printf("%s (%.1f MB in all):\n", qPrintable(option.title), option.bytes / (1024.0 * 1024.0));
        std::fflush(stdout);
        const OptionResult r = measureOption(count, option, tmp.path(), runs);
        printRow("ours", r.ours, idleKb);
        printRow("plain", r.plain, libpqIdleKb);
        printRow("durable", r.durable, libpqIdleKb);
        printRow("batched", r.batched, libpqIdleKb);
        printRow("again", r.again, idleKb);
        std::printf("\n");
        results << r;
    }

    bool allMet = true;
    bool filesOk = true;
    std::printf("ratios ours / baseline (time), memory above idle:\n");
    for (int i = 0; i < options.size(); ++i) {
        const OptionResult& r = results[i];
        const double vsPlain = ratio(r.ours.run.opMs, r.plain.run.opMs);
        const double vsBatched = ratio(r.ours.run.opMs, r.batched.run.opMs);
        std::printf("  %-22s time vs plain %5.2f (%s), vs batched %5.2f (%s), vs durable %5.2f;  memory ours %.1f MB, "
                    "plain %.1f MB\n",
                    qPrintable(options[i].title), vsPlain, verdict(vsPlain <= 1.0), vsBatched,
                    verdict(vsBatched <= 1.1), ratio(r.ours.run.opMs, r.durable.run.opMs),
                    megabytes(r.ours.run.peakKb - idleKb), megabytes(r.plain.run.peakKb - libpqIdleKb));
        allMet = allMet && vsPlain <= 1.0 && vsBatched <= 1.1;
        filesOk = filesOk && r.ours.filesOk && r.plain.filesOk && r.durable.filesOk && r.batched.filesOk
                  && r.again.filesOk;
    }
    const OptionResult& large = results.last();
    const double largeAbove = double(large.ours.run.peakKb - idleKb) * 1024.0;
    const bool memoryMet = largeAbove <= 1.3 * double(options.last().bytes);
    std::printf("\ntargets:\n");
    std::printf("  time within 1.0 x plain and 1.1 x batched for every option: %s\n", verdict(allMet));
    std::printf("  %s: peak above idle <= 1.3 x %lld MB: %s (%.3f x)\n", qPrintable(options.last().title),
                static_cast<long long>(options.last().bytes / (1024 * 1024)), verdict(memoryMet),
                largeAbove / double(options.last().bytes));
    for (int i = 0; i < options.size(); ++i) {
        const Measured& again = results[i].again;
        const bool noBody = again.run.count == 0 && again.bodies <= 0;
        std::printf("  re-install of %s reads no body: %s (%lld files written, %s body statements, %.0f ms)\n",
                    qPrintable(options[i].title), verdict(noBody), static_cast<long long>(again.run.count),
                    qPrintable(bodiesText(again.bodies)), again.run.opMs);
    }
    std::printf("\nchecks: every installed file %s\n",
                filesOk ? "identical to its row" : "NOT identical: see FILES DIFFER");
    std::printf("note: plain only hands the bytes to the page cache: a crash soon after it can leave empty or\n"
                "      torn files (dated like ours, the next install would keep them). durable waits for the\n"
                "      disk for every file (its data, then the folder); ours once per batch, with the same\n"
                "      guarantee: a target is only replaced by a complete file whose data is on the disk.\n");
    dropDatabase(BenchDb);
    return filesOk ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--mode"))
        return childMode(args.value(1), args.mid(2));
    int files = 1000, largeMb = 200, runs = 3;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--files") && i + 1 < args.size())
            files = args[++i].toInt();
        else if (args[i] == QLatin1String("--large-mb") && i + 1 < args.size())
            largeMb = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else
            die(QStringLiteral("usage: bench_install [--files N] [--large-mb N] [--runs N]"));
    }
    if (files <= 0 || largeMb <= 0 || runs <= 0)
        die(QStringLiteral("counts must be positive"));
    return parent(files, largeMb, runs);
}
