#include "DesktopEntry.h"

#include "CommandTail.h"
#include "FileBatch.h"
#include "FileError.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// One argument of the Exec key. An argument holding a reserved character, or none at all, is
// quoted, with the characters that keep a meaning inside quotes escaped; "%" would start a field
// code anywhere.
QString execArgument(const QString& s)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    const bool quote = s.isEmpty() || std::any_of(s.begin(), s.end(), [](QChar c) { return reserved.contains(c); });
    QString r;
    for (const QChar c : s) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            r += QLatin1Char('\\');
        r += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
    }
    return quote ? QLatin1Char('"') + r + QLatin1Char('"') : r;
}

// A string value as the key file holds it: backslash, line break, tab and carriage return escaped,
// blanks at either end written as \s, which a reader would otherwise trim.
QString stringValue(const QString& s)
{
    qsizetype first = 0;
    while (first < s.size() && s.at(first) == QLatin1Char(' '))
        ++first;
    qsizetype last = s.size();
    while (last > first && s.at(last - 1) == QLatin1Char(' '))
        --last;
    QString r;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        switch (c.unicode()) {
        case '\\': r += QLatin1String("\\\\"); break;
        case '\n': r += QLatin1String("\\n"); break;
        case '\t': r += QLatin1String("\\t"); break;
        case '\r': r += QLatin1String("\\r"); break;
        case ' ': r += i < first || i >= last ? QStringLiteral("\\s") : QStringLiteral(" "); break;
        default: r += c; break;
        }
    }
    return r;
}

}

bool WriteDesktopEntry(const QString& linkFile, const QString& target, const QString& arguments,
                       const QString& workDir)
{
    QStringList exec;
    // GLib's launchers look the program up before "%%" becomes "%", and would not find it; env,
    // which they find, starts it as given.
    if (target.contains(QLatin1Char('%')))
        exec << QStringLiteral("/usr/bin/env");
    exec << execArgument(target);
    for (const QString& argument : SplitCommandTail(arguments))
        exec << execArgument(argument);
    QString name = QFileInfo(linkFile).fileName();
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    const QString text = QLatin1String("[Desktop Entry]\nType=Application\nName=") + stringValue(name)
        + QLatin1String("\nExec=") + stringValue(exec.join(QLatin1Char(' '))) + QLatin1String("\nPath=")
        + stringValue(workDir) + QLatin1String("\nTerminal=false\n");

    // Launchers are started by the desktop only when executable.
    try {
        FileBatch batch;
        StagedFile& file = batch.stage(linkFile);
        const QByteArray bytes = text.toUtf8();
        if (file.device().write(bytes) != bytes.size())
            return false;
        file.setProgram(true);
        batch.commit();
        return true;
    } catch (const FileError&) {
        return false;
    }
}
