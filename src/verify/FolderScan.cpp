#include "FolderScan.h"

#include "DateTimeText.h"
#include "FileRoutines.h"

#include <QDir>
#include <QDirIterator>
#include <QThread>

#include <utility>

FolderScan::FolderScan(QObject* parent) : QObject(parent) {}

FolderScan::~FolderScan() { cancel(); }

void FolderScan::cancel()
{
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
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    subDirs ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QList<FoundFile> batch;
    QString path;
    QString dir; // shared by the files of one folder
    while (!m_stop && it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.absolutePath() != path) {
            path = info.absolutePath();
            dir = WithBackslash(QDir::toNativeSeparators(path));
        }
        batch.append({dir, info.fileName(), info.size(),
                      QDateTime::fromSecsSinceEpoch(info.lastModified().toSecsSinceEpoch(), WorkstationZone())});
        if (batch.size() >= BatchSize)
            deliver(std::exchange(batch, {}), false);
    }
    if (!m_stop)
        deliver(std::move(batch), true);
}
