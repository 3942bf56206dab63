/*
 * Sends, deletes and fetches program files kept in the catalogue table env."PLKS0000", each row
 * keyed by the option found from a parameter file and by the file's name. Each operation first
 * finds the option with OptionOf, returns false on failure and fills symbols only on success.
 * Optional progress steps go to a window of ten positions that a scope guard closes on every
 * return, and pump keeps the interface responsive around the slow transfers. The twin settings
 * choose the columns read, the download size mask, the size check and whether the window stays
 * open after a download.
 */
#include "FileTransfer.h"

#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "DhExch.h"
#include "FailureText.h"
#include "FetchFileRow.h"
#include "FileDates.h"
#include "FileError.h"
#include "FileRowUpload.h"
#include "FileRoutines.h"
#include "MessageRoutines.h"
#include "Prompter.h"
#include "QueryHelpers.h"
#include "SupportFiles.h"
#include "TextRoutines.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// The format mask for the upload's size in the progress caption.
const QString UploadMask = QStringLiteral("### ### ### Bjt");

// The progress window at a position of 10, when the caller asked for it.
void Step(bool shown, int position, const QString& caption)
{
    // Nothing is shown without progress, so callers can step unconditionally.
    if (shown)
        prompter().Progress(caption, 10, position);
}

// Shows a failure of a transfer: a database error by the statement routines' rule, anything
// else (a file that cannot be read or written) with its path and cause.
void ShowFailure(const std::exception& e)
{
    // A database error is checked first, then an upload refusal with its own text, and any other
    // exception is shown by its generic failure text.
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e)) {
        ReportDbError(*db);
    } else if (const auto* refused = dynamic_cast<const UploadRefused*>(&e)) {
        ShowMsg(refused->text());
    } else {
        ShowMsg(FailureText(e));
    }
}

bool Missing(const QString& parameterFile)
{
    return ReportIf(!QFileInfo::exists(parameterFile), QStringLiteral("Brak pliku ") + parameterFile + QStringLiteral(" !"),
                    NoSignal, Prompter::Information, true);
}

}

QString LocalDateText(const QString& path)
{
    // The size read along with the date is not used.
    qint64 size = 0;
    QDateTime date;
    GetFileSizeDate(path, size, date);
    return DateTimeText(date);
}

QString FileRowByNameSql(const QString& columns, int optionId, const QString& name)
{
    // The option id is written as an integer and the name goes through Quoted.
    return QStringLiteral("Select ") + columns + QStringLiteral(" From env.\"PLKS0000\"  Where (stms_id=") + IntText(optionId)
           + QStringLiteral(") and (naz=") + Quoted(name) + QStringLiteral(")");
}

FileTransfer::FileTransfer(PgConnection& connection, Dataset& lookups, TransferTwin twin)
    : QZbS_(&connection, QStringLiteral("QZbS_")), m_connection(connection), m_lookups(lookups), m_twin(std::move(twin))
{
}

void FileTransfer::pump()
{
    // A set Pump hook replaces Qt's event processing.
    if (Pump)
        Pump();
    else
        QCoreApplication::processEvents();
}

int FileTransfer::OptionOf(const QString& parameterFile, QString& symbols, bool missingTold)
{
    OptionSymbols s;
    if (!ReadParameterFile(parameterFile, s)) {
        // With missingTold, a read failure of an absent file stays silent, since Missing already
        // told the user; an existing but unreadable file is still reported.
        if (!missingTold || QFileInfo::exists(parameterFile))
            ShowMsg(QStringLiteral("Nie można odczytać pliku ") + parameterFile + QStringLiteral(" !"));
        return 0;
    }
    // Example: symbols A, B and C read as "A-B-C"; they are filled even when the lookup then finds
    // no option.
    symbols = s.firsmb + QLatin1Char('-') + s.syssmb + QLatin1Char('-') + s.opcsmb;
    const int id = OptionIdBySymbols(m_lookups, s);
    // No message when the lookup itself failed, only when it ran and found no option.
    if (id == 0 && !LastOpFailed)
        ShowMsg(QStringLiteral("Brak w Kor5100 opcji ") + symbols + QStringLiteral(" (plik ") + parameterFile + QStringLiteral(") !"));
    return id;
}

bool FileTransfer::WyslijPlik(const QString& file, const QString& parameterFile, bool progress, QString& symbols)
{
    if (Missing(parameterFile))
        return false;
    // Closes the progress window on every return from here on.
    const auto close = qScopeGuard([progress] {
        if (progress)
            prompter().ProgressDone();
    });
    Step(progress, 1, QStringLiteral("Przezrzut parametrów... "));
    QString found;
    const int option = OptionOf(parameterFile, found, true);
    if (option == 0)
        return false;
    const QFileInfo info(file);
    qint64 size = 0;
    QDateTime date;
    GetFileSizeDate(file, size, date);
    UploadedFileRow row;
    row.stmsId = option;
    row.oper = QStringLiteral("UPD");
    row.naz = info.fileName();
    row.kattar = PrgToken;
    row.katsrc = NoBackslash(TrimSpaces(info.absolutePath()));
    row.data = date;
    // The row's timestamp is the current time in whole seconds.
    row.dz = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    Step(progress, 3, QStringLiteral("Przerzut pliku (") + FormatMask(IntText(size), UploadMask) + QStringLiteral(")... "));
    pump();
    try {
        // An exception from the upload is shown and ends the send with false, leaving symbols
        // untouched.
        UploadFileRow(m_connection, row, file, m_twin.carryCritical);
    } catch (const std::exception& e) {
        ShowFailure(e);
        return false;
    }
    pump();
    Step(progress, 8, QStringLiteral("Przerzut parametrów... "));
    Step(progress, 10, QStringLiteral("Koniec przerzutu... "));
    symbols = found;
    return true;
}

