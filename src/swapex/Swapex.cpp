/*
 * Runs the update under a folder lock: it reads and checks the request, waits for the program to
 * end, stages the new file beside it, links the old file under a numbered name, renames the new
 * one into place and starts it, and renames back when the start fails. Each step is logged before
 * it runs, and every path returns through finish, so the log's last line is the exit code.
 * Exceptions from staging are caught in replace and restart the old program; any exception that
 * escapes runLocked ends as ExitNotVerified without a restart. A refused request restarts the old
 * program only when it is known and has ended.
 */
#include "Swapex.h"

#include "BodyStream.h"
#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "DbError.h"
#include "DhExch.h"
#include "FileCalls.h"
#include "FileDates.h"
#include "FileError.h"
#include "FolderLock.h"
#include "HashingDevice.h"
#include "LatestFileRow.h"
#include "NumberedCopies.h"
#include "ProcessWatch.h"
#include "StagedFile.h"
#include "Unv_DM.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <utility>

namespace {

// The environment variable through which the hand-off passes the program's process id; runLocked
// reads it, and both kinds of start name it to ProcessWatch.
const QString PidVariable = QStringLiteral("KOR5100_HANDOFF_PID");
// Files are read, hashed and copied in 1 MiB slices, so memory stays bounded whatever the file's
// size.
constexpr qint64 CopySlice = 1024 * 1024;

// The new file's bytes are not the ones the catalogue or the copy promised.
class NotVerified : public std::runtime_error {
public:
    explicit NotVerified(const QString& cause) : std::runtime_error(cause.toStdString()) {}
};

// A time limit of the environment in milliseconds: seconds, fractions allowed.
qint64 LimitMs(const char* variable, double fallbackSeconds)
{
    bool ok = false;
    const double seconds = qEnvironmentVariable(variable).toDouble(&ok);
    // Falls back when the variable is absent, not a number or negative: "2.5" gives 2500 ms, while
    // "-1" or "abc" gives the fallback, for example 60 seconds as 60000.
    return qint64((ok && seconds >= 0 ? seconds : fallbackSeconds) * 1000);
}

// 1500 ms reads "1.5 s" and 60000 ms reads "60 s".
QString SecondsText(qint64 ms) { return QString::number(double(ms) / 1000) + QStringLiteral(" s"); }

// Arguments as one line, an argument holding a blank (or empty) in double quotes.
QString ArgumentText(const QStringList& arguments)
{
    QStringList shown;
    // The placeholder keeps an empty list apart from a list holding one empty argument, which
    // shows as a pair of quotes.
    if (arguments.isEmpty())
        return QStringLiteral("(no arguments)");
    for (const QString& a : arguments)
        shown << (a.isEmpty() || a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return shown.join(QLatin1Char(' '));
}

QString Meaning(SwapexExit code)
{
    switch (code) {
    case ExitReplaced:
        return QStringLiteral("replaced and started");
    case ExitNothingNewer:
        return QStringLiteral("nothing newer, the old program started again");
    case ExitRefused:
        return QStringLiteral("refused");
    case ExitStillRunning:
        return QStringLiteral("the program still runs, nothing touched");
    case ExitNotVerified:
        return QStringLiteral("not replaced (verification, disk or catalogue), the old program started again");
    case ExitRolledBack:
        return QStringLiteral("the new file did not start, rolled back to the old one");
    case ExitRollbackFailed:
        return QStringLiteral("roll-back failed");
    }
    // Reached only for a value outside the enumeration, which then gets an empty meaning.
    return {};
}

QString StartText(const ProcessWatch::StartResult& r)
{
    switch (r.outcome) {
    case ProcessWatch::StartResult::Running:
        return QStringLiteral("running as process ") + QString::number(r.pid);
    case ProcessWatch::StartResult::Exited:
        return QStringLiteral("ended with exit code ") + QString::number(r.code);
    case ProcessWatch::StartResult::Signalled:
        return QStringLiteral("ended by signal ") + QString::number(r.code);
    case ProcessWatch::StartResult::NotStarted:
        return QStringLiteral("not started: ") + r.cause;
    }
    return {};
}

// Lower-case hex SHA-256 of a file and its size, read in slices.
QString FileDigest(const QString& path, qint64& size)
{
    // Used by stageCopy to fix the copy's size and digest before it is copied, so that a second
    // pass can show whether the file changed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    size = 0;
    QByteArray slice(CopySlice, Qt::Uninitialized);
    // read returns 0 at the end and -1 on an error; both end the loop, and the error check below
    // tells them apart.
    for (qint64 n; (n = file.read(slice.data(), slice.size())) > 0; size += n)
        hash.addData(QByteArrayView(slice.constData(), n));
    if (file.error() != QFile::NoError)
        throw FileError(path, file.errorString());
    return QString::fromLatin1(hash.result().toHex());
}

// Copies the file source into out as it is read.
qint64 CopyInto(const QString& source, QIODevice& out, const QString& target)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(source, file.errorString());
    QByteArray slice(CopySlice, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 n; (n = file.read(slice.data(), slice.size())) > 0; total += n)
        if (out.write(slice.constData(), n) != n)
            throw FileError(target, out.errorString());
    if (file.error() != QFile::NoError)
        throw FileError(source, file.errorString());
    return total;
}

}

