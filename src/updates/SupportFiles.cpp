/*
 * Keeps the update subsystem's support files current from the catalogue's definitions set, and
 * looks up and fetches a program's catalogue files, all through the monitor's connection and
 * lookup query. PobPlikPom compares minute texts of the catalogue date and the local or reference
 * date. LoadFaPliks fills up to 99 records from a LIKE lookup, and PobFaPlik fetches one record.
 * Fetch is their shared step that writes a row's body, and FaSession closes the connection on
 * every exit.
 */
#include "SupportFiles.h"

#include "CatalogueOps.h"
#include "DateTimeText.h"
#include "DhExch.h"
#include "FailureText.h"
#include "FetchFileRow.h"
#include "FileDates.h"
#include "FileInstall.h"
#include "FileTransfer.h"
#include "MessageRoutines.h"
#include "Platform.h"
#include "Prompter.h"
#include "QueryFactory.h"
#include "TextRoutines.h"
#include "Unv_DM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <utility>

namespace {

// The first 16 characters: a date-time text to the minute.
QString Minute(const QString& text) { return text.left(16); }

// A date-time text without its hour and then without its seconds.
QString WithoutHourAndSeconds(QString text)
{
    // With yyyy-MM-dd hh:mm:ss text, removing two characters at 11 drops the hour, and then
    // removing two at 15 drops the seconds, giving yyyy-MM-dd :mm:.
    text.remove(11, 2);
    text.remove(15, 2);
    return text;
}

}

// Used as the local date of an absent file, so only a catalogue copy dated after it, to the
// minute, is fetched.
const QString UpdaterReferenceDate = QStringLiteral("2016-10-15");
const QString SupportReferenceDate = QStringLiteral("1990-01-01");

QString MissingSupportText(const QString& path)
{
    return QStringLiteral("Brak pliku ") + path + QStringLiteral(" na dysku lub w Kor5100 !");
}

bool IsUpdaterName(const QString& name)
{
    return name == QLatin1String("Swapex.exe") || name == QLatin1String("SwapexOldV.exe");
}

QString FaParameterFile(const QString& wzr, const QString& progDir)
{
    // Matched whole against the upper-cased wzr, so letter case is ignored; three of the names
    // share Kor5100.src.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("CORVEX.EXE"), QStringLiteral("Corvex.src")},  {QStringLiteral("TOLVANE.EXE"), QStringLiteral("Kor5100.src")},
        {QStringLiteral("QUILL.EXE"), QStringLiteral("Quill.src")},    {QStringLiteral("FENWICK.EXE"), QStringLiteral("Kor5100.src")},
        {QStringLiteral("HALYARD.EXE"), QStringLiteral("Kor5100.src")},
    };
    const QString upper = UpperText(wzr);
    for (const auto& [name, file] : table)
        if (upper == name)
            return progDir + file;
    return {};
}

QString ProgramFolderFile(const QString& naz)
{
    // A name that fails the test is skipped with a message; callers take the empty result as a
    // refusal.
    if (IsUnsafeFileName(naz)) {
        ShowMsg(QStringLiteral("Nazwa pliku ") + naz + QStringLiteral(" wychodzi poza katalog programu: pominięto."));
        return {};
    }
    return ProgDir + naz;
}

SupportFiles::SupportFiles(PgConnection& zConFa, Dataset& qzbf) : m_connection(zConFa), m_lookups(qzbf) {}

void SupportFiles::SetFaParams() { UnvFDM->SetFaParams(); }

void SupportFiles::CloseFa()
{
    m_lookups.close();
    m_connection.close();
}

bool SupportFiles::Fetch(qint64 id, const QString& path, const QDateTime& date, const QString& name)
{
    try {
        // placed false means the row's body was empty; an updater name has the file written as a
        // program.
        if (FetchFileRow(m_connection, id, path, date, IsUpdaterName(name)).placed)
            return true;
        ShowMsg(QStringLiteral("Problem przy pobraniu pliku (wielkość jest 0) !"));
    } catch (const std::exception& e) {
        ShowMsg(FailureText(e));
    }
    return false;
}

bool SupportFiles::PobPlikPom(const QString& path, const QString& referenceDate)
{
    const QString name = TrimSpaces(QFileInfo(path).fileName());
    const QString reference = QFileInfo::exists(path) ? LocalDateText(path) : referenceDate;
    const int set = OptionIdBySymbols(m_lookups, DefinitionsSymbols());
    if (set == 0)
        return false;
    if (OpenSql(m_lookups, FileRowByNameSql(FileRowColumns, set, name)) <= 0)
        return false;
    const qint64 id = m_lookups.fieldByName(QStringLiteral("id")).asLargeInt();
    const QString catalogue = DateTimeText(FieldDate(m_lookups, QStringLiteral("data")));
    m_lookups.close();
    // Only the first 16 characters are compared as text. A catalogue copy equal to the minute
    // counts as current, and true is returned with nothing fetched.
    if (!(Minute(catalogue) > Minute(reference)))
        return true;
    QCoreApplication::processEvents();
    // The fetched file keeps its write time, so a later check compares the catalogue's date
    // against the time of fetching.
    return Fetch(id, path, QDateTime(), name);
}

