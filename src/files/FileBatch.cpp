#include "FileBatch.h"

#include "FileCalls.h"
#include "FileError.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <utility>

StagedFile& FileBatch::stage(const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!m_cleanedFolders.contains(folder)) {
        StagedFile::RemoveLeftovers(folder);
        m_cleanedFolders.insert(folder);
    }
    m_staged.push_back(std::make_unique<StagedFile>(target));
    return *m_staged.back();
}

void FileBatch::commit() { commitFirst(count()); }

void FileBatch::commitFirst(qsizetype count)
{
    // Taken out first: whatever is not placed when this returns or throws is removed.
    std::vector<std::unique_ptr<StagedFile>> staged = std::exchange(m_staged, {});
    staged.resize(size_t(std::clamp<qsizetype>(count, 0, qsizetype(staged.size()))));
    // Every write-back was started when its file was written, so one wait covers most of them.
    for (const auto& file : staged)
        file->flush();
    // Each folder renamed into is synced once, also after a failed rename.
    QHash<QString, bool> folders;
    const auto syncFolders = qScopeGuard([&] {
        for (auto it = folders.cbegin(); it != folders.cend(); ++it)
            FileCalls::SyncFolder(it.key());
    });
    for (const auto& file : staged) {
        file->place();
        folders.insert(QFileInfo(file->target()).absolutePath(), true);
    }
}

void FileBatch::abandon() { m_staged.clear(); }

void WriteWholeFile(const QString& target, const QByteArray& bytes, const QDateTime& modified)
{
    FileBatch batch;
    StagedFile& file = batch.stage(target);
    if (file.device().write(bytes) != bytes.size())
        throw FileError(target, file.device().errorString());
    file.setModified(modified);
    batch.commit();
}
