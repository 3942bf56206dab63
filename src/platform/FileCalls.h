#pragma once

// The system calls of the file layer. Each returns an empty text when done, else the system's
// cause of the failure (strerror), so that callers can name the path beside it.

#include <QByteArray>
#include <QList>
#include <QString>

namespace FileCalls {

// The system's text for the error number error (strerror).
QString CauseOf(int error);

// What lstat tells of a directory entry; a symbolic link is described itself, never followed.
struct EntryInfo {
    bool exists = false;
    bool isLink = false;
    bool isFile = false;
    bool isDir = false;
    qint64 size = 0;
    qint64 modifiedSecs = 0; // whole seconds since the epoch
    uint mode = 0;           // permission bits (07777)
};

EntryInfo Lstat(const QString& path);
// The entries of folder ("." and ".." left out) as lstat describes them, in the order the folder
// gives them; the cause when the folder cannot be read.
struct FolderEntry {
    QString name;
    EntryInfo info;
};
QString ReadFolder(const QString& folder, QList<FolderEntry>& entries);
// Whether this process may open path for reading.
bool Readable(const QString& path);
// The folder itself, open for reading and closed on exec; -1 with cause when it cannot be opened.
int OpenFolder(const QString& folder, QString& cause);

// A file with no name in folder (open for reading and writing), linked in later by LinkUnnamed;
// -1 with cause when the file system cannot make one.
int OpenUnnamed(const QString& folder, QString& cause);
// A new file named path, never following a link there; -1 with cause when it cannot be made.
int OpenNew(const QString& path, QString& cause);
void Close(int fd);
// Writes all of data to fd; -1 with cause when the system refuses (a full disk, a size limit).
qint64 Write(int fd, const char* data, qint64 size, QString& cause);

// Gives the unnamed file fd the name path (which must not exist yet).
QString LinkUnnamed(int fd, const QString& path);
// Renames from over to; a link at to is replaced itself, its target stays untouched.
QString RenameOver(const QString& from, const QString& to);
// A second name to for the file from (which must not exist yet); a link at from is linked itself.
QString HardLink(const QString& from, const QString& to);
QString Remove(const QString& path);

// Starts the write-back of fd's data without waiting for it.
void StartWriteBack(int fd);
// Waits until fd's data is on the disk.
QString DataSync(int fd);
// fsync of a folder, so that the renames into it survive a crash.
QString SyncFolder(const QString& folder);

// The permission bits fd was created with (the umask applied).
uint Mode(int fd);
QString SetMode(int fd, uint mode);
// The last-write time of fd, in whole seconds since the epoch.
QString SetModified(int fd, qint64 secs);
// The last-write time of the regular file path (never through a link); a failure when path is
// no regular file.
QString SetModifiedAt(const QString& path, qint64 secs);
// Up to n bytes from the start of fd.
QByteArray ReadHead(int fd, int n);

// Whether a process of this id is running (leftovers of dead ones may be removed).
bool ProcessAlive(qint64 pid);
qint64 ProcessId();

}
