#include "FolderLock.h"

#include "FileCalls.h"

#include <cerrno>
#include <sys/file.h>

FolderLock::FolderLock(const QString& folder)
{
    // Close-on-exec: a program started later must not hold the lock on.
    const int fd = FileCalls::OpenFolder(folder, m_cause);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        m_cause = error == EWOULDBLOCK ? QStringLiteral("another process holds the lock") : FileCalls::CauseOf(error);
        FileCalls::Close(fd);
        return;
    }
    m_fd = fd;
}

FolderLock::~FolderLock() { FileCalls::Close(m_fd); }