// m_log is built from m_folder and m_arguments after they are moved in; this holds because members
// are initialised in declaration order and m_log is declared last.
Swapex::Swapex(QStringList arguments, QString folder, QString ownName)
    : m_arguments(std::move(arguments)), m_folder(std::move(folder)), m_ownName(std::move(ownName)),
      m_log(m_folder, ShowsSteps(m_arguments))
{
}

SwapexExit Swapex::run()
{
    m_log.step(QStringLiteral("args"), QString::number(m_arguments.size()) + QStringLiteral(" arguments: ") + ArgumentText(m_arguments));
    m_log.step(QStringLiteral("lock"), m_folder);
    // The lock lives until run returns, covering every step including restarts; when it cannot be
    // held the run ends as refused before anything else happens.
    const FolderLock lock(m_folder);
    if (!lock.held()) {
        m_log.failed(lock.cause());
        return finish(ExitRefused);
    }
    try {
        return runLocked();
    } catch (const std::exception& e) {
        // Whatever failed, the program's file was only ever renamed: it is whole, old or new.
        m_log.failed(QString::fromLocal8Bit(e.what()));
        return finish(ExitNotVerified);
    }
}

SwapexExit Swapex::runLocked()
{
    // Worked out before the request is checked, so a refusal can still restart the program with
    // its arguments; only a six-argument call carries a command line.
    const QStringList restart = m_arguments.size() == 6 ? RestartArguments(m_arguments.at(4)) : QStringList();
    const QString pidText = qEnvironmentVariable("KOR5100_HANDOFF_PID");
    bool pidOk = true;
    // An absent variable gives pid 0, meaning wait for every process of this user; text that is
    // not a number clears pidOk.
    qint64 pid = pidText.isNull() ? 0 : pidText.toLongLong(&pidOk);
    try {
        const SwapexRequest request = ReadRequest(m_arguments, m_folder, m_ownName);
        // Checked after ReadRequest, so a bad request is refused for its own reason first and this
        // refusal can name the program already found sound; "0" or "-5" parse but are refused like
        // "abc".
        if (!pidOk || (!pidText.isNull() && pid <= 0)) {
            pidOk = false;
            throw RequestRefused(PidVariable + QLatin1Char(' ') + pidText + QStringLiteral(" is no process id"),
                                 request.programPath());
        }
        // A program still running after the limit ends the run with nothing touched or started.
        if (!waitForProgram(request.programPath(), pid))
            return finish(ExitStillRunning);
        return replace(request);
    } catch (const RequestRefused& refused) {
        m_log.step(QStringLiteral("args"), QStringLiteral("refused: ") + refused.reason());
        // The program is started again only when it has ended: a refused request never races it.
        if (refused.program().isEmpty() || !waitForProgram(refused.program(), pidOk ? pid : 0))
            return finish(ExitRefused);
        return restartOld(refused.program(), restart, ExitRefused);
    }
}

