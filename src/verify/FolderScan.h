#pragma once

// The verification's folder scan: every file of a folder (and of its subfolders when asked),
// walked on a worker thread and handed to the GUI thread in batches, as fields (never a joined
// text, so a ";" in a name or folder stays whole). Only regular files are listed (a pipe or a device
// is no program file and would hang a read). Links are not followed and not listed, so a
// loop of links cannot hold the walk; a subfolder that cannot be read is passed over.
//
//   FolderScan scan;
//   connect(&scan, &FolderScan::found, ...);      // QList<FoundFile>, on the GUI thread
//   connect(&scan, &FolderScan::finished, ...);   // after the last batch
//   scan.start(folder, subDirs);

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

struct FoundFile {
    QString dir;         // the folder it lies in, native, ending in a separator
    QString name;
    qint64 size = 0;
    qint64 modified = 0; // last write, seconds since the epoch: made a date only for a file kept
};

class FolderScan : public QObject {
    Q_OBJECT

public:
    // Files handed over at once.
    static constexpr int BatchSize = 512;

    explicit FolderScan(QObject* parent = nullptr);
    ~FolderScan() override;

    // Starts a walk of folder; nothing when one is running.
    void start(const QString& folder, bool subDirs);
    bool isRunning() const { return m_running; }
    // Stops a running walk and waits for its thread; no batch of it arrives afterwards.
    void cancel();

signals:
    void found(const QList<FoundFile>& files);
    void finished();

private:
    void walk(const QString& folder, bool subDirs, quint64 walkId);

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop = false;
    // Batches sent and not yet delivered belong to this walk only.
    quint64 m_walk = 0;
    bool m_running = false;
};
