#pragma once

#include "AccessSettings.h"
#include "CurlHandle.h"
#include "FtpListing.h"

#include <QString>

class QIODevice;
#include <functional>

// Limits that keep an unreachable, stalled or trickling server from hanging the program.
struct FtpTimeouts {
    int connectMs = 5000;      // TCP connect and login
    int responseSecs = 20;     // longest wait for any reply of the server
    int lowSpeedBytes = 1024;  // a listing or download slower than this many bytes a second ...
    int lowSpeedSecs = 30;     // ... over this long is abandoned
};

// FTP client of the DLL server: passive mode, binary transfers, no proxy. All requests of one
// client run over one control connection, opened by the first request and closed with the client.
// Every failure is an FtpError naming the server and the cause.
class FtpClient {
public:
    // Bytes received so far; called often during a download (also while it waits), so the caller
    // can pump its message queue there.
    using Progress = std::function<void(qint64 bytes)>;

    explicit FtpClient(const FtpAccess& access, const FtpTimeouts& timeouts = {});
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // "host:port", as errors name the server.
    QString server() const;

    // Listing of folder ("a/b/", relative to the login folder) by MLSD. A server that does not know
    // MLSD (vsftpd) is listed by LIST instead, and each file's exact size and date are asked by SIZE
    // and MDTM, as LIST shows neither exactly; a link that leads to a file counts as that file.
    QList<FtpEntry> List(const QString& folder);
    // Size of the file at path by the SIZE command; -1 when the server tells none.
    qint64 Size(const QString& path);
    // Downloads path into sink (named sinkName in errors) and returns the bytes received. More than
    // maxBytes from the server aborts the download.
    qint64 Download(const QString& path, QIODevice& sink, const QString& sinkName, qint64 maxBytes,
                    const Progress& progress = {});

private:
    struct Transfer;

    void Prepare(const QString& path, Transfer& transfer);
    // Runs the prepared request, keeping its outcome in transfer.
    void Run(Transfer& transfer);
    // Throws the FtpError for a request that failed.
    void Check(const QString& path, const Transfer& transfer) const;
    void Perform(const QString& path, Transfer& transfer);
    // The listing reply of folder by the command; false when the server does not know the command.
    bool Listing(const QString& folder, const char* command, QByteArray& reply);
    // Size and date of the file at path by SIZE and MDTM, into e; false when the server has no file
    // there (a folder, a link leading nowhere) and missingFails is false.
    bool Probe(const QString& path, FtpEntry& e, bool missingFails);
    static size_t WriteChunk(char* data, size_t size, size_t count, void* user);
    static int ReportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    CurlHandle m_curl;
    CurlMulti m_multi; // declared last, so it goes first and closes the connection it keeps
    FtpAccess m_access;
    FtpTimeouts m_timeouts;
    bool m_mlsdMissing = false; // the server refused MLSD once: it is not asked again
    char m_error[CURL_ERROR_SIZE] = {};
};