bool FileTransfer::UsunPlik(const QString& name, const QString& parameterFile, bool progress, QString& symbols)
{
    const auto close = qScopeGuard([progress] {
        if (progress)
            prompter().ProgressDone();
    });
    QString found;
    // No existence check comes first here, so an absent parameter file is reported through
    // OptionOf's read failure.
    const int option = OptionOf(parameterFile, found, false);
    if (option == 0)
        return false;
    // Deletes every row of the option with the trimmed name, not only one.
    if (!ExecSql(m_lookups, QStringLiteral("Delete From env.\"PLKS0000\" Where (stms_id=") + IntText(option) + QStringLiteral(")")
                                + QStringLiteral(" and (naz=") + Quoted(TrimSpaces(name)) + QStringLiteral(")")))
        return false;
    // A fixed one-second pause follows a successful delete.
    DelayMs(1000);
    symbols = found;
    return true;
}

bool FileTransfer::PobierzPlik(const QString& target, const QString& parameterFile, bool ask, bool progress,
                               QString& symbols)
{
    bool keepShowing = false;
    // keepShowing lets a successful download leave the window open when the twin asks; every
    // failure still closes it.
    const auto close = qScopeGuard([progress, &keepShowing] {
        if (progress && !keepShowing)
            prompter().ProgressDone();
    });
    Step(progress, 1, QStringLiteral("Pobranie parametrów... "));
    if (Missing(parameterFile))
        return false;
    QString found;
    const int option = OptionOf(parameterFile, found, true);
    if (option == 0)
        return false;
    const QString name = TrimSpaces(QFileInfo(target).fileName());
    // A count of 0 or less with LastOpFailed set ends at once; otherwise no row exists, and the
    // progress shows that for two seconds.
    if (OpenSql(QZbS_, FileRowByNameSql(m_twin.rowColumns, option, name)) <= 0) {
        if (LastOpFailed)
            return false;
        Step(progress, 10, QStringLiteral("Brak pliku na FTP... "));
        DelayMs(2000);
        return false;
    }
    const qint64 id = QZbS_.fieldByName(QStringLiteral("id")).asLargeInt();
    const QDateTime data = FieldDate(QZbS_, QStringLiteral("data"));
    const int siz = FieldInt(QZbS_, QStringLiteral("siz"));
    // The row's fields are copied out and the dataset closed before the long fetch.
    QZbS_.close();
    const QString L = LocalDateText(target);
    const QString C = DateTimeText(data);
    QString warning;
    // The local and catalogue dates are compared as the texts DateTimeText gives: a later local
    // text warns of an older download, an equal one of the same date.
    if (L > C)
        warning = QStringLiteral("UWAGA ! Pobierasz STARSZĄ wersję programu,\r\naktualna to : (") + L + QStringLiteral(")")
                  + QStringLiteral("\r\n");
    else if (L == C)
        warning = QStringLiteral("UWAGA ! Data Programu jest IDENTYCZNA\r\n(") + L + QStringLiteral(") jak pliku pobieranego.")
                  + QStringLiteral("\r\n");
    // Without ask the download goes ahead even over a newer local file.
    if (ask
        && !AskYesNo(warning + QStringLiteral("Data pliku Programu do pobrania :") + C + QStringLiteral("\r\n")
                         + QStringLiteral(" Kontynuować..?"),
                     NoSignal, Prompter::Confirmation)) {
        Step(progress, 10, QStringLiteral("Anulowano pobranie... "));
        return false;
    }
    Step(progress, 3, QStringLiteral("Pobranie pliku (") + FormatMask(IntText(siz), m_twin.downloadSizeMask) + QStringLiteral(")... "));
    pump();
    FetchedFile fetched;
    try {
        // An updater fetched here is started afterwards: it is a program whatever its bytes say.
        fetched = FetchFileRow(m_connection, id, target, data, IsUpdaterName(QFileInfo(target).fileName()), {},
                               m_twin.checkSize ? siz : -1);
    } catch (const std::exception& e) {
        ShowFailure(e);
        return false;
    }
    pump();
    if (!fetched.placed) {
        // The message shows the bytes fetched against the row's size, or says the count was 0.
        const QString size = fetched.bytes == 0 ? QStringLiteral("jest 0")
                                                : IntText(fetched.bytes) + QStringLiteral(" zamiast ") + IntText(siz);
        ReportIf(true, QStringLiteral("Problem przy pobraniu pliku (wielkość ") + size + QStringLiteral(") !"), NoSignal,
                 Prompter::Information, true);
        return false;
    }
    Step(progress, 10, QStringLiteral("Koniec pobrania... "));
    keepShowing = m_twin.keepWindowAfterDownload;
    symbols = found;
    return true;
}
