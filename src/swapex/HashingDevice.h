#pragma once

// Passes every byte written on to another device and into a SHA-256 digest on the way, so that a
// file is hashed while it is written, without reading it again.

#include <QCryptographicHash>
#include <QIODevice>

class HashingDevice : public QIODevice {
public:
    explicit HashingDevice(QIODevice& target);

    bool isSequential() const override { return true; }
    // Lower-case hex digest of what was written so far.
    QString hexDigest() const;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    QIODevice& m_target;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};
