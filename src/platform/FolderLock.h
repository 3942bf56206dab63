#pragma once

#include <QString>

// An exclusive advisory lock on a folder itself (nothing is written into it), held while the object
// lives: one updater at a time per program folder.
class FolderLock {
public:
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether this object holds the lock; when not, cause says why (another holder, or the system's
    // reason).
    bool held() const { return m_fd >= 0; }
    const QString& cause() const { return m_cause; }

private:
    int m_fd = -1;
    QString m_cause;
};
