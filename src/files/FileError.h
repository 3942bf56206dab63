#pragma once

#include <QString>
#include <stdexcept>

// A file that cannot be read, written or placed: the path and the system's cause.
class FileError : public std::runtime_error {
public:
    FileError(const QString& path, const QString& cause)
        : std::runtime_error(QString(path + QLatin1String(": ") + cause).toStdString()), m_path(path), m_cause(cause)
    {
    }

    const QString& path() const { return m_path; }
    const QString& cause() const { return m_cause; }

private:
    QString m_path;
    QString m_cause;
};
