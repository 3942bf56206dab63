#pragma once

#include <QString>
#include <stdexcept>

// A failed FTP request: the server (host:port), the cause in the user's words and, where a library
// said more, its own words as a detail. Never holds credentials.
class FtpError : public std::runtime_error {
public:
    FtpError(const QString& server, const QString& cause, const QString& detail = {})
        : std::runtime_error(QString(QLatin1String("FTP ") + server + QLatin1String(": ") + cause
                                     + (detail.isEmpty() ? QString() : QLatin1String(" (") + detail + u')'))
                                 .toStdString()),
          m_server(server), m_cause(cause), m_detail(detail)
    {
    }

    const QString& server() const { return m_server; }
    const QString& cause() const { return m_cause; }
    const QString& detail() const { return m_detail; }

private:
    QString m_server;
    QString m_cause;
    QString m_detail;
};
