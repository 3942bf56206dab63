#include "DhExch.h"

#include "BuildConfig.h"
#include "FileRoutines.h"
#include "TextRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringConverter>

QString ProgDir;
QString ProgExe;
QString ProgFileName;
QString ProgStem;
QString TempDir;
TBazSQL DbKind = bzPG;
bool LastOpFailed = false;
bool BraceRewrite = true;
bool ExitForUpdate = false;
QString LastPassMd5;

const QString BuildTag = QStringLiteral(KOR_BUILD_TAG);
const QString InstPassMd5 = QStringLiteral(KOR_INST_PASS_MD5);

namespace {

// TEMP, else TMPDIR, else the system temporary folder: never the filesystem root by accident.
QString temporaryFolder()
{
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.trimmed().isEmpty())
            return value;
    }
    return QDir::tempPath();
}

const qint64 RotateAbove = 300000;

}

void InitDhExch(const QString& programFile)
{
    const QFileInfo info(programFile);
    ProgDir = WithBackslash(QDir::toNativeSeparators(info.absolutePath()));
    ProgExe = QDir::toNativeSeparators(info.absoluteFilePath());
    ProgFileName = info.fileName();
    ProgStem = info.completeBaseName();
    ExitForUpdate = false;
    TempDir = WithBackslash(temporaryFolder());
    BraceRewrite = true;
    WriteExecLog();
}

void WriteExecLog()
{
    if (!UpperText(ProgDir).contains(QLatin1String("QTM")))
        return;
    const QChar sep = QDir::separator();
    const qsizetype cut = ProgDir.indexOf(sep, 3);
    if (cut < 0)
        return;
    const QString logDir = ProgDir.left(cut + 1) + QLatin1String("_WykLog");
    // A folder that cannot be made or a log that cannot be written must not stop the program.
    QDir().mkpath(logDir);
    const QString logFile = WithBackslash(logDir) + QLatin1String("WykonPrg.log");

    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString dateText = locale.toString(now.date(), QLocale::ShortFormat);
    const QString stamp = dateText + QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm:ss"));

    qint64 size = 0;
    QDateTime date;
    GetFileSizeDate(logFile, size, date);
    if (size > RotateAbove) {
        // One archive a day, named after the date alone; a regional format may separate its parts
        // with slashes, which must not turn the name into a path.
        QString day = dateText.left(10);
        for (const QChar c : {QLatin1Char('-'), QLatin1Char('/'), QLatin1Char('\\')})
            day.replace(c, QLatin1Char('_'));
        const QString archive = WithBackslash(logDir) + QLatin1String("WykonPrg_") + day + QLatin1String(".log");
        CopyFileTo(logFile, WithBackslash(TempDir) + QLatin1String("WykonPrg.log"), false);
        CopyFileTo(logFile, archive, true);
        QFile::remove(logFile);
    }

    QFile file(logFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray line = encoder.encode(stamp + QLatin1String(" - ") + ProgExe + QLatin1String("\r\n"));
    file.write(line);
    file.close();
}

bool CopyFileTo(const QString& source, const QString& target, bool failIfExists)
{
    LastOpFailed = false;
    if (QFileInfo::exists(target)) {
        if (failIfExists) {
            LastOpFailed = true;
            return false;
        }
        if (!QFile::remove(target))
            return false;
    }
    return QFile::copy(source, target);
}

QString DllSegment()
{
    return BuildTag.left(2) == QLatin1String("32") ? QStringLiteral("SYSTEM32") : QStringLiteral("SYSTEM64");
}