bool SupportFiles::OnDisk(const QString& path, const QString& referenceDate)
{
    // The result is ignored: after a failed fetch, an older copy still counts, since only
    // existence matters here.
    PobPlikPom(path, referenceDate);
    return QFileInfo::exists(path);
}

bool SupportFiles::Fetched(const QString& path, const QString& referenceDate)
{
    return !ReportIf(!OnDisk(path, referenceDate), MissingSupportText(path), NoSignal, Prompter::Information, true);
}

void SupportFiles::LoadFaPliks(const QString& wzr, bool autom, const QString& parameterFile, TRcPlk& rc, int& mx)
{
    rc = {};
    mx = 0;
    const auto session = FaSession();
    OptionSymbols symbols;
    if (!ReadParameterFile(parameterFile, symbols)) {
        if (!autom)
            ShowMsg(QStringLiteral("Brak pliku ") + parameterFile + QStringLiteral(" !"));
        return;
    }
    std::unique_ptr<Dataset> query;
    {
        // DbKind is bzSQ only for the option lookup; the guard restores it as the block ends, even
        // on an exception.
        const TBazSQL kind = std::exchange(DbKind, bzSQ);
        const auto restore = qScopeGuard([kind] { DbKind = kind; });
        OpenOnConnection(query, OptionLookupSql(symbols), true, QStringLiteral("id"), true, 3);
    }
    // LastOpFailed signals an unreachable catalogue; autom suppresses the message, not the early
    // return.
    if (LastOpFailed) {
        if (!autom)
            InfoMsg(QStringLiteral("Brak dostępu do Servera Aktualizacji... "));
        return;
    }
    if (query->isEmpty())
        return;
    const int option = FieldInt(*query, QStringLiteral("id"));
    // The Limit is rc's size, 99; wzr is upper-cased and quoted, so any % or _ in it acts as a
    // LIKE wildcard.
    OpenOnConnection(query,
                     QStringLiteral("Select ") + FileRowColumns + QStringLiteral(" From env.\"PLKS0000\"  Where (stms_id=")
                         + IntText(option) + QStringLiteral(") ") + QStringLiteral("and (Upper(naz) LIKE ")
                         + Quoted(UpperText(wzr)) + QStringLiteral(")") + QStringLiteral(" Order by id Limit ")
                         + IntText(qint64(rc.size())),
                     true, QStringLiteral("id"), true, 3);
    for (query->first(); !query->eof() && mx < int(rc.size()); query->next()) {
        TFaPRec& r = rc[size_t(mx++)];
        r.sid = option;
        r.idx = FieldInt(*query, QStringLiteral("id"));
        r.naz = FieldStr(*query, QStringLiteral("naz"));
        r.dat = DateTimeText(FieldDate(*query, QStringLiteral("data")));
        r.siz = FieldInt(*query, QStringLiteral("siz"));
    }
}

bool SupportFiles::PobFaPlik(const TFaPRec& rec, const QString& subKat)
{
    const auto session = FaSession();
    const QString local = ProgramFolderFile(rec.naz);
    if (local.isEmpty())
        return false;
    QString folder = ProgDir;
    if (!IsBlank(subKat)) {
        folder = ProgDir + QStringLiteral("NewExe") + QDir::separator();
        if (!QDir().mkpath(folder)) {
            ShowMsg(QStringLiteral("Nie można utworzyć katalogu ") + folder);
            return false;
        }
    }
    const QString target = folder + rec.naz;
    const QString L = LocalDateText(local);
    const QString& C = rec.dat;
    // The copy compared is the program folder's, even when the target is NewExe. same needs equal
    // texts once hour and seconds are cut, plus equal sizes, so files an hour apart count as one.
    const bool same = WithoutHourAndSeconds(L) == WithoutHourAndSeconds(C) && qint64(rec.siz) == FileSize64(local);
    if (!(L < C) || same)
        return false;
    const QDateTime date = ParseDateTimeText(C);
    QCoreApplication::processEvents();
    if (!Fetch(rec.idx, target, date, rec.naz))
        return false;
    // A workstation an hour off the catalogue's zone reads the date back an hour apart.
    const QTimeZone zone = platform().LocalZone();
    // Holds when the local zone's standard offset is 3600 s.
    const bool biasMinus60 = zone.standardTimeOffset(QDateTime::currentDateTime()) == 3600;
    // In such a zone, a fetched file whose write date does not read back as C is dated an hour
    // later than C.
    SetFileDate(target, LocalDateText(target) != C && biasMinus60 ? date.addSecs(3600) : date);
    QCoreApplication::processEvents();
    return true;
}
