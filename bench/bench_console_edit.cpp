// The console's file maintenance, each figure the median of fresh processes beside a plain
// baseline measured in the same run on the same data:
//   add      1,000 files of 1-64 KB added one by one through the console's "Dodaj Plik" (the file
//            read whole, the row inserted and the option's versd stored in one transaction, the
//            list and versd shown kept current)
//                                          vs a read of each file and one libpq binary INSERT
//            and the memory of it above an idle console, vs the baseline's above an idle process
//   drop     a row dragged 1,800 places up in an option of 2,000 rows (the console's drop: the
//            renumbering and the list read again)
//                                          vs libpq BEGIN, three UPDATEs, COMMIT and the list's SELECT
//            and the statements each ran (pg_stat_statements), which must not grow with the rows
// The catalogue is connected and the option loaded before the clock starts, on both sides.
//
//   bench_console_edit [--runs N]   (default 5)

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "CatalogueOps.h"
#include "DatasetModel.h"
#include "DbHandles.h"
#include "DhExch.h"
#include "FileRoutines.h"
#include "StatementCount.h"
#include "Sys_PPlk.h"
#include "TestSeams.h"
#include "Unv_DM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString BenchDb = QStringLiteral("kor_bench_console_edit");
constexpr int AddOption = 1;
constexpr int DropOption = 2;
constexpr int Files = 1000;
constexpr int DropRows = 2000;
constexpr int DragFrom = 1900; // list indexes of the drag
constexpr int DragTo = 100;

QString fileName(int n) { return QStringLiteral("plik%1.dat").arg(n, 4, 10, QLatin1Char('0')); }

QString sourcePath(const QString& folder, int n) { return folder + QLatin1Char('/') + fileName(n); }

void fillCatalogue(PgConnection& pg, const QString& folder)
{
    pg.execute(QStringLiteral("INSERT INTO env.\"STMS0000\" (id,firm,firsmb,syst,syssmb,opcja,opcsmb) VALUES "
                              "(1,'Korvet','KOR','Konsola','KON','Dodawanie','DOD'),"
                              "(2,'Korvet','KOR','Konsola','KON','Przesuwanie','PRZ')"));
    pg.execute(QStringLiteral("INSERT INTO env.\"PLKS0000\" (stms_id,oper,kattar,naz,data,siz,katsrc,bl,dz) "
                              "SELECT 2, 'UPD', '<prg>', 'plik'||n||'.dat', timestamp '2024-03-05 14:07:09' + n * interval '1 minute', "
                              "1000 + n, 'C:\\KORVET', false, timestamp '2024-06-01 12:00:00' FROM generate_series(1,%1) n")
                   .arg(DropRows));
    QRandomGenerator sizes(5100);
    for (int n = 0; n < Files; ++n)
        writeRandomFile(sourcePath(folder, n), sizes.bounded(1024, 64 * 1024 + 1), quint32(n));
}

// Every child starts from the same table: the added rows gone, dead rows vacuumed, nothing dirty.
void settle()
{
    PgConnection pg(benchDatabase(BenchDb));
    pg.execute(QStringLiteral("DELETE FROM env.\"PLKS0000\" WHERE stms_id=%1").arg(AddOption));
    pg.execute(QStringLiteral("VACUUM ANALYZE env.\"PLKS0000\""));
    pg.execute(QStringLiteral("CHECKPOINT"));
}

// ---- children: each prints "<operation ms> <statements> <VmHWM KB>"

// The catalogue and the program folder, set before the data module and the console are made.
struct ProgramSetting {
    QTemporaryDir prog;

    ProgramSetting()
    {
        useBenchCatalogue(BenchDb);
        ProgDir = WithBackslash(prog.path());
        ProgExe = ProgDir + QStringLiteral("Kor5100");
    }
};

// The console offscreen on the benchmark database, the option of the given name loaded.
struct Console {
    TestSeams seams;
    ProgramSetting setting;
    TUnvFDM dm;
    TSysFPPlk window;

    explicit Console(const QString& option)
    {
        window.show();
        dm.ZConN.open();
        window.Load_Tree();
        QTreeWidgetItem* system = window.VxT->topLevelItem(0)->child(0)->child(0);
        for (int i = 0; i < system->childCount(); ++i) {
            if (system->child(i)->text(0) == option)
                window.VxTNodeClick(system->child(i));
        }
        QCoreApplication::processEvents();
        if (!window.QSys_.isOpen() || !window.QPlks_.isOpen())
            die(QStringLiteral("the option ") + option + QStringLiteral(" is not loaded"));
    }
};