bool Swapex::waitForProgram(const QString& program, qint64 pid)
{
    // Defaults to 60 s; the environment may set it in seconds.
    const qint64 limit = LimitMs("KOR5100_SWAPEX_WAIT", 60);
    bool ended = false;
    if (pid > 0) {
        m_log.step(QStringLiteral("wait"), QStringLiteral("process ") + QString::number(pid) + QStringLiteral(" running ") + program
                                               + QStringLiteral(", at most ") + SecondsText(limit));
        ended = ProcessWatch::WaitForEnd(pid, program, limit);
    } else {
        m_log.step(QStringLiteral("wait"), QStringLiteral("every process of this user running ") + program
                                               + QStringLiteral(", at most ") + SecondsText(limit));
        ended = ProcessWatch::WaitForNone(program, limit);
    }
    if (!ended)
        m_log.failed(QStringLiteral("the program still runs"));
    return ended;
}

std::unique_ptr<StagedFile> Swapex::stageNewer(const SwapexRequest& request, QDateTime& modified)
{
    const QString target = request.programPath();
    // The file's current modification time is read before the catalogue is asked, because the row
    // must be later than it.
    const FileCalls::EntryInfo old = FileCalls::Lstat(target);
    m_log.step(QStringLiteral("row"), request.program + QStringLiteral(" in the option of ") + request.parameters);
    PgConnection pg(CatalogueParameters());
    pg.open();
    Dataset query(&pg, QStringLiteral("QZbf_"));
    // An option id of 0 means the parameter file names no option, and the row lookup is skipped.
    const int option = OptionIdByParameterFile(query, m_folder + QLatin1Char('/') + request.parameters);
    // The option lookup reports failure through LastOpFailed, so it is turned into an exception
    // here, which replace catches.
    if (LastOpFailed)
        throw EDatabaseError(QStringLiteral("EDatabaseError"), QStringLiteral("the option lookup failed"));
    const std::optional<LatestFileRow> row = option ? FindLatestFileRow(pg, option, request.program) : std::nullopt;
    if (!row) {
        m_log.step(QStringLiteral("row"), QStringLiteral("none in the catalogue: nothing newer"));
        return nullptr;
    }
    // Compared in whole seconds: a row dated 10:00:05.900 against a file of 10:00:05 is not later,
    // so nothing is fetched.
    if (!row->data.isValid() || row->data.toSecsSinceEpoch() <= old.modifiedSecs) {
        m_log.step(QStringLiteral("row"), QStringLiteral("row ") + QString::number(row->id) + QStringLiteral(" of ")
                                              + DateTimeText(row->data) + QStringLiteral(" is not later than the file's ")
                                              + DateTimeText(QDateTime::fromSecsSinceEpoch(old.modifiedSecs)));
        return nullptr;
    }
    // A row without a size cannot be checked, so it fails rather than being treated as nothing
    // newer.
    if (!row->siz)
        throw NotVerified(QStringLiteral("row ") + QString::number(row->id) + QStringLiteral(" has no size"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    // An empty digest skips the hash check; a present one must be exactly 64 hex digits, in either
    // case.
    if (!row->sha256.isEmpty() && !hex.match(row->sha256).hasMatch())
        throw NotVerified(QStringLiteral("row ") + QString::number(row->id) + QStringLiteral(" has no SHA-256 of 64 hex digits"));
    const qint64 siz = *row->siz;
    m_log.step(QStringLiteral("fetch"), QStringLiteral("row ") + QString::number(row->id) + QStringLiteral(" of ")
                                            + DateTimeText(row->data) + QStringLiteral(", ") + QString::number(siz)
                                            + QStringLiteral(" bytes") + (row->sha256.isEmpty() ? QString() : QStringLiteral(", sha256 ") + row->sha256)
                                            + QStringLiteral(", into a temporary file beside ") + target);
    // Temporary files left by an earlier run are cleared before a new one is made beside the
    // target.
    StagedFile::RemoveLeftovers(m_folder);
    auto staged = std::make_unique<StagedFile>(target);
    // The hashing device is built in every case but written to only when the row has a digest.
    HashingDevice hashing(staged->device());
    // Hashed only when there is a hash to compare with: the pass costs as much as the fetch.
    QIODevice& out = row->sha256.isEmpty() ? staged->device() : static_cast<QIODevice&>(hashing);
    // A body of another length is refused at its first slice, not after all of it.
    const qint64 got = fetchBodyInto(pg, row->id, out, target, {}, [siz](qint64, qint64 total) {
        if (total != siz)
            throw NotVerified(QStringLiteral("the body has ") + QString::number(total) + QStringLiteral(" bytes, the row says ")
                              + QString::number(siz));
    });
    // Also refuses a zero-byte body: a row whose size is 0 fails too, since got <= 0.
    if (got != siz || got <= 0)
        throw NotVerified(QStringLiteral("the body has ") + QString::number(got) + QStringLiteral(" bytes, the row says ")
                          + QString::number(siz));
    // The row's digest is lower-cased because hexDigest gives lower-case hex.
    if (!row->sha256.isEmpty() && row->sha256.toLower() != hashing.hexDigest())
        throw NotVerified(QStringLiteral("the body's SHA-256 is ") + hashing.hexDigest() + QStringLiteral(", the row says ")
                          + row->sha256);
    // The row's date becomes the staged file's date only once every check has passed.
    modified = row->data;
    return staged;
}

std::unique_ptr<StagedFile> Swapex::stageCopy(const SwapexRequest& request, QDateTime& modified)
{
    const QString target = request.programPath();
    const QString copy = m_folder + QLatin1Char('/') + request.copy;
    m_log.step(QStringLiteral("copy"), copy + QStringLiteral(" into a temporary file beside ") + target);
    qint64 size = 0;
    // The copy is read twice, once for size and digest and once while copying through the hashing
    // device; a different size or digest on the second pass shows the copy changed in between.
    const QString digest = FileDigest(copy, size);
    qint64 ignored = 0;
    // Only the copy's date is kept, so the program's file gets the date of the version it goes
    // back to.
    GetFileSizeDate(copy, ignored, modified);
    StagedFile::RemoveLeftovers(m_folder);
    auto staged = std::make_unique<StagedFile>(target);
    HashingDevice hashing(staged->device());
    const qint64 got = CopyInto(copy, hashing, target);
    if (got != size || got <= 0 || hashing.hexDigest() != digest)
        throw NotVerified(copy + QStringLiteral(" changed while it was copied, or is empty"));
    return staged;
}

SwapexExit Swapex::replace(const SwapexRequest& request)
{
    const QString target = request.programPath();
    const QStringList& restart = request.restartArguments;
    std::unique_ptr<StagedFile> staged;
    try {
        QDateTime modified;
        // Both staging forms throw on failure, and the newer form returns nullptr when there is
        // nothing later.
        staged = request.form == SwapexRequest::Newer ? stageNewer(request, modified) : stageCopy(request, modified);
        if (!staged)
            return restartOld(target, restart, ExitNothingNewer);
        // The staged file is finished, dated and flushed while the program's file is still
        // untouched, so a failure here leads to the same restart as a failed fetch.
        staged->written();
        staged->setModified(modified);
        staged->flush();
    } catch (const std::exception& e) {
        // Nothing has touched the program's file: the staged file goes, the old program comes back.
        m_log.failed(QString::fromLocal8Bit(e.what()));
        staged.reset();
        return restartOld(target, restart, ExitNotVerified);
    }

    m_log.step(QStringLiteral("link"), target + QStringLiteral(" kept under its first free numbered name"));
    QString cause;
    // The old file gets a numbered name before the rename, so it survives under that name once the
    // new one takes its place; an empty result means no link was made, with cause saying why.
    const QString backup = BackupLink(target, cause);
    if (backup.isEmpty()) {
        m_log.failed(cause);
        staged.reset();
        return restartOld(target, restart, ExitNotVerified);
    }
    m_log.step(QStringLiteral("rename"), QStringLiteral("the new file over ") + target + QStringLiteral(", the old one stays as ") + backup);
    try {
        // place is the rename that swaps the program's file; when it throws, the target still
        // names the old file.
        staged->place();
    } catch (const FileError& e) {
        m_log.failed(QString::fromLocal8Bit(e.what()));
        staged.reset();
        // The numbered link made above is dropped again, since the old file kept its own name.
        FileCalls::Remove(backup);
        return restartOld(target, restart, ExitNotVerified);
    }
    // The staged object is released only after place, once its file has its final name.
    staged.reset();
    // A failed folder sync is logged but does not stop the start.
    cause = FileCalls::SyncFolder(m_folder);
    if (!cause.isEmpty())
        m_log.failed(m_folder + QStringLiteral(": ") + cause);

    // The new program is watched for 5 s by default.
    const qint64 grace = LimitMs("KOR5100_SWAPEX_GRACE", 5);
    m_log.step(QStringLiteral("start"), target + QLatin1Char(' ') + ArgumentText(restart) + QStringLiteral(", watched for ") + SecondsText(grace));
    const ProcessWatch::StartResult started = ProcessWatch::StartAndWatch(target, restart, m_folder, {PidVariable}, grace);
    // Counts as started when it still runs after the grace period or exited with code 0 within it;
    // exiting with code 1 or by a signal leads to the roll-back.
    if (started.outcome == ProcessWatch::StartResult::Running
        || (started.outcome == ProcessWatch::StartResult::Exited && started.code == 0)) {
        m_log.step(QStringLiteral("start"), StartText(started));
        return finish(ExitReplaced);
    }
    m_log.failed(StartText(started));

    m_log.step(QStringLiteral("rollback"), backup + QStringLiteral(" back over ") + target);
    // The numbered backup is renamed over the target, putting the old file back under the
    // program's name.
    cause = FileCalls::RenameOver(backup, target);
    if (!cause.isEmpty()) {
        m_log.failed(cause + QStringLiteral("; the old program is ") + backup + QStringLiteral(", the new one ") + target);
        // Nothing is started here; the log line names where each file is.
        return finish(ExitRollbackFailed);
    }
    // The sync's result is not checked on this path.
    FileCalls::SyncFolder(m_folder);
    return restartOld(target, restart, ExitRolledBack);
}

SwapexExit Swapex::restartOld(const QString& program, const QStringList& arguments, SwapexExit code)
{
    m_log.step(QStringLiteral("start"), QStringLiteral("the old program ") + program + QLatin1Char(' ') + ArgumentText(arguments));
    // A grace of 0: the old program is started but not watched, only a failure to start at all is
    // logged, and the code passed in is returned either way.
    const ProcessWatch::StartResult started = ProcessWatch::StartAndWatch(program, arguments, m_folder, {PidVariable}, 0);
    if (started.outcome == ProcessWatch::StartResult::NotStarted)
        m_log.failed(started.cause);
    return finish(code);
}

SwapexExit Swapex::finish(SwapexExit code)
{
    // Every return of the run comes through here, so the log's last line is the exit line.
    m_log.step(QStringLiteral("exit"), QString::number(int(code)) + QLatin1Char(' ') + Meaning(code));
    return code;
}
