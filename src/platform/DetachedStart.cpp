#include "DetachedStart.h"

#include <QFileInfo>
#include <QProcess>

bool StartProcessDetached(const QString& program, const QStringList& arguments, const QString& workDir,
                          const QStringList& environment, QString* reason)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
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
