// The console's daily paths, each timed in fresh processes beside a plain baseline on the same data:
//   click    a click on an option with 2,000 file rows (its details read, the grid filled and
//            painted)                         vs one libpq SELECT of the rows
//                                             and vs that SELECT shown in a plain table view of the
//                                             console's size, columns fitted, painted
//   tree     the option tree of 10,000 options vs one libpq SELECT and a plain item tree
//                                             and vs the same reading every column, as the
//                                             console's statement does
//   memory   the console after that tree, above an idle console
//                                             vs the plain tree above an idle tree widget
//                                             and vs the plain tree with all the columns the
//                                             console's statement returns, its result kept
//   dlls     the DLL test of 300 up-to-date DLLs (its closing pause left out)
//                                             vs one MLSD listing with libcurl and a stat of each file
//
//   bench_console [--runs N]   (default 5; the median is shown)

#include "BenchCatalogue.h"
#include "BenchProcess.h"
#include "DhExch.h"
#include "DllSync.h"
#include "FakePlatform.h"
#include "FileRoutines.h"
#include "FtpFixture.h"
#include "Sys_PPlk.h"
#include "Unv_DM.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

// The parent creates, fills and drops this database, and each child connects to it by this name.
const QString BenchDb = QStringLiteral("kor_bench_console");
// The parent's exit status requires the click to report FileRows rows and the DLL test to leave
// Dlls files in its folder.
constexpr int FileRows = 2000;
constexpr int Options = 10000;
constexpr int Dlls = 300;

void fillCatalogue(PgConnection& pg)
{
    // 10,000 options: 20 companies of 25 systems of 20 options; the first option gets the files.
    pg.execute(QStringLiteral(
        "INSERT INTO env.\"STMS0000\" (firm,firsmb,syst,syssmb,opcja,opcsmb,skrnaz,plkexe,opis) "
        "SELECT 'Firma '||f, 'F'||f, 'System '||s, 'S'||s, 'Opcja '||o, 'O'||o, 'Skrót', 'Prog.exe', 'opis' "
        "FROM generate_series(1,20) f, generate_series(1,25) s, generate_series(1,20) o ORDER BY f, s, o"));
    // Every file row belongs to stms_id 1, the same filter fileRows selects. Row n differs in lpk,
    // name, date and size, and %1 becomes FileRows.
    pg.execute(QStringLiteral(
        "INSERT INTO env.\"PLKS0000\" (stms_id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz) "
        "SELECT 1, n, 'UPD', '<prg>\\DANE', 'plik'||n||'.dat', timestamp '2024-03-05 14:07:09' + n * interval '1 minute', "
        "1000 + n, 'C:\\KORVET\\Wzorce', false, timestamp '2024-06-01 12:00:00' FROM generate_series(1,%1) n")
                   .arg(FileRows));
}

// ---- children: each prints "<operation ms> <count> <VmHWM KB>"

int consoleChild(const QString& mode, int argc, char** argv)
{
    // The offscreen platform lets widgets be shown and grabbed without a display. It has to be set
    // before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FakePlatform fake;
    installPlatform(&fake);
    // KOR5100_CATALOGUE is set to the benchmark database before the data module is created and its
    // connection opened.
    useBenchCatalogue(BenchDb);
    QTemporaryDir prog;
    // Each run gets a fresh empty temporary folder as its program folder.
    ProgDir = WithBackslash(prog.path());
    ProgExe = ProgDir + QStringLiteral("Kor5100");
    TUnvFDM dm;
    TSysFPPlk console;
    console.show();
    // One round of events lets the shown console finish its first layout and paint before anything
    // is timed.
    QCoreApplication::processEvents();
    // Connected, as the console is by its opening's DLL step: the baselines connect untimed too.
    dm.ZConN.open();
    QElapsedTimer timer;
    qint64 count = 0;
    if (mode == QLatin1String("tree")) {
        timer.start();
        console.Load_Tree();
        console.VxT->grab();
        // The tree mode times loading the whole tree and painting it through grab. count is the
        // children of the first top-level item, which the parent prints as companies.
        count = console.VxT->topLevelItem(0)->childCount();
    } else if (mode == QLatin1String("click")) {
        console.Load_Tree();
        // The first option is reached by taking the first child at each level below the root. Only
        // the click and the console's grab are timed, not the tree load.
        QTreeWidgetItem* option = console.VxT->topLevelItem(0)->child(0)->child(0)->child(0);
        timer.start();
        console.VxTNodeClick(option);
        console.grab();
        // The record count of the file-rows query is what the parent checks against FileRows.
        count = console.QPlks_.recordCount();
    } else {
        timer.start(); // idle: the console as it opens, no tree
    }
    // nsecsElapsed keeps fractions of a millisecond, which elapsed would drop.
    reportChild(double(timer.nsecsElapsed()) / 1e6, count);
    return 0;
}

