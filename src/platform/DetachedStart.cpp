#include "DetachedStart.h"

#include <QFileInfo>
#include <QProcess>

bool StartProcessDetached(const QString& program, const QStringList& arguments, const QString& workDir, QString* reason)
{
    QProcess process;
    // A bare name would be searched along PATH: the program is always named by its path.
    process.setProgram(QFileInfo(program).absoluteFilePath());
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    if (process.startDetached())
        return true;
    if (reason)
        *reason = process.errorString();
    return false;
}
