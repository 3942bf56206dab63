/*
 * Hands the running program's replacement to an external updater: it builds six argument tokens
 * from the folder, the program file name, the parameter file name and the process's own command
 * line, writes them to a command file in ProgDir, and starts the updater detached. The caller then
 * sets ExitForUpdate so the program ends and the updater can replace the file. Before any
 * hand-off, CheckNewerFa finds the running program's option in the catalogue from its parameter
 * file and compares the catalogue's date of the file with the local one. Each Akt_ mode first has
 * SupportFiles fetch the parameter file or updater it needs, inside a catalogue session.
 */
#include "UpdaterHandOff.h"

#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "DhExch.h"
#include "FailureText.h"
#include "FileBatch.h"
#include "FileError.h"
#include "FileRoutines.h"
#include "MessageRoutines.h"
#include "NumberedCopies.h"
#include "Platform.h"
#include "Prompter.h"
#include "QueryHelpers.h"
#include "TextRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringEncoder>

#include <utility>

const QString MainFileQuestion = QStringLiteral(
    "Uwaga ! Jest to Główny plik programu.\r\nSystem zamknie program na czas aktualizacji !\r\nPobranie nastąpi tylko gdy "
    "jest to nowsza wersja pliku !\r\nKontynuować ?");
const QString MainFileRefusal =
    QStringLiteral("Główny plik programu nie może być w tym module zmieniony !\r\nJest możliwość pobrania do innego katalogu...");

namespace {

const QString Swapex = QStringLiteral("Swapex.exe");
const QString SwapexOldV = QStringLiteral("SwapexOldV.exe");
const QString Current = QStringLiteral("Używana wersja Programu jest wersją aktualną !");

QString OwnParameterFile() { return ParameterFileName(ProgExe); }
QString OwnParameterName() { return QFileInfo(OwnParameterFile()).fileName(); }

// A path with ".", ".." and links resolved as far as the path exists.
QString Resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString whole = info.canonicalFilePath();
    if (!whole.isEmpty())
        return whole;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') + info.fileName();
}

}

QString CommandLineText()
{
    QStringList parts;
    for (const QString& a : platform().CommandLine())
        parts << (a.isEmpty() || a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

QString CommandLineToken(const QString& t, const QString& n)
{
    QString text = t;
    // Line breaks become blanks first, so that the result fits on one line of the command file.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Each occurrence of n is replaced by "^" so that split can cut at it. With an empty n there
    // is no "^" to cut at, unless t already holds one.
    if (!n.isEmpty())
        text.replace(n, QStringLiteral("^"));
    const QStringList parts = text.split(QLatin1Char('^'));
    // Example: with t "C:\Prog Dir\Kor5100.exe -x" and n "Kor5100.exe", parts are "C:\Prog Dir\"
    // and " -x". So x is "C:\Prog#Dir\Kor5100.exe", and y is "C:\Prog#Dir\Kor5100.exe -x",
    // returned in double quotes. Text after a second n lands in parts 2 and later and is dropped.
    const QString x = ReplaceChar(parts.value(0) + n, QLatin1Char(' '), QLatin1Char('#'));
    const QString y = ReplaceChar(TrimSpaces(x + parts.value(1)), QLatin1Char('"'), QLatin1Char('*'));
    return QLatin1Char('"') + y + QLatin1Char('"');
}

QStringList ParameterTokens(const QString& d, const QString& n, const QString& s, const QString& commandLine,
                            const QString& modeWord)
{
    return {ReplaceChar(TrimSpaces(d), QLatin1Char(' '), QLatin1Char('#')), TrimSpaces(n), TrimSpaces(s),
            QStringLiteral("ONLYEXE"), CommandLineToken(commandLine, n), modeWord};
}

bool StartUpdaterProcess(const QString& path, const QStringList& arguments, const QString& d, const QString& line)
{
    QString reason;
    // The environment entry carries this process's id to the started updater.
    const QStringList environment{QStringLiteral("KOR5100_HANDOFF_PID=") + QString::number(QCoreApplication::applicationPid())};
    if (!platform().StartDetached(path, arguments, d, environment, &reason)) {
        ShowMsg(QStringLiteral("Problem z Wykonaniem UPGRADE !\r\n(") + line + QStringLiteral(")") + QStringLiteral("\r\n") + reason);
        return false;
    }
    return true;
}

bool IsProgramFile(const QString& path) { return !path.isEmpty() && Resolved(path) == Resolved(ProgExe); }

QString SiblingParameterFile(const QString& file)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("CORVEX"), QStringLiteral("Corvex.src")}, {QStringLiteral("TOLVANE"), QStringLiteral("Kor5100.src")},
        {QStringLiteral("QUILL"), QStringLiteral("Quill.src")},   {QStringLiteral("MIREL"), QStringLiteral("Mirel.src")},
        {QStringLiteral("FENWICK"), QStringLiteral("Kor5100.src")},
    };
    const QFileInfo info(file);
    const QString upper = UpperText(info.fileName());
    QString chosen;
    // The table's prefixes do not begin one another, so at most one entry matches a name.
    for (const auto& [start, parameters] : table)
        if (upper.startsWith(start))
            chosen = parameters;
    if (chosen.isEmpty())
        return OwnParameterFile();
    // This keeps the file's folder with its trailing separator and swaps the file name. For
    // example, "D:\P\QuillX.exe" gives "D:\P\Quill.src".
    return file.left(file.size() - info.fileName().size()) + chosen;
}