PgResultPtr fileRows(PGconn* c, int format)
{
    // format chooses the result format: 1 (binary) for the bare select, 0 (text) for the grid,
    // which shows the values as strings.
    PgResultPtr r(PQexecParams(c,
                               "Select id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz From env.\"PLKS0000\" "
                               "Where stms_id=1 Order by lpk",
                               0, nullptr, nullptr, nullptr, nullptr, format));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        die(QString::fromUtf8(PQerrorMessage(c)));
    return r;
}

int plainChild(const QString& mode, int argc, char** argv)
{
    QElapsedTimer timer;
    // plain-click only runs the select and needs no Qt application, so it reports before one is
    // created.
    if (mode == QLatin1String("plain-click")) {
        const PgConnPtr c = plainConnection(BenchDb);
        timer.start();
        PgResultPtr r = fileRows(c.get(), 1);
        reportChild(double(timer.nsecsElapsed()) / 1e6, PQntuples(r.get()));
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (mode == QLatin1String("plain-grid")) {
        QTableView grid;
        grid.resize(980, 620);
        // A precision of 100 makes resizeColumnsToContents consider up to 100 rows per column.
        grid.horizontalHeader()->setResizeContentsPrecision(100);
        grid.show();
        QCoreApplication::processEvents();
        const PgConnPtr c = plainConnection(BenchDb);
        timer.start();
        PgResultPtr r = fileRows(c.get(), 0);
        // The model leaves out result column 0 (id), so model column col shows result column col +
        // 1.
        QStandardItemModel model(PQntuples(r.get()), PQnfields(r.get()) - 1);
        for (int row = 0; row < model.rowCount(); ++row)
            for (int col = 0; col < model.columnCount(); ++col)
                model.setItem(row, col, new QStandardItem(QString::fromUtf8(PQgetvalue(r.get(), row, col + 1))));
        grid.setModel(&model);
        grid.resizeColumnsToContents();
        grid.grab();
        reportChild(double(timer.nsecsElapsed()) / 1e6, model.rowCount());
        return 0;
    }
    // plain-idle and any mode not handled above end up here. Those other than plain-tree and
    // plain-tree-all build the widget and connect but read nothing, reporting a count of 0.
    QTreeWidget tree;
    tree.show();
    QCoreApplication::processEvents();
    const PgConnPtr c = plainConnection(BenchDb);
    timer.start();
    qint64 count = 0;
    // The console reads every column of the options (its statement is "Select *"); the plain tree
    // reads the four it shows, or all of them with the result kept as the console keeps its own.
    PgResultPtr kept;
    if (mode.startsWith(QLatin1String("plain-tree"))) {
        const bool all = mode == QLatin1String("plain-tree-all");
        PgResultPtr r(PQexecParams(c.get(),
                                   all ? "Select * From env.\"STMS0000\" Order by firm,syst,opcja,id"
                                       : "Select firm,syst,opcja,id From env.\"STMS0000\" Order by firm,syst,opcja,id",
                                   0, nullptr, nullptr, nullptr, nullptr, 1));
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("Instalacje :")});
        QTreeWidgetItem* firm = nullptr;
        QTreeWidgetItem* syst = nullptr;
        // Columns are looked up by name, so the same loop works on the four-column result and on
        // the full one.
        const int firmCol = PQfnumber(r.get(), "firm");
        const int systCol = PQfnumber(r.get(), "syst");
        const int opcjaCol = PQfnumber(r.get(), "opcja");
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const QString f = QString::fromUtf8(PQgetvalue(r.get(), i, firmCol));
            const QString s = QString::fromUtf8(PQgetvalue(r.get(), i, systCol));
            // Rows arrive sorted by firm then syst, so a new company or system item starts
            // whenever the name differs from the previous row. A new company clears syst, so a
            // system name repeated under another company gets its own item.
            if (!firm || firm->text(0) != f) {
                firm = new QTreeWidgetItem(root, {f});
                syst = nullptr;
            }
            if (!syst || syst->text(0) != s)
                syst = new QTreeWidgetItem(firm, {s});
            new QTreeWidgetItem(syst, {QString::fromUtf8(PQgetvalue(r.get(), i, opcjaCol))});
        }
        tree.grab();
        count = root->childCount();
        // Moving r into kept keeps the PGresult alive until the function ends, after reportChild,
        // so the full result counts in the peak.
        if (all)
            kept = std::move(r);
    }
    reportChild(double(timer.nsecsElapsed()) / 1e6, count);
    return 0;
}

