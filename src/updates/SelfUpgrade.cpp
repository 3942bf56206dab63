/*
 * Upgrades the running program on the connection ZConU. Run_Modul checks its parameter file, and
 * CheckVersd asks the catalogue whether the option released a versd later than the program file's
 * date. On the user's yes, StartSwapex launches the updater, first fetching it through Transfer
 * when the program folder lacks it. The send, fetch and check operations reuse Transfer and QZbr_
 * on the same connection. DisconnectFa, mostly run by scope guards, closes both queries and ZConU
 * as each operation ends.
 */
#include "SelfUpgrade.h"

#include "BusyCursor.h"
#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "DbError.h"
#include "DhExch.h"
#include "FileDates.h"
#include "FileRoutines.h"
#include "MessageRoutines.h"
#include "Prompter.h"
#include "QueryHelpers.h"
#include "TextRoutines.h"
#include "Unv_DM.h"
#include "UpdaterHandOff.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString OwnParameters = QStringLiteral("Kor5100.src");

// All five points differ from the default twin; the size mask also drops the default's trailing
// space.
TransferTwin SelfUpgradeTwin()
{
    TransferTwin twin;
    twin.carryCritical = false;
    twin.downloadSizeMask = QStringLiteral("### ### ### Bjt");
    twin.keepWindowAfterDownload = true;
    twin.rowColumns = QStringLiteral("id,stms_id,lpk,oper,kattar,naz,data,siz,katsrc,bl,dz,wyr");
    twin.checkSize = true;
    return twin;
}

// versd is a later date-time than local; a text that is no date-time is never later.
bool Later(const QString& versd, const QString& local)
{
    // A text that fails to parse on either side makes the result false, so Run_Modul then shows
    // the latest-version message.
    const QDateTime released = ParseDateTimeText(versd);
    const QDateTime running = ParseDateTimeText(local);
    return released.isValid() && running.isValid() && released > running;
}

}

// ZConU is declared and built before QZbr_ and Transfer, which are given it here; VerInf is read
// once, so the program file's date is the one at creation.
SelfUpgrade::SelfUpgrade()
    : ZConU(CatalogueParameters()), QZbr_(&ZConU, QStringLiteral("QZbr_")), Transfer(ZConU, QZbr_, SelfUpgradeTwin()),
      VerInf(FileDateText(ProgExe))
{
}

void SelfUpgrade::Run_Modul()
{
    Akcept = false;
    QString s = ParameterFileName(ProgFileName);
    bool present = QFileInfo::exists(s);
    // Only the program's own parameter file is supplied when missing. It is written into the
    // program folder with the default symbols unless one is there already, and it counts as
    // present either way.
    if (s == OwnParameters && !present) {
        // A parameter file the program folder holds already names the program's option: kept.
        if (!QFileInfo::exists(ProgDir + OwnParameters))
            ZapiszSrc(ProgDir);
        present = true;
    }
    if (ReportIf(!present, QStringLiteral("Brak pliku ") + s + QStringLiteral(" !"), NoSignal, Prompter::Information, true))
        return;
    QString versd;
    // nullopt means CheckVersd has already told the user why, so nothing more is shown.
    const std::optional<bool> released = CheckVersd(ProgDir, s, VerInf, versd);
    if (!released)
        return;
    if (*released) {
        if (AskYesNo(QStringLiteral("Istnieje nowa wersja programu \r\n z dnia ") + versd + QStringLiteral("\r\n")
                         + QStringLiteral(" Wykonać aktualizację programu ?"),
                     3, Prompter::Confirmation)
            && StartSwapex(ProgDir, ProgFileName, s))
            Akcept = true;
    } else if (Later(versd, VerInf)) {
        // The option is not marked akt, yet its versd is later than the running program: a release
        // exists but is held back.
        ShowMsg(QStringLiteral("Zablokowano chwilowo możliwość aktualizacji !"));
    } else {
        ShowMsg(QStringLiteral("Aktualnie używany program jest najnowszą wersją systemu !"));
    }
}

void SelfUpgrade::ZapiszSrc(const QString& directory)
{
    WriteParameterFile(WithBackslash(directory) + OwnParameters,
                       {QStringLiteral("SFD"), QStringLiteral("KR5"), QStringLiteral("STD")});
}

