#include "FtpClient.h"

#include "CurlReason.h"
#include "FtpError.h"
#include "SpeedFloor.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QUrl>

#include <exception>

namespace {

// A listing longer than this is no DLL folder: refused rather than held in memory.
constexpr qint64 ListingCap = 16 * 1024 * 1024;
// Longest sleep between two looks at a running transfer. libcurl's own loop may sleep a whole
// second after a passive reply before it opens the data connection; this keeps that short.
constexpr int PollMs = 10;

// Asked for no body, curl still passes the reply to SIZE on as a "Content-Length:" line: a few
// bytes, dropped.
constexpr qint64 SizeReplyCap = 4096;

// "1 KB/s" for whole kilobytes, else "100 B/s".
QString RateText(qint64 bytesPerSecond)
{
    return bytesPerSecond % 1024 == 0 ? QStringLiteral("%1 KB/s").arg(bytesPerSecond / 1024)
                                      : QStringLiteral("%1 B/s").arg(bytesPerSecond);
}

}

struct FtpClient::Transfer {
    QIODevice* sink = nullptr; // where the data goes; null discards it
    QString sinkName;          // the sink as errors name it
    qint64 cap = 0;
    qint64 received = 0;
    bool capExceeded = false;
    bool writeFailed = false;
    SpeedFloor floor; // requests with a body only: SIZE and MDTM carry none
    QElapsedTimer clock;
    bool tooSlow = false;
    Progress progress;
    std::exception_ptr thrown; // from the progress callback, rethrown once curl has returned
    CURLMcode multiResult = CURLM_OK;
    CURLcode result = CURLE_OK;
};

size_t FtpClient::WriteChunk(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 length = static_cast<qint64>(size * count);
    // Any return other than the length makes curl abort the transfer.
    if (t->received + length > t->cap) {
        t->capExceeded = true;
        return 0;
    }
    if (t->sink && t->sink->write(data, length) != length) {
        t->writeFailed = true;
        return 0;
    }
    t->received += length;
    return static_cast<size_t>(length);
}

int FtpClient::ReportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->floor.TooSlow(t->clock.elapsed(), t->received)) {
        t->tooSlow = true;
        return 1;
    }
    if (!t->progress)
        return 0;
    // No exception may cross libcurl's C frames.
    try {
        t->progress(t->received);
    } catch (...) {
        t->thrown = std::current_exception();
        return 1;
    }
    return 0;
}

FtpClient::FtpClient(const FtpAccess& access, const FtpTimeouts& timeouts)
    : m_access(access), m_timeouts(timeouts)
{
}

QString FtpClient::server() const { return m_access.host + QLatin1Char(':') + QString::number(m_access.port); }

void FtpClient::Prepare(const QString& path, Transfer& transfer)
{
    QUrl base;
    base.setScheme(QStringLiteral("ftp"));
    base.setHost(m_access.host);
    base.setPort(m_access.port);
    if (!base.isValid() || base.host().isEmpty())
        throw FtpError(server(), QStringLiteral("niepoprawna nazwa serwera"));
    // Each path segment fully percent-encoded: a ";" left as is would pass a ";type=" to curl.
    QByteArray url = base.toEncoded() + '/';
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            url += '/';
        url += QUrl::toPercentEncoding(segments.at(i));
    }

    CURL* h = m_curl.get();
    // Every request starts from the same option set; the open connection lives in m_multi.
    curl_easy_reset(h);
    m_error[0] = '\0';
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, m_access.user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, m_access.password.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeouts.connectMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_timeouts.responseSecs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteChunk);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, ReportProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
}