int dllChild(const QString& mode, const QStringList& args)
{
    const QString folder = args.value(0);
    FtpAccess access;
    // Both DLL modes reach the fixture server on the local address at the port the parent passes.
    // folder holds the local copies.
    access.host = QStringLiteral("127.0.0.1");
    access.port = args.value(1).toInt();
    access.user = FtpFixture::User;
    access.password = FtpFixture::Password;
    QElapsedTimer timer;
    qint64 count = 0;
    if (mode == QLatin1String("dlls")) {
        FakePlatform fake; // the test's closing pause of 2 s is the design's, not work: left out
        installPlatform(&fake);
        timer.start();
        DllSync(access, folder).TestFolder(QStringLiteral("SYSTEM32"));
        // QDir's default listing includes . and .., hence the minus 2.
        count = QDir(folder).count() - 2;
    } else {
        timer.start();
        CURL* h = curl_easy_init();
        QByteArray listing;
        // The baseline lists the same remote folder with one MLSD request, then stats each listed
        // name locally.
        const QByteArray url = QStringLiteral("ftp://127.0.0.1:%1/Korvet5100/SYSTEM32/").arg(access.port).toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        // libcurl copies string options, so the temporaries from toUtf8 may end right after the
        // call.
        curl_easy_setopt(h, CURLOPT_USERNAME, access.user.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, access.password.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "MLSD");
        // The unary + turns the captureless lambda into a plain function pointer, which the
        // variadic curl_easy_setopt needs. Returning s * n tells libcurl the whole chunk was
        // taken.
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
            static_cast<QByteArray*>(u)->append(d, qsizetype(s * n));
            return s * n;
        });
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &listing);
        if (curl_easy_perform(h) != CURLE_OK)
            die(QStringLiteral("MLSD failed"));
        curl_easy_cleanup(h);
        for (const QByteArray& line : listing.split('\n')) {
            // An MLSD line is facts, a space, then the name, as in "type=file;size=1000;
            // kor000.dll". Lines without a space, such as the empty one after the last newline,
            // are skipped.
            const qsizetype space = line.indexOf(' ');
            if (space < 0)
                continue;
            struct stat st {};
            const QByteArray path = QFile::encodeName(folder) + '/' + line.mid(space + 1).trimmed();
            // Only names that exist locally are counted, so the count matches the DLL test's
            // folder count when every file is present.
            count += ::stat(path.constData(), &st) == 0 ? 1 : 0;
        }
    }
    reportChild(double(timer.nsecsElapsed()) / 1e6, count);
    return 0;
}

