/*
 * Write-only device that forwards each write to a target device and hashes a copy of the written
 * bytes on a background thread. One slice at a time is handed over under the mutex, and the writer
 * waits until the previous slice is hashed, so each target write overlaps with the hashing of the
 * slice before it. hexDigest waits for the thread to go idle before reading the hash.
 */
#include "HashingDevice.h"

#include <utility>

HashingDevice::HashingDevice(QIODevice& target) : m_target(target), m_thread([this] { hashSlices(); })
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

HashingDevice::~HashingDevice()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HashingDevice::waitIdle(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [this] { return !m_busy && m_pending.isNull(); });
}

QString HashingDevice::hexDigest()
{
    std::unique_lock lock(m_mutex);
    waitIdle(lock);
    return QString::fromLatin1(m_hash.resultView().toByteArray().toHex());
}

qint64 HashingDevice::writeData(const char* data, qint64 size)
{
    const qint64 written = m_target.write(data, size);
    if (written < 0) {
        setErrorString(m_target.errorString());
        return -1;
    }
    std::unique_lock lock(m_mutex);
    waitIdle(lock);
    m_pending = QByteArray(data, written);
    lock.unlock();
    m_changed.notify_all();
    return written;
}

void HashingDevice::hashSlices()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_pending.isNull(); });
        // Stop is acted on only once no slice is pending, so the last write is still hashed before
        // the thread ends.
        if (m_pending.isNull())
            return;
        const QByteArray slice = std::exchange(m_pending, QByteArray());
        m_busy = true;
        lock.unlock();
        m_hash.addData(slice);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
