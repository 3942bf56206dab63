/*
 * Runs one benchmark measurement as a separate process and collects its figures. spawnChild starts
 * a program with posix_spawnp, sends its stdout to a file or captures it through a pipe, waits
 * with wait4 and parses the child's report line. reportChild is the child's side: it prints that
 * line with the child's own VmHWM from ownPeakKb. runSelf re-executes this program in a mode, and
 * the median overloads repeat such runs and pick the middle time and memory. The other helpers end
 * the process on errors and read the shared command-line options.
 */
#include "BenchProcess.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

void die(const QString& what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(what));
    std::exit(1);
}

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

void reportChild(double opMs, qint64 count)
{
    std::printf("%.3f %lld %lld\n", opMs, static_cast<long long>(count),
                static_cast<long long>(ownPeakKb()));
}

ChildRun spawnChild(const QStringList& argv, const QString& outFile)
{
    // cargv points into the data of the QByteArrays in store, so store must outlive the spawn. The
    // argument vector ends with a null pointer.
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
            die(QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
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
        // The parent closes its copy of the write end before reading. Otherwise read would never
        // see end of file, since a writer would still be open.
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
    ChildRun run;
    run.wallMs = timer.nsecsElapsed() / 1e6;
    run.peakKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(argv.join(QLatin1Char(' ')) + QStringLiteral(" failed"));
    // A report is taken only when the trimmed output has exactly three space-separated fields. For
    // example, "12.345 104857600 20480" gives opMs 12.345, count 104857600 and peakKb 20480. With
    // an output file the text stays empty, so opMs keeps -1.
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() == 3) {
        run.opMs = parts[0].toDouble();
        run.count = parts[1].toLongLong();
        // A zero peak (ownPeakKb could not read /proc) leaves wait4's ru_maxrss in place.
        if (parts[2].toLongLong() > 0)
            run.peakKb = parts[2].toLongLong();
    }
    return run;
}

ChildRun runSelf(const QStringList& args)
{
    return spawnChild(QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--mode")} + args);
}

Figure median(const QList<ChildRun>& runs)
{
    QList<double> ms;
    QList<qint64> kb;
    Figure f;
    for (const ChildRun& r : runs) {
        ms << r.opMs;
        kb << r.peakKb;
        f.count = r.count;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(kb.begin(), kb.end());
    // The middle element after sorting is taken: 5 runs give index 2, and an even count takes the
    // upper of the two middle values. Time and memory are sorted apart, so their medians may come
    // from different runs.
    f.ms = ms.at(ms.size() / 2);
    f.peakKb = kb.at(kb.size() / 2);
    return f;
}

Figure median(const QStringList& args, int runs)
{
    QList<ChildRun> children;
    for (int i = 0; i < runs; ++i)
        children << runSelf(args);
    return median(children);
}

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

QStringList programArguments(int argc, char** argv)
{
    QStringList a;
    for (int i = 1; i < argc; ++i)
        a << QString::fromLocal8Bit(argv[i]);
    return a;
}

int runsOption(const QStringList& args)
{
    // Only a leading "--runs N" is recognised. A missing, zero or non-numeric value is raised to 1
    // by max, so "--runs 0" gives 1.
    return args.value(0) == QLatin1String("--runs") ? std::max(1, args.value(1).toInt()) : 5;
}

int sizeMbOption(const QStringList& args, int defaultMb, const char* usage)
{
    int sizeMb = defaultMb;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-mb") && i + 1 < args.size())
            sizeMb = args[++i].toInt();
        else
            die(QLatin1String(usage));
    }
    if (sizeMb <= 0)
        die(QStringLiteral("the size must be positive"));
    return sizeMb;
}
