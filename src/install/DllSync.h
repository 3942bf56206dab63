#pragma once

#include "AccessSettings.h"
#include "FtpClient.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the DLL test shows while it fetches one file: the file's name and a gauge in bytes.
class DllSyncView {
public:
    virtual ~DllSyncView() = default;
    virtual void FetchStarted(const QString& name, qint64 size) = 0;
    virtual void FetchProgress(qint64 bytes) = 0;
    virtual void FetchFinished() = 0;
};

// Brings the DLLs of the server folders "Korvet5100/<folder>/" into a local directory (the
// program's). Each test opens its own connection and closes it at the end, whatever happens; an
// FTP or file failure passes on as FtpError or FileError (files fetched before it stay). A listed
// name this system cannot take is reported and skipped.
class DllSync {
public:
    DllSync(const FtpAccess& access, const QString& localDir, DllSyncView* view = nullptr,
            const FtpTimeouts& timeouts = {});

    // The server folders one test covers: the build's (DllSegment()), then segm when it differs.
    static QStringList Folders(const QString& segm);
    // "Korvet5100/" + folder + "/".
    static QString ServerPath(const QString& folder);

    // Fetches every file of the folder that is missing locally, of another size, or newer on the
    // server (to the second), and gives it the server's date. Ends with a 2 s pause.
    void TestFolder(const QString& folder);
    // First run: fetches only the files of the build's folder that are missing locally; their dates
    // stay as written. Ends with a 2 s pause.
    void FetchMissing();

private:
    bool Admissible(const QString& name) const;
    // Fetches the file of the listed size into local, dated modified (when valid); the bytes
    // received must be exactly size. Throws FtpError or FileError.
    void Fetch(FtpClient& ftp, const QString& remote, const QString& name, qint64 size, const QString& local,
               const QDateTime& modified);

    FtpAccess m_access;
    QString m_localDir;
    DllSyncView* m_view;
    FtpTimeouts m_timeouts;
};
