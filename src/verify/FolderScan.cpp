/*
 * Lists a folder's regular files depth-first on a worker thread and queues them, in batches of at
 * most BatchSize, to the thread that owns the scan object, where found and then finished are
 * emitted. Each walk carries the m_walk value current at its start. cancel raises m_walk, so any
 * batch of a cancelled walk that is still queued is dropped when it arrives.
 */
#include "FolderScan.h"

#include "FileCalls.h"
#include "FileRoutines.h"

#include <QDir>
#include <QThread>

#include <utility>

FolderScan::FolderScan(QObject* parent) : QObject(parent) {}

FolderScan::~FolderScan() { cancel(); }

void FolderScan::cancel()
{
    // The walk checks m_stop only between folders, so this wait can last until the current
    // folder's entries have all been listed.
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    ++m_walk;
    m_running = false;
}

void FolderScan::start(const QString& folder, bool subDirs)
{
    if (m_running)
        return;
    // A walk that has finished still leaves its thread object behind, and that thread is joined
    // here before a new one is created.
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_stop = false;
    m_running = true;
    m_thread.reset(QThread::create([this, folder, subDirs, walkId = m_walk] { walk(folder, subDirs, walkId); }));
    m_thread->start();
}

void FolderScan::walk(const QString& folder, bool subDirs, quint64 walkId)
{
    // Runs on the GUI thread, where this object lives; a batch of an abandoned walk is dropped.
    const auto deliver = [this, walkId](QList<FoundFile> batch, bool last) {
        QMetaObject::invokeMethod(
            this,
            [this, walkId, batch = std::move(batch), last] {
                if (walkId != m_walk)
                    return;
                if (!batch.isEmpty())
                    emit found(batch);
                if (last) {
                    m_running = false;
                    emit finished();
                }
            },
            Qt::QueuedConnection);
    };
    QList<FoundFile> batch;
    QStringList folders{WithBackslash(QDir::toNativeSeparators(QDir(folder).absolutePath()))};
    QList<FileCalls::FolderEntry> entries;
    while (!m_stop && !folders.isEmpty()) {
        const QString dir = folders.takeLast();
        // A subfolder that cannot be read is passed over.
        if (!FileCalls::ReadFolder(dir, entries).isEmpty())
            continue;
        for (const FileCalls::FolderEntry& e : std::as_const(entries)) {
            if (e.info.isDir && subDirs)
                folders.append(WithBackslash(dir + e.name));
            if (!e.info.isFile)
                continue;
            batch.append({dir, e.name, e.info.size, e.info.modifiedSecs});
            if (batch.size() >= BatchSize)
                deliver(std::exchange(batch, {}), false);
        }
    }
    // Sent even when the batch is empty, so finished follows every walk that was not stopped.
    if (!m_stop)
        deliver(std::move(batch), true);
}
