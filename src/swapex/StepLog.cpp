/*
 * Appends each step as one line to the log file in the folder, prefixed by the local time and the
 * step's name with line breaks and tabs flattened to blanks. It remembers that name so failed can
 * log under it, and with echo it copies each line to standard output.
 */
#include "StepLog.h"

#include "AppendLine.h"

#include <QDateTime>

#include <cstdio>

StepLog::StepLog(const QString& folder, bool echo) : m_path(folder + QLatin1Char('/') + FileName()), m_echo(echo) {}

void StepLog::step(const QString& name, const QString& text)
{
    m_current = name;
    // One line per step, whatever a server's message holds.
    QString flat = text;
    for (const QChar c : {QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('\t')})
        flat.replace(c, QLatin1Char(' '));
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(' ') + name
                         + QStringLiteral(": ") + flat;
    AppendLine(m_path, line);
    if (m_echo) {
        std::fputs(line.toLocal8Bit().constData(), stdout);
        std::fputc('\n', stdout);
        // Flushed after every line, so the echoed output keeps pace with the file if the process
        // is killed.
        std::fflush(stdout);
    }
}