int consoleChild(const QString& mode, const QString& folder, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PgConnection counterConnection(benchDatabase(BenchDb));
    StatementCount counter(counterConnection);
    QElapsedTimer timer;
    if (mode == QLatin1String("add") || mode == QLatin1String("idle")) {
        Console console(QStringLiteral("Dodawanie"));
        if (mode == QLatin1String("idle")) {
            reportChild(0, 0);
            return 0;
        }
        for (int n = 0; n < Files; ++n)
            console.seams.prompter.answers << sourcePath(folder, n);
        counter.reset();
        timer.start();
        for (int n = 0; n < Files; ++n)
            console.window.DodajPlik1Click();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const qint64 statements = counter.calls();
        if (console.window.QPlks_.recordCount() != Files || console.window.DBText1->text().isEmpty())
            die(QStringLiteral("the list shows %1 rows, versd \"%2\"")
                    .arg(console.window.QPlks_.recordCount())
                    .arg(console.window.DBText1->text()));
        reportChild(ms, statements);
        return 0;
    }
    Console console(QStringLiteral("Przesuwanie"));
    TSysFPPlk& w = console.window;
    if (!w.DSQPlks_->setCurrentRow(DragFrom))
        die(QStringLiteral("no row %1 to drag").arg(DragFrom));
    w.ida = w.QPlks_.fieldByName(QStringLiteral("id")).asInteger();
    const QModelIndex target = w.DSQPlks_->index(DragTo, 0);
    w.XDBG_PLK->scrollTo(target);
    const QPoint at = w.XDBG_PLK->visualRect(target).center();
    if (w.XDBG_PLK->indexAt(at).row() != DragTo)
        die(QStringLiteral("row %1 is not under the drop point").arg(DragTo));
    counter.reset();
    timer.start();
    w.Drop_Row(at.x(), at.y());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const qint64 statements = counter.calls();
    if (w.DSQPlks_->currentRow() != DragTo || w.QPlks_.fieldByName(QStringLiteral("id")).asInteger() != w.ida
        || w.QPlks_.recordCount() != DropRows)
        die(QStringLiteral("the dragged row is not at row %1").arg(DragTo));
    reportChild(ms, statements);
    return 0;
}

PGresult* checked(PGconn* c, PGresult* r)
{
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        die(QStringLiteral("libpq: ") + QString::fromUtf8(PQerrorMessage(c)));
    return r;
}

void run(PGconn* c, const char* sql, int n = 0, const char* const* values = nullptr)
{
    PgResultPtr r(checked(c, PQexecParams(c, sql, n, nullptr, values, nullptr, nullptr, 1)));
}

// One file: read whole, its date taken, one INSERT with the body as a binary parameter.
void plainAdd(PGconn* c, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        die(QStringLiteral("cannot read ") + path);
    QByteArray body(qsizetype(st.st_size), Qt::Uninitialized);
    if (::read(fd, body.data(), size_t(body.size())) != ssize_t(body.size()))
        die(QStringLiteral("cannot read ") + path);
    ::close(fd);
    const QByteArray option = QByteArray::number(AddOption);
    const QByteArray naz = QFile::encodeName(path.section(QLatin1Char('/'), -1));
    const QByteArray size = QByteArray::number(body.size());
    const QByteArray date =
        QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    const char* values[] = {option.constData(), naz.constData(), size.constData(), date.constData(), now.constData(),
                            body.constData()};
    const int lengths[] = {0, 0, 0, 0, 0, int(body.size())};
    const int formats[] = {0, 0, 0, 0, 0, 1};
    PgResultPtr r(checked(c, PQexecParams(c,
                                          "INSERT INTO env.\"PLKS0000\" (stms_id,oper,naz,katsrc,kattar,siz,data,dz,body) "
                                          "VALUES ($1,'UPD',$2,'C:\\KORVET','<prg>',$3,$4,$5,$6::bytea)",
                                          6, nullptr, values, lengths, formats, 1)));
}

// list index -> id and lpk of the drop option's row there.
QPair<QByteArray, QByteArray> rowAt(PGconn* c, int index)
{
    const QByteArray offset = QByteArray::number(index);
    const char* values[] = {offset.constData()};
    PgResultPtr r(checked(c, PQexecParams(c,
                                          "SELECT id, lpk FROM env.\"PLKS0000\" WHERE stms_id=2 "
                                          "ORDER BY lpk OFFSET $1 LIMIT 1",
                                          1, nullptr, values, nullptr, nullptr, 0)));
    return {QByteArray(PQgetvalue(r.get(), 0, 0)), QByteArray(PQgetvalue(r.get(), 0, 1))};
}

