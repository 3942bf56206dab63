#pragma once

#include <QString>
#include <stdexcept>

// A failed FTP request: the server (host:port) and the cause. Never holds credentials.
class FtpError : public std::runtime_error {
public:
    FtpError(const QString& server, const QString& cause)
        : std::runtime_error(QString(QLatin1String("FTP ") + server + QLatin1String(": ") + cause).toStdString()),
          m_server(server), m_cause(cause)
    {
    }

    const QString& server() const { return m_server; }
    const QString& cause() const { return m_cause; }

private:
    QString m_server;
    QString m_cause;
};
