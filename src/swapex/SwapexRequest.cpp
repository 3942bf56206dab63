/*
 * Turns the companion's arguments into a SwapexRequest, checking in order the argument count, the
 * directory, the program name and file, the parameter file, and for six arguments the fixed token,
 * the mode and the command file that must repeat them. Every check fails by throwing
 * RequestRefused; checks after the program file is found carry its path, so the caller may start
 * it again. RestartArguments and ShowsSteps read the same argument list apart from ReadRequest.
 */
#include "SwapexRequest.h"

#include "FileCalls.h"
#include "TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Neither updater's file name may be given as the program to replace, and neither may the
// companion's own.
const QString NewerUpdater = QStringLiteral("Swapex.exe");
const QString PreviousUpdater = QStringLiteral("SwapexOldV.exe");
// A command file holds three short lines; anything longer is no command file of ours.
constexpr qint64 CommandFileLimit = 64 * 1024;

[[noreturn]] void refuse(const QString& reason, const QString& program = {}) { throw RequestRefused(reason, program); }

// A name that stays in the folder: no separator, no "..", no NUL.
bool BareName(const QString& name)
{
    // ".." is refused anywhere in the name, so "a..b" fails as well as "../x".
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

bool RegularFile(const QString& path) { return FileCalls::Lstat(path).isFile; }

// Whether a directory text names folder (links and a trailing separator allowed).
bool NamesFolder(const QString& text, const QString& folder)
{
    // Compares canonical paths, which resolve links; a path that does not exist gives an empty
    // canonical path and never matches.
    return !text.isEmpty() && QFileInfo(text).canonicalFilePath() == folder;
}

// "<N without extension>.<digits>", a number above 0.
bool NumberedCopyOf(const QString& copy, const QString& program)
{
    // Example: for "Kor.exe" the prefix is "Kor.", so "Kor.3" matches and "Kor.0" or "Kor.x" do
    // not; a name whose only dot comes first, like ".cfg", is kept whole, giving ".cfg.".
    const qsizetype dot = program.lastIndexOf(QLatin1Char('.'));
    const QString prefix = (dot > 0 ? program.left(dot) : program) + QLatin1Char('.');
    if (!copy.startsWith(prefix))
        return false;
    const QString digits = copy.mid(prefix.size());
    return !digits.isEmpty() && IsDigits(digits) && digits.toULongLong() > 0;
}

// The command file's three lines; refused when it is missing, too long or not made of CR LF lines.
QStringList CommandFileLines(const QString& path, const QString& program)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("command file ") + path + QStringLiteral(" cannot be read: ") + file.errorString(), program);
    // Reading one byte past the limit tells an over-long file apart from one of exactly the limit.
    const QByteArray bytes = file.read(CommandFileLimit + 1);
    if (bytes.size() > CommandFileLimit)
        refuse(QStringLiteral("command file ") + path + QStringLiteral(" is too long"), program);
    QStringDecoder decode(QStringDecoder::System);
    const QString text = decode(bytes);
    // Lines must end in CR LF; three lines with a final CR LF split into four parts, and only
    // fewer than three parts are refused.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    if (decode.hasError() || lines.size() < 3 || text.contains(QChar(0)))
        refuse(QStringLiteral("command file ") + path + QStringLiteral(" is not three lines of text"), program);
    return lines;
}

}

