#pragma once

// The updater companion: waits for the program to end, replaces its file by the catalogue's newer
// copy (or by a numbered previous version), starts it again, and goes back to the old file when
// the new one does not start. Only a rename ever touches the program's file, so at any moment it
// names a whole file, old or new.
//
// Steps, each logged before it runs (StepLog): args, lock, wait, row (newer form) or copy
// (previous form), fetch, link, rename, start, and after a failed start rollback and start.

#include "StepLog.h"
#include "SwapexRequest.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class StagedFile;

enum SwapexExit {
    ExitReplaced = 0,       // replaced and started
    ExitNothingNewer = 1,   // nothing newer, the old program started again
    ExitRefused = 2,        // input refused (the old program started again when it had ended), or a second companion
    ExitStillRunning = 3,   // the program did not end in time: nothing touched or started
    ExitNotVerified = 4,    // verification, disk or catalogue failure: the old program started again
    ExitRolledBack = 5,     // the new file did not start: the old one is back and started
    ExitRollbackFailed = 6, // neither: both files are named in the log
};

class Swapex {
public:
    // arguments without the companion's own name; folder the working directory; ownName the
    // companion's file name.
    Swapex(QStringList arguments, QString folder, QString ownName);

    SwapexExit run();

private:
    SwapexExit runLocked();
    // Stages the new file, puts it in the program's place keeping the old one under a numbered
    // name, starts it, and goes back to the old one when it does not start.
    SwapexExit replace(const SwapexRequest& request);
    // The new file written beside the program, not yet in its place: the catalogue's newer copy
    // (nullptr, logged, when the catalogue has nothing newer) or the numbered copy, modified its
    // date. Throws on any failure; the program's file is untouched.
    std::unique_ptr<StagedFile> stageNewer(const SwapexRequest& request, QDateTime& modified);
    std::unique_ptr<StagedFile> stageCopy(const SwapexRequest& request, QDateTime& modified);
    // Waits for the program to end as the hand-off's process id pid (or, pid 0, the processes of
    // this user running it) tell; false when it still runs after the wait limit.
    bool waitForProgram(const QString& program, qint64 pid);
    // Starts the old program again after a failure that left it in place, and returns code.
    SwapexExit restartOld(const QString& program, const QStringList& arguments, SwapexExit code);
    SwapexExit finish(SwapexExit code);

    QStringList m_arguments;
    QString m_folder;
    QString m_ownName;
    StepLog m_log;
};
