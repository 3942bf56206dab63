#pragma once

#include <QString>
#include <QStringList>

// Starts program by its path (no search), each argument as it is (no shell), in workDir, and
// does not wait for it, with environment ("NAME=value") added to this process's own; false when the system refused, with its reason in reason when given.
bool StartProcessDetached(const QString& program, const QStringList& arguments, const QString& workDir,
                          const QStringList& environment, QString* reason = nullptr);
