#pragma once

// Measuring one piece of work in a fresh child process: the benchmark re-executes itself with
// "--mode <name> <arguments>" (or runs another program), times the whole process and reads back
// the child's own report line "<operation ms> <count> <VmHWM KB>". Peak memory is the child's
// VmHWM from /proc/self/status: wait4's ru_maxrss is not used for our children, because a process
// started with posix_spawn inherits the parent's resident size as the floor of its maximum.

#include <QString>
#include <QStringList>

struct ChildRun {
    double wallMs = 0;   // whole child process
    double opMs = -1;    // the operation alone, as the child measured it (-1: not known)
    qint64 peakKb = 0;   // peak resident set of the child
    qint64 count = 0;    // what the child counted (bytes, files)
};

// Prints "<program>: what" on stderr and ends the process with exit code 1.
[[noreturn]] void die(const QString& what);

// The peak resident set of this process (VmHWM) in KB; 0 when unknown.
qint64 ownPeakKb();

// In a child: prints the report line the parent reads (operation time, count, own peak memory).
void reportChild(double opMs, qint64 count);

// Runs argv (stdout into outFile when given, else read back as the report line) and waits for it;
// a start failure or a non-zero exit ends the benchmark.
ChildRun spawnChild(const QStringList& argv, const QString& outFile = {});

// This program again as a child: "--mode" followed by args.
ChildRun runSelf(const QStringList& args);

inline double megabytes(qint64 kb) { return kb / 1024.0; }
inline double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// The figures of one mode: the medians of its children's operation time and peak memory apart
// (the count of the last child).
struct Figure {
    double ms = 0;
    qint64 peakKb = 0;
    qint64 count = 0;
};
Figure median(const QList<ChildRun>& runs);
// The figures of runs children of this program in the mode args.
Figure median(const QStringList& args, int runs);

// "met" or "NOT MET", as the benchmarks print a goal.
const char* verdict(bool met);

// The program's arguments after its name; the count of "--runs N" leading them (default 5).
QStringList programArguments(int argc, char** argv);
int runsOption(const QStringList& args);
// The "--size-mb N" of args (the only option; defaultMb without it); usage text and end otherwise.
int sizeMbOption(const QStringList& args, int defaultMb, const char* usage);