UpdaterHandOff::UpdaterHandOff(FileTransfer& transfer, SupportFiles& support) : m_transfer(transfer), m_support(support) {}

bool UpdaterHandOff::StartUpdater(const QString& d, const QString& updater, const QString& commandFile,
                                  const QStringList& tokens)
{
    // WithBackslash makes d end in a separator before the updater name is appended.
    const QString path = WithBackslash(d) + updater;
    const QString line = tokens.join(QLatin1Char(' '));
    if (!QFileInfo::exists(path)) {
        ShowMsg(QStringLiteral("Brak Pliku ") + path + QStringLiteral(" ! "));
        return false;
    }
    QStringEncoder encode(QStringEncoder::System);
    const QString crlf = QStringLiteral("\r\n");
    try {
        // The command file holds three lines in the system encoding: the folder, the updater name,
        // and the joined tokens. Token 5 keeps its double quotes there.
        WriteWholeFile(ProgDir + commandFile, encode(d + crlf + updater + crlf + line + crlf));
    } catch (const FileError& e) {
        ShowMsg(QStringLiteral("Nie można zapisać pliku ") + ProgDir + commandFile + QStringLiteral(" !\r\n") + FailureText(e));
        return false;
    }
    QStringList arguments = tokens;
    // Token 5 is passed to the process without its surrounding quotes. The process gets each token
    // as one argument, so the quotes would otherwise become part of the text.
    arguments[4] = arguments.at(4).mid(1, arguments.at(4).size() - 2);
    return StartUpdaterProcess(path, arguments, d, line);
}

bool UpdaterHandOff::StartSwapex(const QString& d, const QString& n, bool showConsole, const QString& s)
{
    const QStringList tokens =
        ParameterTokens(d, n, s, CommandLineText(), showConsole ? QStringLiteral("SHOWKOM") : QStringLiteral("NOKOM"));
    return StartUpdater(d, Swapex, QStringLiteral("Swapex.txt"), tokens);
}

bool UpdaterHandOff::StartSwapexOldV(const QString& d, const QString& n, const QString& s)
{
    // The copy's file name becomes the sixth token, the mode word. The check below rejects an
    // empty result or one that names only a folder.
    const QString copy = LastNumberedCopy(WithBackslash(d) + n, false);
    const QString copyName = QFileInfo(copy).fileName();
    if (copy.isEmpty() || copy.endsWith(QDir::separator()) || copyName.isEmpty())
        return false;
    return StartUpdater(d, SwapexOldV, QStringLiteral("SwapexOV.txt"), ParameterTokens(d, n, s, CommandLineText(), copyName));
}

UpdaterHandOff::Newer UpdaterHandOff::CheckNewerFa(const QString& path, const QString& localDate, bool autom)
{
    // The session object lives until CheckNewerFa returns, covering both catalogue queries.
    const auto session = m_support.FaSession();
    OptionSymbols symbols;
    if (!ReadParameterFile(OwnParameterFile(), symbols)) {
        ShowMsg(QStringLiteral("Brak pliku ") + OwnParameterFile() + QStringLiteral(" !"));
        return Newer::Unknown;
    }
    int option = 0;
    {
        // The option lookup runs with DbKind set to bzSQ. The scope guard puts the previous kind
        // back when the block ends, even through an exception.
        const TBazSQL kind = std::exchange(DbKind, bzSQ);
        const auto restore = qScopeGuard([kind] { DbKind = kind; });
        option = OptionIdBySymbols(m_support.lookups(), symbols);
    }
    if (LastOpFailed) {
        if (!autom)
            InfoMsg(QStringLiteral("Brak dostępu do ... "));
        return Newer::Unknown;
    }
    if (option == 0) {
        ShowMsg(QStringLiteral("Brak w Kor5100 opcji ") + symbols.firsmb + QLatin1Char('-') + symbols.syssmb + QLatin1Char('-')
                + symbols.opcsmb + QStringLiteral(" !"));
        return Newer::Unknown;
    }
    Dataset& q = m_support.lookups();
    // No row for the file name in this option gives No, unless the query itself failed, which
    // gives Unknown.
    if (OpenSql(q, FileRowByNameSql(FileRowColumns, option, TrimSpaces(QFileInfo(path).fileName()))) <= 0)
        return LastOpFailed ? Newer::Unknown : Newer::No;
    const QString catalogue = DateTimeText(FieldDate(q, QStringLiteral("data")));
    // Both texts are cut to "yyyy-MM-dd HH:mm". At fixed width they compare in time order, so a
    // catalogue copy newer only in its seconds counts as No.
    return localDate.left(16) < catalogue.left(16) ? Newer::Yes : Newer::No;
}