int plainChild(const QString& mode, const QString& folder)
{
    PgConnection counterConnection(benchDatabase(BenchDb));
    StatementCount counter(counterConnection);
    const PgConnPtr c = plainConnection(BenchDb);
    QElapsedTimer timer;
    if (mode == QLatin1String("plain-idle")) {
        reportChild(0, 0);
        return 0;
    }
    if (mode == QLatin1String("plain-add")) {
        counter.reset();
        timer.start();
        for (int n = 0; n < Files; ++n)
            plainAdd(c.get(), sourcePath(folder, n));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        reportChild(ms, counter.calls());
        return 0;
    }
    const auto [moved, movedLpk] = rowAt(c.get(), DragFrom);
    const auto [target, targetLpk] = rowAt(c.get(), DragTo);
    const QByteArray list = OptionFilesSql(DropOption).toUtf8();
    counter.reset();
    timer.start();
    run(c.get(), "BEGIN");
    const char* park[] = {moved.constData(), "-1"};
    run(c.get(), "UPDATE env.\"PLKS0000\" SET lpk=$2 WHERE id=$1", 2, park);
    const char* range[] = {targetLpk.constData(), movedLpk.constData()};
    run(c.get(), "UPDATE env.\"PLKS0000\" SET lpk=lpk+1 WHERE lpk>=$1 AND lpk<$2", 2, range);
    const char* place[] = {moved.constData(), targetLpk.constData()};
    run(c.get(), "UPDATE env.\"PLKS0000\" SET lpk=$2 WHERE id=$1", 2, place);
    run(c.get(), "COMMIT");
    PgResultPtr rows(checked(c.get(), PQexecParams(c.get(), list.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1)));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (PQntuples(rows.get()) != DropRows)
        die(QStringLiteral("the list has %1 rows").arg(PQntuples(rows.get())));
    reportChild(ms, counter.calls());
    return 0;
}

// ---- parent

// The medians of runs whose statement counts (their count) must all be equal.
Figure steadyMedian(const QList<ChildRun>& runs)
{
    const auto differ = [](const ChildRun& a, const ChildRun& b) { return a.count != b.count; };
    if (std::adjacent_find(runs.begin(), runs.end(), differ) != runs.end())
        die(QStringLiteral("the statement counts differ between runs"));
    return median(runs);
}

void row(const char* what, const Figure& ours, const Figure& base, double goal)
{
    const double r = ratio(ours.ms, base.ms);
    std::printf("  %-34s %9.1f ms vs %9.1f ms = %5.2f x (goal <= %.1f x: %s)\n", what, ours.ms, base.ms, r, goal,
                verdict(r <= goal));
}

int parent(int runs)
{
    createCatalogueDatabase(BenchDb);
    QTemporaryDir folder;
    {
        PgConnection pg(benchDatabase(BenchDb));
        fillCatalogue(pg, folder.path());
        if (!StatementCount(pg).available())
            std::printf("(statements not counted: the cluster does not preload pg_stat_statements)\n");
    }
    std::printf("bench_console_edit: the console's file maintenance, median of %d fresh processes each\n\n", runs);
    QList<ChildRun> add, plainAdd, idle, plainIdle, drop, plainDrop;
    const QString path = folder.path();
    // The variants take turns within a round, so that a busy moment of the machine hits both.
    for (int i = 0; i < runs; ++i) {
        settle();
        add << runSelf({QStringLiteral("add"), path});
        settle();
        plainAdd << runSelf({QStringLiteral("plain-add"), path});
        idle << runSelf({QStringLiteral("idle"), path});
        plainIdle << runSelf({QStringLiteral("plain-idle"), path});
        settle();
        drop << runSelf({QStringLiteral("drop"), path});
        settle();
        plainDrop << runSelf({QStringLiteral("plain-drop"), path});
    }
    const Figure ourAdd = steadyMedian(add);
    const Figure baseAdd = steadyMedian(plainAdd);
    const Figure ourDrop = steadyMedian(drop);
    const Figure baseDrop = steadyMedian(plainDrop);
    row("add 1,000 files of 1-64 KB", ourAdd, baseAdd, 1.3);
    const double ourMb = megabytes(ourAdd.peakKb - median(idle).peakKb);
    const double baseMb = megabytes(baseAdd.peakKb - median(plainIdle).peakKb);
    const bool memoryMet = ourMb <= baseMb + 16;
    std::printf("  %-34s %9.1f MB vs %9.1f MB (goal <= baseline + 16 MB: %s)\n", "  memory above idle", ourMb, baseMb,
                verdict(memoryMet));
    std::printf("  %-34s %9lld    vs %9lld    (%.1f per file)\n", "  statements", static_cast<long long>(ourAdd.count),
                static_cast<long long>(baseAdd.count), double(ourAdd.count) / Files);
    row("drop 1,800 places in 2,000 rows", ourDrop, baseDrop, 1.3);
    std::printf("  %-34s %9lld    vs %9lld    (the same in every run: fixed)\n", "  statements",
                static_cast<long long>(ourDrop.count), static_cast<long long>(baseDrop.count));
    dropDatabase(BenchDb);
    return 0;
}

}

int main(int argc, char** argv)
{
    const QStringList args = programArguments(argc, argv);
    if (args.value(0) == QLatin1String("--mode")) {
        const QString mode = args.value(1);
        if (mode.startsWith(QLatin1String("plain-")))
            return plainChild(mode, args.value(2));
        return consoleChild(mode, args.value(2), argc, argv);
    }
    QCoreApplication app(argc, argv);
    return parent(runsOption(args));
}