QStringList RestartArguments(const QString& commandLineToken)
{
    QStringList arguments;
    // Everything up to the first blank is the program's own path and is dropped; a token without a
    // blank gives no arguments.
    const qsizetype first = commandLineToken.indexOf(QLatin1Char(' '));
    if (first < 0)
        return arguments;
    const QString rest = commandLineToken.mid(first);
    qsizetype i = 0;
    while (i < rest.size()) {
        if (rest.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        // Example: "p.exe a *b c* d" gives a, b c and d; a star with no closing star takes the
        // rest of the token.
        if (rest.at(i) == QLatin1Char('*')) {
            qsizetype end = rest.indexOf(QLatin1Char('*'), i + 1);
            if (end < 0)
                end = rest.size();
            arguments << rest.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        qsizetype end = rest.indexOf(QLatin1Char(' '), i);
        if (end < 0)
            end = rest.size();
        arguments << rest.mid(i, end - i);
        i = end;
    }
    return arguments;
}

// Token 6 doubles as the echo switch: SHOWKOM there asks for the steps on standard output too.
bool ShowsSteps(const QStringList& arguments) { return arguments.size() == 6 && arguments.at(5) == QLatin1String("SHOWKOM"); }

SwapexRequest ReadRequest(const QStringList& arguments, const QString& folder, const QString& ownName)
{
    if (arguments.size() != 6 && arguments.size() != 3)
        refuse(QString::number(arguments.size()) + QStringLiteral(" arguments: 6 or 3 expected"));
    const bool full = arguments.size() == 6;
    const QString d = arguments.at(0);
    // The folder is compared as the hand-off wrote it, blanks made "#": "#" is never read back.
    const QString marked = ReplaceChar(folder, QLatin1Char(' '), QLatin1Char('#'));
    // Six arguments compare the text exactly, with or without one trailing '/'; three arguments
    // are compared as paths instead.
    if (full ? d != marked && d != marked + QLatin1Char('/') : !NamesFolder(d, folder))
        refuse(QStringLiteral("directory ") + d + QStringLiteral(" is not the working directory ") + folder);

    SwapexRequest request;
    request.folder = folder;
    request.program = arguments.at(1);
    if (!BareName(request.program) || request.program == NewerUpdater || request.program == PreviousUpdater
        || request.program == ownName)
        refuse(QStringLiteral("program name ") + request.program + QStringLiteral(" is no program of this folder"));
    const QString program = request.programPath();
    if (!RegularFile(program))
        refuse(QStringLiteral("program ") + program + QStringLiteral(" is no regular file"));

    // From here on the program is known: a refusal may start it again.
    if (full)
        request.restartArguments = RestartArguments(arguments.at(4));
    request.parameters = arguments.at(2);
    if (!BareName(request.parameters) || !RegularFile(folder + QLatin1Char('/') + request.parameters))
        refuse(QStringLiteral("parameter file ") + request.parameters + QStringLiteral(" is no file of this folder"), program);
    if (!full)
        return request;

    // Six arguments need the fixed token ONLYEXE as token 4.
    if (arguments.at(3) != QLatin1String("ONLYEXE"))
        refuse(QStringLiteral("token 4 ") + arguments.at(3) + QStringLiteral(" is not ONLYEXE"), program);
    const QString mode = arguments.at(5);
    if (mode == QLatin1String("SHOWKOM") || mode == QLatin1String("NOKOM")) {
        request.form = SwapexRequest::Newer;
    } else if (BareName(mode) && NumberedCopyOf(mode, request.program) && RegularFile(folder + QLatin1Char('/') + mode)) {
        request.form = SwapexRequest::Previous;
        request.copy = mode;
    } else {
        refuse(QStringLiteral("mode ") + mode + QStringLiteral(" is neither SHOWKOM, NOKOM nor a numbered copy of ")
                   + request.program,
               program);
    }

    const bool newer = request.form == SwapexRequest::Newer;
    const QString commandFile = folder + QLatin1Char('/') + (newer ? QStringLiteral("Swapex.txt") : QStringLiteral("SwapexOV.txt"));
    const QStringList lines = CommandFileLines(commandFile, program);
    QStringList rebuilt = arguments;
    // The command file's third line must equal the arguments joined by single blanks with token 5
    // back in its quotes; its second line must be the matching updater's name, and its first must
    // name the folder.
    rebuilt[4] = QLatin1Char('"') + rebuilt.at(4) + QLatin1Char('"');
    if (lines.at(1) != (newer ? NewerUpdater : PreviousUpdater) || lines.at(2) != rebuilt.join(QLatin1Char(' '))
        || !NamesFolder(lines.at(0), folder))
        refuse(QStringLiteral("command file ") + commandFile + QStringLiteral(" does not match the arguments"), program);
    return request;
}
