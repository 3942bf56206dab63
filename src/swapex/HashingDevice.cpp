#include "HashingDevice.h"

HashingDevice::HashingDevice(QIODevice& target) : m_target(target) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

QString HashingDevice::hexDigest() const { return QString::fromLatin1(m_hash.resultView().toByteArray().toHex()); }

qint64 HashingDevice::writeData(const char* data, qint64 size)
{
    const qint64 written = m_target.write(data, size);
    if (written < 0) {
        setErrorString(m_target.errorString());
        return -1;
    }
    m_hash.addData(QByteArrayView(data, written));
    return written;
}