void FtpClient::Run(Transfer& transfer)
{
    CURLM* multi = m_multi.get();
    CURL* easy = m_curl.get();
    CURLMcode mc = curl_multi_add_handle(multi, easy);
    int running = 1;
    transfer.clock.start();
    while (mc == CURLM_OK && running) {
        mc = curl_multi_perform(multi, &running);
        if (mc == CURLM_OK && running)
            mc = curl_multi_poll(multi, nullptr, 0, PollMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE)
            transfer.result = msg->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    transfer.multiResult = mc;
}

void FtpClient::Check(const QString& path, const Transfer& transfer) const
{
    if (transfer.thrown)
        std::rethrow_exception(transfer.thrown);
    if (transfer.tooSlow)
        throw FtpError(server(), path + QStringLiteral(": transfer wolniejszy niż %1 przez %2 s")
                                            .arg(RateText(m_timeouts.lowSpeedBytes))
                                            .arg(m_timeouts.lowSpeedSecs));
    if (transfer.capExceeded)
        throw FtpError(server(), path + QStringLiteral(": serwer przysłał więcej niż %1 bajtów").arg(transfer.cap));
    if (transfer.writeFailed)
        throw FtpError(server(), QStringLiteral("nie można zapisać pliku ") + transfer.sinkName + QLatin1String(": ")
                                     + transfer.sink->errorString());
    if (transfer.multiResult != CURLM_OK)
        throw FtpError(server(), path + QStringLiteral(": błąd przesyłania"),
                       QString::fromUtf8(curl_multi_strerror(transfer.multiResult)));
    if (transfer.result != CURLE_OK) {
        const QString cause =
            m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl_easy_strerror(transfer.result));
        throw FtpError(server(), path + QLatin1String(": ") + CurlReason(transfer.result), cause);
    }
}

void FtpClient::Perform(const QString& path, Transfer& transfer)
{
    Run(transfer);
    Check(path, transfer);
}

bool FtpClient::Listing(const QString& folder, const char* command, QByteArray& reply)
{
    QBuffer buffer(&reply);
    buffer.open(QIODevice::WriteOnly);
    Transfer t;
    t.sink = &buffer;
    t.sinkName = folder;
    t.cap = ListingCap;
    t.floor = SpeedFloor(m_timeouts.lowSpeedBytes, m_timeouts.lowSpeedSecs);
    Prepare(folder, t);
    curl_easy_setopt(m_curl.get(), CURLOPT_CUSTOMREQUEST, command);
    Run(t);
    long code = 0;
    curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &code);
    // 500 "unknown command", 502 "not implemented".
    if (t.result == CURLE_FTP_COULDNT_RETR_FILE && (code == 500 || code == 502))
        return false;
    Check(folder, t);
    return true;
}

bool FtpClient::Probe(const QString& path, FtpEntry& e, bool missingFails)
{
    Transfer t;
    t.cap = SizeReplyCap;
    Prepare(path, t);
    CURL* h = m_curl.get();
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    Run(t);
    if (t.result == CURLE_REMOTE_FILE_NOT_FOUND && !missingFails)
        return false;
    Check(path, t);
    curl_off_t length = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        e.size = length;
    // MDTM answers in UTC; curl gives -1 when the server told no time.
    curl_off_t secs = -1;
    if (curl_easy_getinfo(h, CURLINFO_FILETIME_T, &secs) == CURLE_OK && secs >= 0)
        e.modified = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    return true;
}

QList<FtpEntry> FtpClient::List(const QString& folder)
{
    QByteArray reply;
    if (!m_mlsdMissing) {
        if (Listing(folder, "MLSD", reply))
            return ParseMlsd(reply);
        m_mlsdMissing = true;
        reply.clear();
    }
    if (!Listing(folder, "LIST", reply))
        throw FtpError(server(), folder + QStringLiteral(": serwer nie zna ani MLSD, ani LIST"));
    QList<FtpEntry> entries = ParseList(reply, QDateTime::currentDateTimeUtc().date());
    for (FtpEntry& e : entries) {
        if (e.type != QLatin1String("file") && e.type != QLatin1String("link"))
            continue;
        // The listing's size and date are approximate: a server without SIZE or MDTM leaves them
        // unknown rather than wrong.
        e.size = -1;
        e.modified = {};
        if (Probe(folder + e.name, e, e.type == QLatin1String("file")))
            e.type = QStringLiteral("file");
    }
    return entries;
}

qint64 FtpClient::Size(const QString& path)
{
    FtpEntry e;
    Probe(path, e, true);
    return e.size;
}

qint64 FtpClient::Download(const QString& path, QIODevice& sink, const QString& sinkName, qint64 maxBytes,
                          const Progress& progress)
{
    Transfer t;
    t.sink = &sink;
    t.sinkName = sinkName;
    t.cap = maxBytes;
    t.floor = SpeedFloor(m_timeouts.lowSpeedBytes, m_timeouts.lowSpeedSecs);
    t.progress = progress;
    Prepare(path, t);
    Perform(path, t);
    if (progress)
        progress(t.received);
    return t.received;
}
