// Benchmark: the self-upgrade's two transfers of a large program file (200 MB by default) on its
// own connection: fetching the option's copy over the program file (Pobierz_ExeZKor5100: staged
// file, fsync, numbered copy of the old one, rename) and sending the program file into its option
// (Wyslij_ExeToKor5100: one transaction, the body streamed), each beside a plain libpq baseline on
// the same bytes in the same run: a binary read of the body into a file + fsync + rename, and a
// binary UPDATE of the body from the file read into memory. Every measurement runs in a fresh
// process (BenchProcess.h); memory is shown above an idle process of the same kind.
//
// Usage (under pg_virtualenv or with PG* set; scripts/bench does both):
//   bench_selfupgrade [--size-mb N]
// It creates (and drops again) the database kor_bench_selfupgrade.

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "CatalogueOps.h"
#include "DbError.h"
#include "DbHandles.h"
#include "DhExch.h"
#include "Prompter.h"
#include "SelfUpgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString BenchDb = QStringLiteral("kor_bench_selfupgrade");

// Answers Yes, shows nothing.
class YesPrompter final : public Prompter {
public:
    void ShowMsg(const QString&) override {}
    void InfoMsg(const QString&) override {}
    void TypedMsg(const QString&, int) override {}
    bool AskYesNo(const QString&, int) override { return true; }
    bool InputText(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseDirectory(const QString&, const QString&) override { return {}; }
    void Progress(const QString&, qint64, qint64) override {}
    void ProgressDone() override {}
};

// ---- child modes: each prints "<operation ms> <bytes> <VmHWM KB>" on stdout

int childMode(const QString& mode, const QStringList& args)
{
    const QString program = args.value(0);
    QElapsedTimer timer;
    qint64 bytes = 0;
    try {
        if (mode == QLatin1String("idle") || mode == QLatin1String("fetch") || mode == QLatin1String("send")) {
            YesPrompter yes;
            installPrompter(&yes);
            InitDhExch(program);
            useBenchCatalogue(BenchDb);
            SelfUpgrade upgrade;
            upgrade.ZConU.open();
            timer.start();
            if (mode == QLatin1String("fetch"))
                upgrade.Pobierz_ExeZKor5100();
            else if (mode == QLatin1String("send"))
                upgrade.Wyslij_ExeToKor5100();
            bytes = mode == QLatin1String("idle") ? 0 : QFileInfo(program).size();
            installPrompter(nullptr);
        } else if (mode == QLatin1String("libpq-idle") || mode == QLatin1String("libpq-read")
                   || mode == QLatin1String("libpq-update")) {
            const PgConnPtr conn = plainConnection(BenchDb);
            PGconn* c = conn.get();
            timer.start();
            if (mode == QLatin1String("libpq-read")) {
                bytes = plainBodyRead(c, QStringLiteral("Kor5100"), program);
            } else if (mode == QLatin1String("libpq-update")) {
                bytes = plainBodyWrite(c, "update env.\"PLKS0000\" set body=$1 where naz='Kor5100'", program);
            }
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
    std::printf("  %-40s %9.0f ms (%.0f)  peak %7.1f MB  above idle %7.1f MB  (%.2f x file)\n", what, r.opMs, r.wallMs,
                megabytes(r.peakKb), above, above * 1024.0 * 1024.0 / double(size));
}

// A program folder: the program file and its parameter file.
QString programFolder(const QString& root, const QString& name)
{
    const QString folder = root + QLatin1Char('/') + name + QLatin1Char('/');
    if (!QDir().mkpath(folder)
        || !WriteParameterFile(folder + QStringLiteral("Kor5100.src"), {QStringLiteral("BEN"), QStringLiteral("CH"), QStringLiteral("AUP")}))
        die(QStringLiteral("cannot prepare ") + folder);
    return folder + QStringLiteral("Kor5100");
}

int parent(int sizeMb)
{
    const qint64 size = qint64(sizeMb) * 1024 * 1024;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        die(QStringLiteral("no temporary folder"));
    const QString sender = programFolder(tmp.path(), QStringLiteral("sender"));
    writeRandomFile(sender, size, 5100);
    const QString fetcher = programFolder(tmp.path(), QStringLiteral("fetcher"));
    const QString raw = programFolder(tmp.path(), QStringLiteral("raw"));
    for (const QString& old : {fetcher, raw})
        writeRandomFile(old, 1024, 1);

    createCatalogueDatabase(BenchDb);
    PgConnection pg(benchDatabase(BenchDb));
    try {
        pg.execute(QStringLiteral("insert into env.\"STMS0000\" (firsmb,syssmb,opcsmb,akt) values ('BEN','CH','AUP',true)"));
    } catch (const EDatabaseError& e) {
        die(e.className() + QStringLiteral(": ") + e.message());
    }

    std::printf("bench_selfupgrade: a program file of %d MB sent into its option and fetched over itself\n", sizeMb);
    std::printf("  times: the operation alone (whole process in brackets); memory: peak resident set\n\n");
    const ChildRun idle = runSelf({QStringLiteral("idle"), sender});
    const ChildRun rawIdle = runSelf({QStringLiteral("libpq-idle"), sender});
    const ChildRun send = runSelf({QStringLiteral("send"), sender});
    const ChildRun rawUpdate = runSelf({QStringLiteral("libpq-update"), sender});
    const ChildRun fetch = runSelf({QStringLiteral("fetch"), fetcher});
    const ChildRun rawRead = runSelf({QStringLiteral("libpq-read"), raw});

    const QByteArray sourceMd5 = md5OfFile(sender);
    const bool fetchedOk = md5OfFile(fetcher) == sourceMd5 && QFileInfo(fetcher + QStringLiteral(".001")).size() == 1024
                           && md5OfFile(raw) == sourceMd5;
    const bool sentOk = pg.query(QStringLiteral("select count(*), min(md5(body)) from env.\"PLKS0000\" where naz='Kor5100'"))
                            .rows.value(0)
                            .value(1)
                            .toString()
                            .toLatin1()
                        == sourceMd5;

    std::printf("idle process: ours %.1f MB, plain libpq %.1f MB\n", megabytes(idle.peakKb), megabytes(rawIdle.peakKb));
    row("Wyslij_ExeToKor5100", send, idle.peakKb, size);
    row("plain libpq binary UPDATE of body", rawUpdate, rawIdle.peakKb, size);
    row("Pobierz_ExeZKor5100", fetch, idle.peakKb, size);
    row("plain libpq binary read + fsync + rename", rawRead, rawIdle.peakKb, size);
    const double sendRatio = ratio(send.opMs, rawUpdate.opMs);
    const double fetchRatio = ratio(fetch.opMs, rawRead.opMs);
    const double sendMemory = double(send.peakKb - idle.peakKb) * 1024.0 / double(size);
    const double fetchMb = megabytes(fetch.peakKb - idle.peakKb);
    std::printf("\nratios: fetch time vs libpq read %.2f; send time vs libpq update %.2f\n", fetchRatio, sendRatio);
    std::printf("memory above idle: fetch %.1f MB; send %.3f x file\n", fetchMb, sendMemory);
    std::printf("checks: fetched file %s; sent body %s\n", fetchedOk ? "identical, the old one kept as .001" : "WRONG",
                sentOk ? "identical" : "WRONG");
    std::printf("targets: fetch <= 1.2 x: %s; send <= 1.3 x: %s; fetch memory <= 16 MB: %s; send memory <= 1.3 x file: %s\n",
                verdict(fetchRatio <= 1.2), verdict(sendRatio <= 1.3), verdict(fetchMb <= 16),
                verdict(sendMemory <= 1.3));
    pg.close();
    dropDatabase(BenchDb);
    return fetchedOk && sentOk ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--mode"))
        return childMode(args.value(1), args.mid(2));
    return parent(sizeMbOption(args, 200, "usage: bench_selfupgrade [--size-mb N]"));
}
