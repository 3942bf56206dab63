/*
 * Finds and waits for processes through /proc, and starts programs with fork and execve. A process
 * counts as running a program when its exe link, or the first argument of a script, resolves to
 * that path. Waits use a pidfd when the system call exists and fall back to polling every PollMs;
 * StartAndWatch learns of exec failures through a close-on-exec pipe and then waits on the child
 * for the grace period.
 */
#include "ProcessWatch.h"

#include "FileCalls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace ProcessWatch {

namespace {

constexpr qint64 PollMs = 100;

QString procPath(qint64 pid, const char* entry) { return QStringLiteral("/proc/") + QString::number(pid) + QLatin1Char('/') + QLatin1String(entry); }

// The target of a link in /proc; empty when it cannot be read (the process is gone or not ours).
QString linkTarget(const QString& path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    // readlink does not end the text with a zero byte; a result that fills the whole buffer may be
    // cut short, so it counts as unreadable.
    return n > 0 && n < buffer.size() ? QFile::decodeName(buffer.left(n)) : QString();
}

bool ownedByUs(qint64 pid)
{
    struct stat st {};
    // The owner of the process's /proc folder is the process's user, compared with this process's
    // real user id.
    return ::stat(QFile::encodeName(procPath(pid, "")).constData(), &st) == 0 && st.st_uid == ::getuid();
}

// A script's first argument as a path, resolved against the process's working directory.
QString scriptOf(qint64 pid)
{
    QFile cmdline(procPath(pid, "cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    // cmdline holds the arguments separated by zero bytes: for the arguments python3 and tool.py,
    // parts[1] is "tool.py", which is made absolute against the process's working directory.
    const QList<QByteArray> parts = cmdline.read(64 * 1024).split('\0');
    if (parts.size() < 2 || parts.at(1).isEmpty())
        return {};
    const QString first = QFile::decodeName(parts.at(1));
    if (QDir::isAbsolutePath(first))
        return QDir::cleanPath(first);
    const QString cwd = linkTarget(procPath(pid, "cwd"));
    return cwd.isEmpty() ? QString() : QDir::cleanPath(cwd + QLatin1Char('/') + first);
}

// Polls done() every PollMs until it holds or timeoutMs have passed.
template <class Done>
bool pollUntil(qint64 timeoutMs, Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        // Sleeps the poll interval or what is left, at least 1 ms: with a 250 ms limit and 180 ms
        // gone it sleeps 70 ms.
        QThread::msleep(quint64(qMin(PollMs, qMax<qint64>(1, timeoutMs - timer.elapsed()))));
    }
    return true;
}

// Closes a descriptor when it goes.
struct Fd {
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
    ~Fd() { FileCalls::Close(fd); }
};

// Waits at most ms for the child pid to end and reaps it; true with its status when it ended.
bool childEnded(pid_t pid, qint64 ms, int& status)
{
#ifdef SYS_pidfd_open
    const Fd handle(int(::syscall(SYS_pidfd_open, pid, 0)));
    // The pidfd becomes readable when the child ends; the child is then reaped with a blocking
    // waitpid.
    if (handle.fd >= 0) {
        pollfd p{handle.fd, POLLIN, 0};
        int r = 0;
        do
            r = ::poll(&p, 1, int(qMin<qint64>(ms, 1 << 30)));
        while (r < 0 && errno == EINTR);
        return r > 0 && ::waitpid(pid, &status, 0) == pid;
    }
#endif
    // Without a pidfd, the child is checked with a non-blocking waitpid every poll interval.
    return pollUntil(ms, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
}

}

bool RunsProgram(qint64 pid, const QString& program)
{
    if (pid <= 0)
        return false;
    const QString exe = linkTarget(procPath(pid, "exe"));
    if (exe.isEmpty())
        return false;
    return exe == program || scriptOf(pid) == program;
}

QList<qint64> ProcessesRunning(const QString& program)
{
    QList<qint64> found;
    const qint64 self = qint64(::getpid());
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid != self && ownedByUs(pid) && RunsProgram(pid, program))
            found << pid;
    }
    return found;
}

bool WaitForEnd(qint64 pid, const QString& program, qint64 timeoutMs)
{
#ifdef SYS_pidfd_open
    const Fd handle(int(::syscall(SYS_pidfd_open, pid_t(pid), 0)));
    // No such process: it has already ended.
    if (handle.fd < 0 && errno == ESRCH)
        return true;
    if (handle.fd >= 0) {
        // Looked at once the descriptor pins the process: a reused id cannot slip in after this.
        if (!RunsProgram(pid, program))
            return true;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            pollfd p{handle.fd, POLLIN, 0};
            const qint64 left = qMax<qint64>(0, timeoutMs - timer.elapsed());
            const int r = ::poll(&p, 1, int(qMin<qint64>(left, 1 << 30)));
            if (r > 0)
                return true;
            // A timeout, or a poll error other than an interruption, counts as not ended.
            if (r == 0 || errno != EINTR)
                return false;
        }
    }
#endif
    // The fallback also ends the wait when the id now belongs to a process running something else.
    return pollUntil(timeoutMs, [&] { return !FileCalls::ProcessAlive(pid) || !RunsProgram(pid, program); });
}

bool WaitForNone(const QString& program, qint64 timeoutMs)
{
    return pollUntil(timeoutMs, [&] { return ProcessesRunning(program).isEmpty(); });
}

StartResult StartAndWatch(const QString& program, const QStringList& arguments, const QString& workDir,
                          const QStringList& dropVariables, qint64 graceMs)
{
    StartResult result;
    // Everything the child needs is made before the fork: after it only system calls are safe.
    const QByteArray path = QFile::encodeName(QFileInfo(program).absoluteFilePath());
    const QByteArray dir = QFile::encodeName(workDir);
    QList<QByteArray> argvBytes{path};
    for (const QString& a : arguments)
        argvBytes << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& a : argvBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers into this process's own environment are kept as they are; only the names in
    // dropVariables are left out.
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QString name = QString::fromLocal8Bit(entry.left(entry.indexOf('=')));
        if (!dropVariables.contains(name))
            envp.push_back(*e);
    }
    envp.push_back(nullptr);

    int report[2];
    // O_CLOEXEC on both ends: a successful exec closes the child's write end, so the parent's read
    // sees end of file.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.cause = FileCalls::CauseOf(errno);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.cause = FileCalls::CauseOf(errno);
        ::close(report[0]);
        ::close(report[1]);
        return result;
    }
    if (pid == 0) {
        ::close(report[0]);
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL);
        // A failed chdir skips the exec, and its errno is what the child reports.
        if (::chdir(dir.constData()) == 0)
            ::execve(path.constData(), argv.data(), envp.data());
        const int error = errno;
        // The write end closes on a successful exec; reaching here it carries the reason instead.
        [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n = 0;
    // Reading a whole int means the child reported a failure; zero bytes means the exec went
    // through.
    do
        n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    result.pid = pid;
    // The failed child exits with 127 and is reaped here, so it leaves no zombie behind.
    if (n == ssize_t(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        result.cause = FileCalls::CauseOf(error);
        return result;
    }
    result.outcome = StartResult::Running;
    int status = 0;
    // Ended within graceMs: Exited with the exit status, or Signalled with the signal number;
    // otherwise it stays Running.
    if (childEnded(pid, graceMs, status)) {
        result.outcome = WIFEXITED(status) ? StartResult::Exited : StartResult::Signalled;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    return result;
}

}
