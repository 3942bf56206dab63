#include "DhExch.h"

#include "BuildConfig.h"
#include "FileRoutines.h"

#include <QDir>
#include <QFileInfo>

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
}

QString DllSegment()
{
    return BuildTag.left(2) == QLatin1String("32") ? QStringLiteral("SYSTEM32") : QStringLiteral("SYSTEM64");
}
