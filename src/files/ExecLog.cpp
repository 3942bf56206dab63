#include "ExecLog.h"

#include "AppendLine.h"
#include "DhExch.h"
#include "FileCopy.h"
#include "FileDates.h"
#include "FileRoutines.h"
#include "TextRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

const qint64 RotateAbove = 300000;

}

QString ExecLogFolder(const QString& progDir)
{
    const QChar sep = QDir::separator();
    qsizetype start = 0;
    while (start < progDir.size()) {
        qsizetype end = progDir.indexOf(sep, start);
        if (end < 0)
            end = progDir.size();
        if (UpperText(progDir.mid(start, end - start)).contains(QLatin1String("QTM")))
            return progDir.left(end) + sep + QLatin1String("_WykLog");
        start = end + 1;
    }
    return {};
}

void WriteExecLog()
{
    const QString logDir = ExecLogFolder(ProgDir);
    if (logDir.isEmpty())
        return;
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

    AppendLine(logFile, stamp + QLatin1String(" - ") + ProgExe);
}
