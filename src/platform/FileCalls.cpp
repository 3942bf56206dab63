/*
 * Thin POSIX wrappers for the file layer: paths are encoded with QFile's file-name encoding,
 * failures become strerror text, and the descriptors opened here are close-on-exec. New files are
 * made either unnamed by OpenUnnamed and then named by LinkUnnamed, or named at once by OpenNew.
 * Write, DataSync, SetMode and SetModified then work on the descriptor, and SyncFolder on the
 * folder.
 */
#include "FileCalls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileCalls {

QString CauseOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

namespace {

QString lastCause() { return CauseOf(errno); }
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Created with every permission the umask allows; the layer takes the execute bits away again
// from files that are no programs.
constexpr mode_t CreateMode = 0777;

// Only regular files report a size; the mode keeps the permission, setuid, setgid and sticky bits
// and drops the type bits.
EntryInfo Described(const struct stat& st)
{
    EntryInfo info;
    info.exists = true;
    info.isLink = S_ISLNK(st.st_mode);
    info.isFile = S_ISREG(st.st_mode);
    info.isDir = S_ISDIR(st.st_mode);
    info.size = info.isFile ? qint64(st.st_size) : 0;
    info.modifiedSecs = qint64(st.st_mtim.tv_sec);
    info.mode = uint(st.st_mode & 07777);
    return info;
}

}

EntryInfo Lstat(const QString& path)
{
    struct stat st {};
    // Any failure, a missing path included, gives the default EntryInfo, whose exists is false.
    if (::lstat(native(path).constData(), &st) != 0)
        return {};
    return Described(st);
}

QString ReadFolder(const QString& folder, QList<FolderEntry>& entries)
{
    entries.clear();
    QString cause;
    const int fd = OpenFolder(folder, cause);
    if (fd < 0)
        return cause;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        cause = lastCause();
        ::close(fd);
        return cause;
    }
    // Each entry described relative to the open folder: no path is looked up again.
    while (const dirent* e = ::readdir(dir)) {
        // Skips exactly "." and ".."; names such as ".x" or "..x" are kept.
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        struct stat st {};
        // An entry removed between readdir and this call is left out rather than failing the whole
        // read.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.append({QFile::decodeName(e->d_name), Described(st)});
    }
    ::closedir(dir);
    return {};
}

bool Readable(const QString& path) { return ::access(native(path).constData(), R_OK) == 0; }

int OpenFolder(const QString& folder, QString& cause)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        cause = lastCause();
    return fd;
}

int OpenUnnamed(const QString& folder, QString& cause)
{
#ifdef O_TMPFILE
    // O_TMPFILE makes a file with no directory entry, so a crash before linking leaves nothing
    // behind in folder.
    const int fd = ::open(native(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, CreateMode);
    if (fd >= 0)
        return fd;
    cause = lastCause();
#else
    cause = CauseOf(EOPNOTSUPP);
#endif
    return -1;
}

int OpenNew(const QString& path, QString& cause)
{
    // O_EXCL fails on any existing name, and O_NOFOLLOW with it also refuses a symbolic link
    // there.
    const int fd = ::open(native(path).constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, CreateMode);
    if (fd < 0)
        cause = lastCause();
    return fd;
}

void Close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

qint64 Write(int fd, const char* data, qint64 size, QString& cause)
{
    qint64 done = 0;
    while (done < size) {
        // Short writes are continued from where they stopped.
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that accepts nothing makes no progress and is reported as a full disk.
            cause = n < 0 ? lastCause() : CauseOf(ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

QString LinkUnnamed(int fd, const QString& path)
{
    // The /proc name of the descriptor works without privileges; AT_EMPTY_PATH needs them.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(path).constData(), AT_SYMLINK_FOLLOW) == 0)
        return {};
    // The error of the /proc attempt is the one reported when the fallback also fails.
    const int viaProc = errno;
#ifdef AT_EMPTY_PATH
    if (::linkat(fd, "", AT_FDCWD, native(path).constData(), AT_EMPTY_PATH) == 0)
        return {};
#endif
    return CauseOf(viaProc);
}

QString RenameOver(const QString& from, const QString& to)
{
    return std::rename(native(from).constData(), native(to).constData()) == 0 ? QString() : lastCause();
}

QString HardLink(const QString& from, const QString& to)
{
    return ::linkat(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), 0) == 0 ? QString() : lastCause();
}

QString Remove(const QString& path)
{
    return ::unlink(native(path).constData()) == 0 ? QString() : lastCause();
}

// Offset and length 0 cover the whole file, from its start to its end.
void StartWriteBack(int fd)
{
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // a hint: DataSync reports the failures
}

QString DataSync(int fd) { return ::fdatasync(fd) == 0 ? QString() : lastCause(); }

QString SyncFolder(const QString& folder)
{
    QString cause;
    const int fd = OpenFolder(folder, cause);
    if (fd < 0)
        return cause;
    if (::fsync(fd) != 0)
        cause = lastCause();
    ::close(fd);
    return cause;
}

uint Mode(int fd)
{
    struct stat st {};
    // Zero when fstat fails.
    return ::fstat(fd, &st) == 0 ? uint(st.st_mode & 07777) : 0;
}

QString SetMode(int fd, uint mode) { return ::fchmod(fd, mode_t(mode)) == 0 ? QString() : lastCause(); }

QString SetModified(int fd, qint64 secs)
{
    struct timespec times[2] {};
    // UTIME_OMIT leaves the access time as it is; only the modification time is set, with zero
    // nanoseconds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(secs);
    return ::futimens(fd, times) == 0 ? QString() : lastCause();
}

QString SetModifiedAt(const QString& path, qint64 secs)
{
    if (!Lstat(path).isFile)
        return CauseOf(Lstat(path).exists ? EINVAL : ENOENT);
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(secs);
    // Not through a link, even one put there since the look above.
    return ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0 ? QString() : lastCause();
}

QByteArray ReadHead(int fd, int n)
{
    QByteArray head(n, '\0');
    // pread reads at offset 0 without moving the descriptor's position; a failed or empty read
    // gives an empty array.
    const ssize_t got = ::pread(fd, head.data(), size_t(n), 0);
    head.truncate(got > 0 ? qsizetype(got) : 0);
    return head;
}

bool ProcessAlive(qint64 pid)
{
    // Signal 0 only checks the target: EPERM means the process exists but belongs to another user.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

qint64 ProcessId() { return qint64(::getpid()); }

}
