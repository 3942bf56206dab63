#pragma once

// Passes every byte written on to another device and into a SHA-256 digest on the way, so that a
// file is hashed while it is written, without reading it again. The digest is computed on a thread
// of its own, one write behind: the next slice is fetched and written while the last one is hashed,
// and memory holds at most one slice's copy beside the writer's own.

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>

#include <condition_variable>
#include <mutex>
#include <thread>

class HashingDevice : public QIODevice {
public:
    explicit HashingDevice(QIODevice& target);
    ~HashingDevice() override;
    HashingDevice(const HashingDevice&) = delete;
    HashingDevice& operator=(const HashingDevice&) = delete;

    bool isSequential() const override { return true; }
    // Lower-case hex digest of what was written so far (waits for the slice being hashed).
    QString hexDigest();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void hashSlices();
    // Waits until the hashing thread has taken up and finished the slice handed to it.
    void waitIdle(std::unique_lock<std::mutex>& lock);

    QIODevice& m_target;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_pending;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
