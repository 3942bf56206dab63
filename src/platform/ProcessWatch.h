#pragma once

// Processes the updater companion waits for and starts: which processes run a program file, waiting
// for them to end, and a start that is watched for a short while before it counts as done.

#include <QList>
#include <QString>
#include <QStringList>

namespace ProcessWatch {

// Whether process pid runs the program file program (an absolute path without links): its
// executable is that file, or, for a script, its interpreter was given that file as its first
// argument.
bool RunsProgram(qint64 pid, const QString& program);
// This user's processes (other than this one) that run program.
QList<qint64> ProcessesRunning(const QString& program);

// Waits until pid has ended or runs program no more, at most timeoutMs; true when so. A pidfd is
// waited on where the system has one, else the process is looked at every 100 ms.
bool WaitForEnd(qint64 pid, const QString& program, qint64 timeoutMs);
// Waits until no process of this user runs program, at most timeoutMs; true when none does.
bool WaitForNone(const QString& program, qint64 timeoutMs);

// What became of a watched start.
struct StartResult {
    enum Outcome { Running, Exited, Signalled, NotStarted };
    Outcome outcome = NotStarted;
    int code = 0;    // the exit code (Exited) or the signal (Signalled)
    QString cause;   // why it did not start (NotStarted): the system's reason
    qint64 pid = 0;
};

// Starts program by its path (no search, no shell) with arguments in workDir, in a session of its
// own so that it outlives this process, with this process's environment less the variables named
// in dropVariables. Then watches it for at most graceMs: a failed exec, an exit or a signal within
// that time is reported; a process still running afterwards is left to itself (Running).
StartResult StartAndWatch(const QString& program, const QStringList& arguments, const QString& workDir,
                          const QStringList& dropVariables, qint64 graceMs);

}
