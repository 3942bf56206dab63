#include "DllSync.h"

#include "DhExch.h"
#include "FileBatch.h"
#include "FileCalls.h"
#include "FileRoutines.h"
#include "FtpError.h"
#include "MessageRoutines.h"

#include <QCoreApplication>
#include <QFile>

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

// Missing, of another size or older (to the second) than the server's. The local entry is judged
// itself: a link is no DLL and is replaced, never followed.
bool NeedsFetch(const FtpEntry& e, const QString& local)
{
    const FileCalls::EntryInfo info = FileCalls::Lstat(local);
    if (!info.isFile || e.size != info.size)
        return true;
    return e.modified.isValid() && e.modified.toSecsSinceEpoch() > info.modifiedSecs;
}

// The longest file name this system takes, in the bytes of its own encoding.
constexpr qsizetype NameMax = 255;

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

// A listed name is joined to the program directory: one that could lead out of it, that holds
// control characters or that this system cannot take is refused, and the test goes on.
bool DllSync::Admissible(const QString& name) const
{
    bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
                 && QFile::encodeName(name).size() <= NameMax;
    for (const QChar c : name)
        plain = plain && c != QLatin1Char('/') && c != QLatin1Char('\\') && c.category() != QChar::Other_Control;
    if (plain)
        return true;
    QString shown = name;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    ShowMsg(QLatin1String("Niedozwolona nazwa pliku ") + shown + QLatin1String(" na FTP !"));
    return false;
}

void DllSync::Fetch(FtpClient& ftp, const QString& remote, const QString& name, qint64 size, const QString& local,
                    const QDateTime& modified)
{
    const FetchShown shown(m_view, name, size);
    if (size <= 0) {
        ShowMsg(QLatin1String("Brak pliku ") + name + QLatin1String(" na FTP !"));
        return;
    }
    // Fetched beside the DLL it replaces, which stays as it was until the whole file is on the disk.
    FileBatch batch;
    StagedFile& file = batch.stage(local);
    const qint64 received = ftp.Download(remote + name, file.device(), local, size, [this](qint64 bytes) {
        if (m_view)
            m_view->FetchProgress(bytes);
        Pump();
    });
    if (received != size)
        throw FtpError(ftp.server(), remote + name + QStringLiteral(": odebrano %1 z %2 bajtów").arg(received).arg(size));
    file.setModified(modified);
    file.written();
    batch.commit();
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
        if (NeedsFetch(e, local))
            Fetch(ftp, remote, e.name, e.size, local, e.modified);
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
        if (!FileCalls::Lstat(local).exists)
            Fetch(ftp, remote, e.name, ftp.Size(remote + e.name), local, {});
    }
    Pump();
    DelayMs(FinalPauseMs);
}
