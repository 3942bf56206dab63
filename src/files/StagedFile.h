#pragma once

// A file that is to take the place of target, written beside it in the same folder: without a
// name while the file system allows it (a kill leaves nothing), else under a hidden name of one
// fixed prefix that the next batch writing into the folder removes when its process is gone.
// Nothing reaches target before place(); a file never placed is removed when destroyed.

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <memory>

// The staged file's bytes go straight to the system; a refused write names the system's cause.
class StagedDevice : public QIODevice {
public:
    explicit StagedDevice(int fd) : m_fd(fd) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    int m_fd;
};

class StagedFile {
public:
    // Throws FileError naming target when the folder takes no new file.
    explicit StagedFile(const QString& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Open for writing; a failed write names its cause in errorString().
    QIODevice& device() { return *m_device; }
    const QString& target() const { return m_target; }

    // The last-write time the file takes with it (to the whole second); without one it keeps the
    // time of its writing.
    void setModified(const QDateTime& modified) { m_modified = modified; }
    // A program by its role (the option's main file): execute bits even when its bytes do not
    // say so.
    void setProgram(bool program) { m_program = program; }

    // After the last byte: starts the write-back, so that flush() mostly finds it done.
    void written();
    // Waits until the data is on the disk, then gives the file its mode and date. Throws FileError.
    void flush();
    // Puts the file in target's place; a symbolic link there is replaced itself, never followed.
    // Throws FileError.
    void place();

    // The name prefix of staged files in a folder, for the removal of leftovers.
    static QString LeftoverPrefix();
    // Removes the staged files in folder left by processes that are gone.
    static void RemoveLeftovers(const QString& folder);

private:
    QString namedPath() const;
    // Closes the file and removes it unless placed.
    void release();

    QString m_target;
    QString m_named; // the staged file's own name; empty while it has none
    std::unique_ptr<StagedDevice> m_device;
    int m_fd = -1;
    QDateTime m_modified;
    bool m_program = false;
    bool m_placed = false;
};
