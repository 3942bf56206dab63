/*
 * Builds the update monitor's comparison table in a local store, SQLite or a PostgreSQL schema
 * chosen by TpBaz. It reads file rows from the catalogue connection ZConFa and compares each with
 * the file in a folder. OpenUpgBaz connects the store, and CreateUpgTab opens the transaction in
 * m_fill and creates the table. LoadPlkS reads the option's catalogue rows into PlkS_, and
 * FillUpgTab inserts one row per file, reads the table back into Upg_ and commits. Any failure
 * goes through abandonFill, which rolls the transaction back and closes Upg_, so no partial table
 * is shown.
 */
#include "UpgTable.h"

#include "CatalogueOps.h"
#include "ComparisonTableSql.h"
#include "DateTimeText.h"
#include "DbError.h"
#include "FileCalls.h"
#include "FileInstall.h"
#include "MessageRoutines.h"
#include "PorownajDaty.h"
#include "QueryHelpers.h"
#include "SqliteConnection.h"
#include "TextRoutines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <limits>

namespace {

const QString StoreFile = QStringLiteral("Bz_Ugrd.db3");
const QString NoStore = QStringLiteral(
    "Monitor aktualizacji porównuje pliki tylko w bazie SQLite lub PostgreSQL - wybrany rodzaj bazy nie ma "
    "tabeli porównania !");
// The local date text of a file missing on disk.
const QString MissingDate = QStringLiteral("1900-01-01 00:00:00");

// ConX's value of one parameter, found under its design name or its libpq keyword.
QString ConXValue(const PgConnection::Parameters& conX, const QString& name, const QString& keyword)
{
    // The first entry whose key matches either name, ignoring letter case, wins. With no match the
    // value is empty.
    for (const auto& [key, value] : conX)
        if (key.compare(name, Qt::CaseInsensitive) == 0 || key.compare(keyword, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// The comparison of one file row.
struct Mark {
    QString typ;
    QString znk;
};

// Result codes from PorownajDaty: "G" gives type "A" with "<<", "E" gives "R" with a blank, and
// any other code gives "U" with "?".
Mark MarkOf(const QString& result)
{
    if (result == QLatin1String("G"))
        return {QStringLiteral("A"), QStringLiteral("<<")};
    if (result == QLatin1String("E"))
        return {QStringLiteral("R"), QStringLiteral(" ")};
    return {QStringLiteral("U"), QStringLiteral("?")};
}

// What the program folder holds under a catalogue name: a regular file (or a link, judged
// itself) is there; anything else, and a name that would leave the folder, is missing.
struct LocalFile {
    // The defaults, not there and size -1, are what LocalFileOf returns for a missing or rejected
    // name.
    bool exists = false;
    qint32 size = -1;
    QDateTime date;
};

LocalFile LocalFileOf(const QString& directory, const QString& naz)
{
    if (IsUnsafeFileName(naz))
        return {};
    // Lstat judges a link itself rather than its target. A directory counts as missing.
    const FileCalls::EntryInfo info = FileCalls::Lstat(directory + naz);
    if (!info.exists || info.isDir)
        return {};
    // The table's sizes are 32-bit, as the catalogue's are: a larger file is the largest size.
    return {true, qint32(qMin<qint64>(info.size, std::numeric_limits<qint32>::max())),
            QDateTime::fromSecsSinceEpoch(info.modifiedSecs, WorkstationZone())};
}

}

// QZbr_ and Upg_ get no connection until OpenUpgBaz creates the store; QZbf_ and PlkS_ run on the
// catalogue. The default Pump does nothing when no application object exists.
UpgTable::UpgTable(PgConnection& zConFa)
    : ZConFa(zConFa), QZbr_(nullptr, QStringLiteral("QZbr_")), Upg_(nullptr, QStringLiteral("Upg_")),
      QZbf_(&zConFa, QStringLiteral("QZbf_")), PlkS_(&zConFa, QStringLiteral("PlkS_")),
      Pump([] {
          if (QCoreApplication::instance())
              QCoreApplication::processEvents();
      })
{
}

UpgTable::~UpgTable() { CloseUpgBaz(); }

void UpgTable::pump()
{
    if (Pump)
        Pump();
}

void UpgTable::abandonFill()
{
    // Upg_ is closed first so the grid shows no rows of the abandoned transaction. It is closed
    // even when no fill is open.
    Upg_.close();
    if (!m_fill)
        return;
    try {
        m_fill->rollback();
    } catch (const EDatabaseError&) {
        // a lost connection has dropped the transaction already
    }
    // Resetting m_fill marks that no refresh is open, so later calls skip the rollback.
    m_fill.reset();
}

bool UpgTable::NormalizeExtensions() { return ExecSql(QZbf_, NormalizeExtensionsSql(), skUpdate, true); }

bool UpgTable::OpenUpgBaz()
{
    // A refresh left open on the previous store is rolled back before that connection is replaced.
    abandonFill();
    std::unique_ptr<DbConnection> store;
    switch (TpBaz) {
    case bzSQ:
        Schm.clear();
        store = std::make_unique<SqliteConnection>(ProgDir + StoreFile);
        break;
    case bzPG:
        Schm = QStringLiteral("tmp.");
        store = std::make_unique<PgConnection>(PgConnection::Parameters{
            {QStringLiteral("DriverID"), QStringLiteral("PG")},
            {QStringLiteral("Server"), ConXValue(ConX, QStringLiteral("Server"), QStringLiteral("host"))},
            {QStringLiteral("Database"), ConXValue(ConX, QStringLiteral("Database"), QStringLiteral("dbname"))},
            {QStringLiteral("Port"), ConXValue(ConX, QStringLiteral("Port"), QStringLiteral("port"))},
            {QStringLiteral("User_Name"), ConXValue(ConX, QStringLiteral("User_Name"), QStringLiteral("user"))},
            {QStringLiteral("Password"), ConXValue(ConX, QStringLiteral("Password"), QStringLiteral("password"))},
            {QStringLiteral("CharacterSet"),
             ConXValue(ConX, QStringLiteral("CharacterSet"), QStringLiteral("client_encoding"))},
        });
        break;
    case bzMS:
    case bzNULL:
        ShowMsg(NoStore);
        return false;
    }
    // Both datasets are pointed at the new connection before ownership moves to ZConU. The object
    // itself does not move, so the pointers stay valid. The old store is destroyed by the move
    // assignment.
    QZbr_.setConnection(store.get());
    Upg_.setConnection(store.get());
    ZConU = std::move(store);
    try {
        ZConU->open();
    } catch (const EDatabaseError& e) {
        ReportDbError(e);
        return false;
    }
    // Only SQLite runs the store settings statement. PostgreSQL is ready once open.
    return TpBaz != bzSQ || ExecSql(QZbr_, ComparisonStoreSettingsSql(), skSet, true);
}

bool UpgTable::CreateUpgTab(const QString& orderCode)
{
    abandonFill();
    if (!ZConU) {
        ShowMsg(NoStore);
        return false;
    }
    try {
        m_fill.emplace(*ZConU);
    } catch (const EDatabaseError& e) {
        ReportDbError(e);
        return false;
    }
    const bool postgres = TpBaz == bzPG;
    // The && chain stops at the first failing statement. In the last term, the comma operator
    // drops OpenSql's result and judges it by LastOpFailed. On PostgreSQL the lock and SET LOCAL
    // come first and last only as long as this transaction.
    const bool created =
        (!postgres
         || (ExecSql(QZbr_, ComparisonLockSql(), skSelect, true)
             && ExecSql(QZbr_, QStringLiteral("SET LOCAL client_min_messages = warning"), skSet, true)))
        && ExecSql(QZbr_, ComparisonDropSql(Schm), skDrop, true)
        && ExecSql(QZbr_, ComparisonCreateSql(Schm, postgres), skCreate, true)
        && (OpenSql(Upg_, ComparisonSelectSql(Schm, orderCode), false, true), !LastOpFailed);
    if (!created)
        abandonFill();
    return created;
}

bool UpgTable::LoadPlkS(const QString& parameterFile)
{
    PlkS_.close();
    OptionSymbols symbols;
    int optionId = 0;
    QString syst;
    if (ReadParameterFile(parameterFile, symbols)) {
        // OptionIdBySymbols leaves the option row in QZbf_, so syst is read from there when an
        // option was found.
        optionId = OptionIdBySymbols(QZbf_, symbols);
        if (LastOpFailed) {
            abandonFill();
            return false;
        }
        if (optionId > 0)
            syst = FieldStr(QZbf_, QStringLiteral("syst"));
    }
    Heading = QStringLiteral("WERYFIKACJA PLIKÓW PROGRAMU ") + syst + QStringLiteral(" :");
    // With optionId still 0, because the file could not be read or named no option, the query
    // still runs. Syst stays empty in Heading.
    OpenSql(PlkS_, FileRowsSql(optionId), false, true);
    if (LastOpFailed) {
        abandonFill();
        return false;
    }
    PlkS_.first();
    return true;
}

bool UpgTable::FillUpgTab(const QString& directory, bool allFds)
{
    // Both CreateUpgTab, which opens m_fill, and LoadPlkS must have succeeded first.
    if (!m_fill || !PlkS_.isOpen()) {
        abandonFill();
        return false;
    }
    if (ShowGauge)
        ShowGauge(true);
    // The guard hides the gauge on every exit, including an exception.
    const auto hideGauge = qScopeGuard([this] {
        if (ShowGauge)
            ShowGauge(false);
    });
    const bool postgres = TpBaz == bzPG;
    try {
        // The insert is prepared once and the fields are looked up once, then reused for every
        // row.
        const std::unique_ptr<PreparedStatement> insert = ZConU->prepare(ComparisonInsertSql(Schm));
        const Field id = PlkS_.fieldByName(QStringLiteral("id"));
        const Field kattar = PlkS_.fieldByName(QStringLiteral("kattar"));
        const Field naz = PlkS_.fieldByName(QStringLiteral("naz"));
        const Field data = PlkS_.fieldByName(QStringLiteral("data"));
        const Field siz = PlkS_.fieldByName(QStringLiteral("siz"));
        const Field noupg = PlkS_.fieldByName(QStringLiteral("noupg"));
        const Field lpk = PlkS_.fieldByName(QStringLiteral("lpk"));
        const Field extn = PlkS_.fieldByName(QStringLiteral("extn"));
        const Field crtdat = PlkS_.fieldByName(QStringLiteral("crtdat"));
        const Field crtinf = PlkS_.fieldByName(QStringLiteral("crtinf"));
        QElapsedTimer sincePump;
        sincePump.start();
        for (PlkS_.first(); !PlkS_.eof(); PlkS_.next()) {
            if (sincePump.elapsed() >= PumpIntervalMs) {
                pump();
                sincePump.restart();
            }
            const QString name = naz.asString();
            // Only rows of kind PrgToken with a non-blank name are compared.
            if (TrimSpaces(kattar.asString()) != PrgToken || IsBlank(name))
                continue;
            if (!allFds && noupg.asBoolean())
                continue;
            const LocalFile local = LocalFileOf(directory, name);
            // A missing file gets MissingDate and size -1. Both dates are cut to the minute for
            // PorownajDaty.
            const QString localText = local.exists ? DateTimeText(local.date) : MissingDate;
            const QString catalogueText = data.asString();
            const Mark mark =
                MarkOf(PorownajDaty(catalogueText.left(16), localText.left(16), local.size, qint32(siz.asInteger())));
            // PostgreSQL keeps crtdat with its zone: the value goes with the workstation's offset.
            QVariant critical;
            if (const QDateTime dt = crtdat.asDateTime(); dt.isValid())
                critical = postgres ? QVariant(dt.toOffsetFromUtc(dt.offsetFromUtc()).toString(Qt::ISODate)) : QVariant(dt);
            // Dates go as the program's texts, which both stores read as date-times.
            insert->execute({name, local.size > 0 ? QVariant(localText) : QVariant(), local.size, name,
                             catalogueText.isEmpty() ? QVariant() : QVariant(catalogueText), siz.value(), mark.typ, mark.znk, id.value(), !noupg.asBoolean(), lpk.value(), extn.value(),
                             critical, crtinf.value()});
        }
        // Upg_ is read back inside the transaction, before the commit.
        Upg_.refresh();
        Upg_.first();
        m_fill->commit();
        // Resetting m_fill after the commit keeps a later abandonFill from rolling back.
        m_fill.reset();
    } catch (const EDatabaseError& e) {
        ReportDbError(e);
        abandonFill();
        return false;
    }
    return true;
}

bool UpgTable::RebuildUpgTab(const QString& orderCode, const QString& parameterFile, const QString& directory,
                             bool allFds)
{
    // A pump follows each step even when it failed, and only then does the refresh stop.
    const bool created = CreateUpgTab(orderCode);
    pump();
    if (!created)
        return false;
    const bool loaded = LoadPlkS(parameterFile);
    pump();
    if (!loaded)
        return false;
    const bool filled = FillUpgTab(directory, allFds);
    pump();
    return filled;
}

void UpgTable::CloseUpgBaz()
{
    abandonFill();
    // abandonFill has already closed Upg_. Closing QZbr_ before the connection leaves no statement
    // open on it.
    QZbr_.close();
    if (ZConU)
        ZConU->close();
}