bool UpdaterHandOff::CatalogueNewer(const QString& path, const QString& localDate, bool autom)
{
    const Newer newer = CheckNewerFa(path, localDate, autom);
    if (newer == Newer::No && !autom)
        InfoMsg(Current);
    return newer == Newer::Yes;
}

void UpdaterHandOff::Akt_Program(bool autom)
{
    // In automatic mode there is no question; otherwise a No ends the mode.
    if (!autom && !AskYesNo(MainFileQuestion, NoSignal, Prompter::Confirmation))
        return;
    const QString programDate = LocalDateText(ProgExe);
    {
        const auto session = m_support.FaSession();
        if (!m_support.Fetched(OwnParameterFile(), SupportReferenceDate)
            || !m_support.Fetched(ProgDir + Swapex, UpdaterReferenceDate))
            return;
    }
    // The updater starts only for a newer copy, and ExitForUpdate is set only once the start
    // succeeded.
    if (CatalogueNewer(ProgExe, programDate, autom) && StartSwapex(ProgDir, ProgFileName, false, OwnParameterName()))
        ExitForUpdate = true;
}

void UpdaterHandOff::Akt_PrgPlik(const QString& nFllPlk, bool autom)
{
    const QString fileDate = LocalDateText(nFllPlk);
    {
        const auto session = m_support.FaSession();
        if (!m_support.Fetched(ProgDir + Swapex, UpdaterReferenceDate))
            return;
    }
    if (CatalogueNewer(nFllPlk, fileDate, autom))
        PobPrgPlik(nFllPlk);
}

void UpdaterHandOff::PobPrgPlik(const QString& path)
{
    // The program file itself is never downloaded over here, because it is in use. It goes through
    // Akt_Program instead.
    if (IsProgramFile(path)) {
        ShowMsg(MainFileRefusal);
        return;
    }
    const auto session = m_support.FaSession();
    QString symbols;
    m_transfer.PobierzPlik(path, OwnParameterFile(), false, true, symbols);
}

void UpdaterHandOff::Akt_AnyPlik(const QString& nFllPlk)
{
    if (IsProgramFile(nFllPlk)) {
        ShowMsg(MainFileRefusal);
        return;
    }
    const QString parameters = SiblingParameterFile(nFllPlk);
    const auto session = m_support.FaSession();
    // A parameter file already on disk is used as it is. Otherwise SupportFiles must provide it,
    // or the mode stops with a message.
    if (!QFileInfo::exists(parameters) && !m_support.OnDisk(parameters, SupportReferenceDate)) {
        ShowMsg(MissingSupportText(parameters));
        return;
    }
    QString symbols;
    m_transfer.PobierzPlik(nFllPlk, parameters, false, true, symbols);
}

void UpdaterHandOff::Akt_OldVExe(bool autom)
{
    if (!autom
        && !AskYesNo(QStringLiteral("Uwaga ! Jest to Główny plik programu.\r\nSystem zamknie program na czas aktualizacji "
                                    "!\r\nPobranie nastąpi tylko gdy jest dostępna poprzednia wersja pliku !\r\nKontynuować ?"),
                     NoSignal, Prompter::Confirmation))
        return;
    {
        const auto session = m_support.FaSession();
        if (!m_support.Fetched(OwnParameterFile(), SupportReferenceDate))
            return;
        // A missing SwapexOldV.exe is downloaded through Akt_AnyPlik while the session is still
        // open.
        if (!m_support.OnDisk(ProgDir + SwapexOldV, UpdaterReferenceDate))
            Akt_AnyPlik(ProgDir + SwapexOldV);
    }
    // The old-version updater starts only when a numbered copy exists. Only then does the program
    // exit.
    if (StartSwapexOldV(ProgDir, ProgFileName, OwnParameterName()))
        ExitForUpdate = true;
}
