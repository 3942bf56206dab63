/*
 * Flushes a folder's entries to disk through POSIX open and fsync, and returns the system's error
 * text instead of a flag.
 */
#include "FolderSync.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    // Saved before close, which may overwrite errno.
    const int cause = errno;
    ::close(fd);
    return synced ? QString() : QString::fromLocal8Bit(std::strerror(cause));
}

QString SyncParentFolder(const QString& path) { return SyncFolder(QFileInfo(path).absolutePath()); }
