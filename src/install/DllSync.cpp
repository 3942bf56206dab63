#include "DllSync.h"

#include "DhExch.h"
#include "FileRoutines.h"
#include "MessageRoutines.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The pause that ends every test.
constexpr int FinalPauseMs = 2000;

void Pump()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Folders of the server are no DLLs; only files are compared and fetched.
bool IsFile(const FtpEntry& e) { return e.type.isEmpty() || e.type == QLatin1String("file"); }

// The files of the server folder remote, in the listing's order.
QList<FtpEntry> ListFiles(FtpClient& ftp, const QString& remote)
{
    QList<FtpEntry> files;
    for (const FtpEntry& e : ftp.List(remote)) {
        if (IsFile(e))
            files.append(e);
        Pump();
    }
    return files;
}

// The stamp compared with the server's: the local last write in whole seconds.
qint64 LocalStamp(const QFileInfo& info)
{
    const qint64 ms = info.lastModified().toMSecsSinceEpoch();
    return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

bool NeedsFetch(const FtpEntry& e, const QString& local)
{
    const QFileInfo info(local);
    if (!info.exists() || e.size != info.size())
        return true;
    return e.modified.isValid() && e.modified.toSecsSinceEpoch() > LocalStamp(info);
}

// Shows the window for one file and hides it again, also when the download fails.
class FetchShown {
public:
    FetchShown(DllSyncView* view, const QString& name, qint64 size) : m_view(view)
    {
        if (m_view)
            m_view->FetchStarted(name, size);
    }
    ~FetchShown()
    {
        if (m_view)
            m_view->FetchFinished();
    }
    FetchShown(const FetchShown&) = delete;
    FetchShown& operator=(const FetchShown&) = delete;

private:
    DllSyncView* m_view;
};

}

DllSync::DllSync(const FtpAccess& access, const QString& localDir, DllSyncView* view,
                 const FtpTimeouts& timeouts)
    : m_access(access), m_localDir(localDir), m_view(view), m_timeouts(timeouts)
{
}

QStringList DllSync::Folders(const QString& segm)
{
    const QString own = DllSegment();
    return segm == own ? QStringList{own} : QStringList{own, segm};
}

QString DllSync::ServerPath(const QString& folder)
{
    return QLatin1String("Korvet5100/") + folder + QLatin1Char('/');
}

// A listed name is joined to the program directory: one that could lead out of it is refused.
bool DllSync::Admissible(const QString& name) const
{
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)))
        return true;
    ShowMsg(QLatin1String("Niedozwolona nazwa pliku ") + name + QLatin1String(" na FTP !"));
    return false;
}

bool DllSync::Fetch(FtpClient& ftp, const QString& remote, const QString& name, qint64 size, const QString& local)
{
    const FetchShown shown(m_view, name, size);
    if (size <= 0) {
        ShowMsg(QLatin1String("Brak pliku ") + name + QLatin1String(" na FTP !"));
        return false;
    }
    ftp.Download(remote + name, local, size, [this](qint64 bytes) {
        if (m_view)
            m_view->FetchProgress(bytes);
        Pump();
    });
    return true;
}

void DllSync::TestFolder(const QString& folder)
{
    FtpClient ftp(m_access, m_timeouts);
    const QString remote = ServerPath(folder);
    // Every listed file is tested, however many there are (the original table stopped at 200).
    for (const FtpEntry& e : ListFiles(ftp, remote)) {
        Pump();
        if (!Admissible(e.name))
            continue;
        const QString local = WithBackslash(m_localDir) + e.name;
        if (NeedsFetch(e, local) && Fetch(ftp, remote, e.name, e.size, local) && e.modified.isValid())
            SetFileDate(local, e.modified);
    }
    Pump();
    DelayMs(FinalPauseMs);
}

void DllSync::FetchMissing()
{
    FtpClient ftp(m_access, m_timeouts);
    const QString remote = ServerPath(DllSegment());
    for (const FtpEntry& e : ListFiles(ftp, remote)) {
        Pump();
        if (!Admissible(e.name))
            continue;
        const QString local = WithBackslash(m_localDir) + e.name;
        if (!QFileInfo::exists(local))
            Fetch(ftp, remote, e.name, ftp.Size(remote + e.name), local);
    }
    Pump();
    DelayMs(FinalPauseMs);
}
