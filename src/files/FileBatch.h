#pragma once

// Files written together, so that the disk is waited for once per batch, not once per file:
//
//   FileBatch batch;
//   StagedFile& f = batch.stage(target);   // in target's folder, nothing visible yet
//   f.device().write(...);                 // or stream into it
//   f.setModified(date);
//   batch.commit();                        // data on the disk, then the renames, then one sync per folder
//
// A target is only ever replaced by a complete, flushed file with its mode and date; what is not
// committed (an error, abandon(), the batch destroyed, the process killed) leaves the targets as
// they were and no staged file behind.

#include "StagedFile.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class FileBatch {
public:
    FileBatch() = default;
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // A new staged file for target, in the batch's order. The first file staged into a folder
    // removes the leftovers of killed processes there. Throws FileError.
    StagedFile& stage(const QString& target);

    // Puts every staged file in place, in order. Throws FileError when one cannot be flushed or
    // placed: those placed before it stay, the others are abandoned.
    void commit();
    // Puts in place the first count staged files (see commit()) and abandons the rest.
    void commitFirst(qsizetype count);
    void abandon();

    qsizetype count() const { return qsizetype(m_staged.size()); }
    bool isEmpty() const { return m_staged.empty(); }

private:
    std::vector<std::unique_ptr<StagedFile>> m_staged;
    QSet<QString> m_cleanedFolders;
};

// bytes as the whole content of target, through a batch of one: for the small files the program
// writes itself (parameter files, icons, launchers). Throws FileError.
void WriteWholeFile(const QString& target, const QByteArray& bytes, const QDateTime& modified = {});
