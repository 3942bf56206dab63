/*
 * Copies source into a staged file beside target in one-megabyte chunks and commits that batch of
 * one; any failure before commit returns false with the target unchanged.
 */
#include "FileCopy.h"

#include "DhExch.h"
#include "FileBatch.h"
#include "FileCalls.h"
#include "FileError.h"

#include <QFile>

namespace {

constexpr qint64 CopyChunk = 1024 * 1024;

}

bool CopyFileTo(const QString& source, const QString& target, bool failIfExists)
{
    LastOpFailed = false;
    if (failIfExists && FileCalls::Lstat(target).exists) {
        LastOpFailed = true;
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    try {
        FileBatch batch;
        StagedFile& out = batch.stage(target);
        QByteArray chunk;
        while (!(chunk = in.read(CopyChunk)).isEmpty())
            if (out.device().write(chunk) != chunk.size())
                return false;
        // An empty read ends the loop on errors too, so only this check tells a read failure from
        // the end of the file.
        if (in.error() != QFileDevice::NoError)
            return false;
        out.setModified(in.fileTime(QFileDevice::FileModificationTime));
        out.written();
        batch.commit();
        return true;
    } catch (const FileError&) {
        return false;
    }
}
