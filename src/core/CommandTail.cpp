#include "CommandTail.h"

namespace {
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
}

QStringList SplitCommandTail(const QString& tail)
{
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = tail.size();
    while (true) {
        while (i < n && isBlank(tail.at(i)))
            ++i;
        if (i >= n)
            return arguments;
        QString argument;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(tail.at(i)))) {
            const QChar c = tail.at(i);
            if (c == QLatin1Char('\\')) {
                qsizetype backslashes = 0;
                while (i < n && tail.at(i) == QLatin1Char('\\')) {
                    ++backslashes;
                    ++i;
                }
                if (i < n && tail.at(i) == QLatin1Char('"')) {
                    argument += QString(backslashes / 2, QLatin1Char('\\'));
                    if (backslashes % 2 == 1) {
                        argument += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    argument += QString(backslashes, QLatin1Char('\\'));
                }
            } else if (c == QLatin1Char('"')) {
                if (quoted && i + 1 < n && tail.at(i + 1) == QLatin1Char('"')) {
                    argument += QLatin1Char('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += c;
                ++i;
            }
        }
        arguments.append(argument);
    }
}
