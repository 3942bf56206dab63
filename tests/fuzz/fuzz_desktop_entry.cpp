// Launchers: for any target, arguments, name and folder (the input's parts between NUL bytes) the
// entry written reads back, as a desktop reads it, to exactly what was given.

#include "CommandTail.h"
#include "DesktopEntry.h"
#include "DesktopEntryReader.h"
#include "FuzzCheck.h"

#include <QTemporaryDir>

#include <cstdint>

using namespace DesktopEntryReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    if (parts.size() < 4)
        return 0;
    const QString target = QString::fromUtf8(parts.at(0));
    const QString tail = QString::fromUtf8(parts.at(1));
    const QString name = QString::fromUtf8(parts.at(2));
    const QString folder = QString::fromUtf8(parts.at(3));
    // A name the file system takes and a program to start.
    if (target.trimmed().isEmpty() || name.trimmed().isEmpty() || name.contains(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('.')) || QFile::encodeName(name).size() > 200)
        return 0;
    static QTemporaryDir dir;
    const QString link = dir.filePath(name + QStringLiteral(".desktop"));
    if (!WriteDesktopEntry(link, target, tail, folder))
        return 0;
    QFile file(link);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    file.remove();
    FUZZ_CHECK(value(entry, QStringLiteral("Name")) == name);
    FUZZ_CHECK(value(entry, QStringLiteral("Path")) == folder);
    const QStringList started =
        target.contains(QLatin1Char('%')) ? QStringList{QStringLiteral("/usr/bin/env"), target} : QStringList{target};
    FUZZ_CHECK(execWords(value(entry, QStringLiteral("Exec"))) == started + SplitCommandTail(tail));
    return 0;
}
