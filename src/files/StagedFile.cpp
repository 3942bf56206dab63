#include "StagedFile.h"

#include "FileCalls.h"
#include "FileError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

const QString Prefix = QStringLiteral(".~kor5100.");

// An ELF program or a script: the bytes themselves say the file is to be run.
bool LooksExecutable(const QByteArray& head)
{
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
}

QString FolderOf(const QString& target) { return QFileInfo(target).absolutePath(); }

}

StagedFile::StagedFile(const QString& target) : m_target(target)
{
    const QString folder = FolderOf(target);
    QString cause;
    m_fd = FileCalls::OpenUnnamed(folder, cause);
    if (m_fd < 0) {
        // A file system without unnamed files: a hidden name of the fixed prefix, never a link.
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_named = namedPath();
            m_fd = FileCalls::OpenNew(m_named, cause);
        }
        if (m_fd < 0) {
            m_named.clear();
            throw FileError(target, cause);
        }
    }
    m_device = std::make_unique<StagedDevice>(m_fd);
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

StagedFile::~StagedFile() { release(); }

qint64 StagedDevice::writeData(const char* data, qint64 size)
{
    QString cause;
    const qint64 written = FileCalls::Write(m_fd, data, size, cause);
    if (written < 0)
        setErrorString(cause);
    return written;
}

void StagedFile::release()
{
    m_device.reset();
    FileCalls::Close(m_fd);
    m_fd = -1;
    if (!m_placed && !m_named.isEmpty())
        FileCalls::Remove(m_named);
    m_named.clear();
}

QString StagedFile::namedPath() const
{
    return FolderOf(m_target) + QLatin1Char('/') + Prefix + QString::number(FileCalls::ProcessId()) + QLatin1Char('.')
           + QString::number(QRandomGenerator::global()->generate64(), 36);
}

void StagedFile::written() { FileCalls::StartWriteBack(m_fd); }

void StagedFile::flush()
{
    QString cause = FileCalls::DataSync(m_fd);
    if (!cause.isEmpty())
        throw FileError(m_target, cause);
    // A file that replaces another keeps its mode; a new one is a program only when it is one.
    const FileCalls::EntryInfo old = FileCalls::Lstat(m_target);
    uint mode = FileCalls::Mode(m_fd);
    if (old.isFile)
        mode = old.mode;
    else if (!m_program && !LooksExecutable(FileCalls::ReadHead(m_fd, 4)))
        mode &= ~0111u;
    cause = FileCalls::SetMode(m_fd, mode);
    if (cause.isEmpty() && m_modified.isValid())
        cause = FileCalls::SetModified(m_fd, m_modified.toSecsSinceEpoch());
    if (!cause.isEmpty())
        throw FileError(m_target, cause);
}

void StagedFile::place()
{
    QString cause;
    if (m_named.isEmpty()) {
        // Straight under the target's name when it is free; else a name of our own, renamed over.
        if (!FileCalls::Lstat(m_target).exists && FileCalls::LinkUnnamed(m_fd, m_target).isEmpty()) {
            m_placed = true;
            return;
        }
        m_named = namedPath();
        cause = FileCalls::LinkUnnamed(m_fd, m_named);
        if (!cause.isEmpty()) {
            m_named.clear();
            throw FileError(m_target, cause);
        }
    }
    cause = FileCalls::RenameOver(m_named, m_target);
    if (!cause.isEmpty())
        throw FileError(m_target, cause);
    m_placed = true;
}

QString StagedFile::LeftoverPrefix() { return Prefix; }

void StagedFile::RemoveLeftovers(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({Prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // ".~kor5100.<process id>.<random>": a live process may still be writing it.
        const QString pid = name.mid(Prefix.size()).section(QLatin1Char('.'), 0, 0);
        bool ok = false;
        const qint64 id = pid.toLongLong(&ok);
        if (ok && FileCalls::ProcessAlive(id))
            continue;
        FileCalls::Remove(dir.filePath(name));
    }
}