int parent(int runs)
{
    createCatalogueDatabase(BenchDb);
    {
        PgConnection pg(benchDatabase(BenchDb));
        fillCatalogue(pg);
    }
    FtpFixture ftp;
    if (!ftp.start())
        die(ftp.error());
    QTemporaryDir local;
    // Remote and local copies get the same bytes and the same UTC modification time.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    for (int i = 0; i < Dlls; ++i) {
        // Names are zero-padded to three digits, so i = 7 gives kor007.dll. Each file holds 1000 +
        // i bytes, so no two sizes are equal.
        const QString name = QStringLiteral("kor%1.dll").arg(i, 3, 10, QLatin1Char('0'));
        const QByteArray bytes(1000 + i, 'd');
        ftp.addFile(QStringLiteral("Korvet5100/SYSTEM32/") + name, bytes, when);
        QFile f(local.filePath(name));
        // Flushing before setFileTime keeps a later write of buffered data from moving the
        // modification time again.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()
            || !f.setFileTime(when, QFileDevice::FileModificationTime))
            die(QStringLiteral("cannot write ") + f.fileName());
    }
    const QString port = QString::number(ftp.port());

    std::printf("bench_console: the console's daily paths, median of %d fresh processes each\n\n", runs);
    // Each figure is the median of runs fresh processes of its mode. The idle figures serve only
    // as the floors subtracted in the memory lines.
    const Figure click = median({QStringLiteral("click")}, runs);
    const Figure plainClick = median({QStringLiteral("plain-click")}, runs);
    const Figure plainGrid = median({QStringLiteral("plain-grid")}, runs);
    const Figure tree = median({QStringLiteral("tree")}, runs);
    const Figure idle = median({QStringLiteral("idle")}, runs);
    const Figure plainTree = median({QStringLiteral("plain-tree")}, runs);
    const Figure plainTreeAll = median({QStringLiteral("plain-tree-all")}, runs);
    const Figure plainIdle = median({QStringLiteral("plain-idle")}, runs);
    const Figure dlls = median({QStringLiteral("dlls"), local.path(), port}, runs);
    const Figure plainDlls = median({QStringLiteral("plain-dlls"), local.path(), port}, runs);

    // Compares our median time with the baseline's. 30 ms against 20 ms gives 1.50, which meets a
    // goal of 2.0 but not 1.5.
    const auto row = [](const char* what, const Figure& ours, const Figure& base, double goal) {
        const double r = ratio(ours.ms, base.ms);
        std::printf("  %-46s %7.1f ms vs %7.1f ms  = %5.2f x (goal <= %.1f x: %s)\n", what, ours.ms, base.ms, r, goal,
                    verdict(r <= goal));
        return r <= goal;
    };
    bool met = row("click on an option with 2,000 file rows", click, plainClick, 2.0);
    const double gridRatio = ratio(click.ms, plainGrid.ms);
    std::printf("  %-46s %7.1f ms vs %7.1f ms  = %5.2f x (beside it: the SELECT in a plain table view)\n", "",
                click.ms, plainGrid.ms, gridRatio);
    // row is evaluated before && met, so every goal line is printed even after an earlier goal was
    // missed.
    met = row("tree of 10,000 options", tree, plainTree, 1.5) && met;
    std::printf("  %-46s %7.1f ms vs %7.1f ms  = %5.2f x (beside it: the plain tree reading the console's \"Select *\")\n",
                "", tree.ms, plainTreeAll.ms, ratio(tree.ms, plainTreeAll.ms));
    met = row("DLL test of 300 up-to-date DLLs", dlls, plainDlls, 1.5) && met;
    const double ourMb = megabytes(tree.peakKb - idle.peakKb);
    const double plainMb = megabytes(plainTree.peakKb - plainIdle.peakKb);
    // The console's growth from idle to a loaded tree may exceed the plain tree's growth by at
    // most 2 MB.
    const bool memoryMet = ourMb <= plainMb + 2.0;
    std::printf("  %-46s %7.1f MB vs %7.1f MB (goal <= baseline + 2 MB: %s)\n", "memory after the tree, above idle",
                ourMb, plainMb, verdict(memoryMet));
    std::printf("  %-46s %7.1f MB vs %7.1f MB (beside it: the plain tree keeping the console's \"Select *\")\n", "",
                ourMb, megabytes(plainTreeAll.peakKb - plainIdle.peakKb));
    std::printf("\nchecks: %lld file rows shown, %lld companies in the tree, %lld DLLs in the folder\n",
                static_cast<long long>(click.count), static_cast<long long>(tree.count),
                static_cast<long long>(dlls.count));
    dropDatabase(BenchDb);
    // The exit status checks only the counts: 2,000 file rows shown and 300 DLLs in the folder.
    return click.count == FileRows && dlls.count == Dlls ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const QStringList args = programArguments(argc, argv);
    // Console modes build the console, modes ending in dlls are the DLL test and its baseline, and
    // every other mode is a plain baseline. argc and argv go on unchanged because the Qt children
    // build their own application object.
    if (args.value(0) == QLatin1String("--mode")) {
        const QString mode = args.value(1);
        if (mode == QLatin1String("click") || mode == QLatin1String("tree") || mode == QLatin1String("idle"))
            return consoleChild(mode, argc, argv);
        if (mode.endsWith(QLatin1String("dlls")))
            return dllChild(mode, args.mid(2));
        return plainChild(mode, argc, argv);
    }
    // The parent's QCoreApplication is created only after the mode check, since a child builds its
    // own application and a process can hold only one.
    QCoreApplication app(argc, argv);
    return parent(runsOption(args));
}
