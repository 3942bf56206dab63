#include "FileInstall.h"

#include "BodyStream.h"
#include "BusyCursor.h"
#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "FileRoutines.h"
#include "FolderSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

InstallError cannotWrite(const QString& path, const QString& cause)
{
    return InstallError(QStringLiteral("Nie można zapisać pliku ") + path + QStringLiteral(": ") + cause);
}

}

// A body written beside its target under a hidden temporary name; removed again unless placed.
class StagedFile {
public:
    explicit StagedFile(const QString& target) : m_target(target)
    {
        const QFileInfo info(target);
        const QString stem = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
        do {
            m_file.setFileName(stem + QString::number(QRandomGenerator::global()->generate(), 36));
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
                break;
        } while (QFileInfo::exists(m_file.fileName())); // a name taken: another one
        if (!m_file.isOpen())
            throw InstallError(QStringLiteral("Nie można utworzyć pliku ") + target + QStringLiteral(": ")
                               + m_file.errorString());
        if (info.exists())
            m_file.setPermissions(info.permissions()); // as the file it replaces
    }
    ~StagedFile()
    {
        if (!m_placed)
            m_file.remove();
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    QFile& file() { return m_file; }
    const QString& target() const { return m_target; }

    // After the last byte: the write-back starts now, so that the flush of the batch finds it
    // mostly done; the catalogue date goes with the file when it is renamed.
    void written(const QDateTime& date)
    {
        ::sync_file_range(m_file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE); // a hint; flush() reports
        SetFileDate(m_file.fileName(), date);
    }

    // Waits until the data is on the disk and closes the file.
    void flush()
    {
        if (::fdatasync(m_file.handle()) != 0)
            throw cannotWrite(m_target, systemError());
        m_file.unsetError();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            throw cannotWrite(m_target, m_file.errorString());
    }

    // Renames the file over its target; the cause when that fails, else empty.
    QString place()
    {
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData())
            != 0)
            return systemError();
        m_placed = true;
        return {};
    }

private:
    QString m_target;
    QFile m_file;
    bool m_placed = false;
};

bool IsUnsafeFileName(const QString& naz)
{
    const QString name = naz.trimmed();
    return name == QLatin1String(".") || name == QLatin1String("..") || naz.contains(QLatin1Char('/'))
           || naz.contains(QLatin1Char('\\'));
}

FileRowBatch::FileRowBatch(DbConnection& connection, const QString& progDir)
    : m_connection(connection), m_progDir(progDir)
{
}

FileRowBatch::~FileRowBatch() = default;

FileRowResult FileRowBatch::add(qint64 id, const QString& kat, const QString& naz, const QDateTime& data)
{
    try {
        return stage(id, kat, naz, data);
    } catch (...) {
        // The rows before stay installed. The row's own error is the one reported: files that
        // cannot be placed now stay as they were.
        try {
            commit();
        } catch (const std::exception&) {
        }
        throw;
    }
}

FileRowResult FileRowBatch::stage(qint64 id, const QString& kat, const QString& naz, const QDateTime& data)
{
    const QString target = TargetDirectory(kat, m_progDir);
    if (IsDirectoryRow(naz)) {
        if (!QDir().mkpath(target))
            throw InstallError(QStringLiteral("Nie można utworzyć katalogu ") + target);
        return FileRowResult::DirectoryMade;
    }
    if (IsUnsafeFileName(naz))
        throw InstallError(QStringLiteral("Odrzucono nazwę pliku \"") + naz + QStringLiteral("\" (katalog ") + kat
                           + QStringLiteral("): nazwa pliku nie może zawierać katalogu ani \"..\""));

    const QString path = target + naz;
    if (m_targets.contains(path))
        commit(); // a second row for the same file is judged against what the first one wrote
    if (QFileInfo::exists(path) && !(FileDateText(path) < DateTimeText(data)))
        return FileRowResult::UpToDate;
    auto staged = std::make_unique<StagedFile>(path);
    {
        BusyCursor busy;
        m_bytes += readBodyInto(m_connection, id, staged->file(), path);
    }
    staged->written(data);
    m_staged.push_back(std::move(staged));
    m_targets.insert(path);
    if (m_staged.size() >= size_t(MaxFiles) || m_bytes >= MaxBytes)
        commit();
    return FileRowResult::Written;
}

void FileRowBatch::commit()
{
    // Taken out first: whatever is not placed when this returns or throws is removed.
    const std::vector<std::unique_ptr<StagedFile>> staged = std::exchange(m_staged, {});
    m_targets.clear();
    m_bytes = 0;
    // Every write-back was started when its file was staged, so one wait covers most of them.
    for (const auto& file : staged)
        file->flush();
    // Then renamed in order; each folder renamed into is synced once, also after a failed rename.
    QHash<QString, QString> fileInFolder;
    const auto syncFolders = qScopeGuard([&] {
        for (const QString& path : std::as_const(fileInFolder))
            SyncParentFolder(path);
    });
    for (const auto& file : staged) {
        const QString cause = file->place();
        if (!cause.isEmpty())
            throw cannotWrite(file->target(), cause);
        fileInFolder.insert(QFileInfo(file->target()).path(), file->target());
    }
}

FileRowResult InstallFileRow(DbConnection& connection, qint64 id, const QString& kat, const QString& naz,
                             const QDateTime& data, const QString& progDir)
{
    FileRowBatch batch(connection, progDir);
    const FileRowResult result = batch.add(id, kat, naz, data);
    batch.commit();
    return result;
}