std::optional<bool> SelfUpgrade::CheckVersd(const QString& directory, const QString& s, const QString& localDate,
                                            QString& versd)
{
    versd.clear();
    const QString path = WithBackslash(directory) + s;
    OptionSymbols symbols;
    if (!ReadParameterFile(path, symbols)) {
        ShowMsg(QStringLiteral("Brak pliku ") + path + QStringLiteral(" !"));
        return std::nullopt;
    }
    // The guard is set before ConnectFa, so a failed connect or lookup still closes the queries
    // and ZConU; the cursor is restored as busy leaves scope.
    BusyCursor busy;
    const auto disconnect = qScopeGuard([this] { DisconnectFa(); });
    if (!ConnectFa())
        return std::nullopt;
    bool akt = false;
    if (!OptionRelease(QZbr_, symbols, akt, versd))
        return std::nullopt;
    return akt && Later(versd, localDate);
}

bool SelfUpgrade::ConnectFa()
{
    // Closed first so open uses the parameters just read even if a connection was left open.
    ZConU.close();
    try {
        ZConU.setParameters(CatalogueParameters());
        ZConU.open();
        return true;
    } catch (const EDatabaseError&) {
        ShowMsg(QStringLiteral("Brak dostępu do bazy FTP-a !"));
        return false;
    }
}

void SelfUpgrade::DisconnectFa()
{
    QZbr_.close();
    Transfer.QZbS_.close();
    ZConU.close();
}

bool SelfUpgrade::StartSwapex(const QString& d, const QString& n, const QString& s)
{
    const QStringList arguments{TrimSpaces(d), TrimSpaces(n), TrimSpaces(s)};
    const QString line = arguments.join(QLatin1Char(' '));
    const QString updater = WithBackslash(d) + QStringLiteral("Swapex.exe");
    if (!QFileInfo::exists(updater)) {
        if (!AskYesNo(QStringLiteral("Brak Pliku ") + updater + QStringLiteral(" ! Pobrać ?"), NoSignal, Prompter::Confirmation))
            return false;
        // The updater comes from the option of the folder's own parameter file, written with
        // defaults if missing, not from s.
        const QString p = WithBackslash(d) + OwnParameters;
        if (!QFileInfo::exists(p))
            ZapiszSrc(d);
        QString symbols;
        // This twin leaves the progress window showing after a successful fetch, so it is closed
        // here.
        if (Transfer.PobierzPlik(updater, p, true, true, symbols))
            prompter().ProgressDone();
        DisconnectFa();
        // Existence is checked again rather than the fetch's result, so a declined date question
        // or a failed fetch ends here.
        if (ReportIf(!QFileInfo::exists(updater), QStringLiteral("Brak Pliku ") + updater + QStringLiteral(" !"), NoSignal,
                     Prompter::Information, true))
            return false;
    }
    return StartUpdaterProcess(updater, arguments, d, line);
}

void SelfUpgrade::Wyslij_ExeToKor5100()
{
    Akcept = false;
    const auto disconnect = qScopeGuard([this] { DisconnectFa(); });
    QString symbols;
    // The option is the one named by the program file's own parameter file; symbols fills the
    // message.
    if (Transfer.WyslijPlik(ProgExe, ParameterFileName(ProgExe), true, symbols))
        ShowMsg(QStringLiteral("Wykonano przerzut ") + ProgExe + QStringLiteral(" do ") + symbols + QStringLiteral(" !"));
}

void SelfUpgrade::Pobierz_ExeZKor5100()
{
    Akcept = false;
    const auto disconnect = qScopeGuard([this] { DisconnectFa(); });
    QString symbols;
    if (!Transfer.PobierzPlik(ProgExe, ParameterFileName(ProgExe), true, true, symbols))
        return;
    ShowMsg(QStringLiteral("Wykonano Pobranie ") + ProgExe + QStringLiteral(" z ") + symbols + QStringLiteral(" !"));
    // The message comes before the window closes, so the fetch's closing text stays showing until
    // the user has read it.
    prompter().ProgressDone();
}

void SelfUpgrade::Sprawdz_Kor5100(const QString& Kat, const QString& PlkSrc)
{
    if (ReportIf(!QFileInfo::exists(PlkSrc), QStringLiteral("Brak pliku ") + PlkSrc + QStringLiteral(" !"), NoSignal,
                 Prompter::Information, true))
        return;
    const auto disconnect = qScopeGuard([this] { DisconnectFa(); });
    const int option = OptionIdByParameterFile(QZbr_, PlkSrc);
    if (option == 0 || OpenSql(Transfer.QZbS_, FileRowsSql(option)) <= 0)
        return;
    for (Transfer.QZbS_.first(); !Transfer.QZbS_.eof(); Transfer.QZbS_.next()) {
        qint64 size = 0;
        QDateTime date;
        GetFileSizeDate(WithBackslash(Kat) + FieldStr(Transfer.QZbS_, QStringLiteral("naz")), size, date);
    }
}
