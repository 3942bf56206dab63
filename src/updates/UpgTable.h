#pragma once

// The update monitor's comparison table UPGF0000: every file of the running program's option as
// the catalogue holds it beside the same file in the program folder, with a mark that says which
// side is newer (PorownajDaty). The table is scratch: each refresh drops, creates and fills it.
//
// The monitor's refresh, after the catalogue connection has its parameters:
//   upg.NormalizeExtensions();
//   if (upg.OpenUpgBaz())
//       upg.RebuildUpgTab(CBx_Order->currentText(), parameterFile, ProgDir, Chx_AllFds->isChecked());
//   L_Progr->setText(upg.Heading);   // the grid shows upg.Upg_
// and upg.CloseUpgBaz() when the window closes. RebuildUpgTab is CreateUpgTab, LoadPlkS and
// FillUpgTab with a pump after each; the three may be called one by one in that order too.
//
// One refresh is one transaction on the store: the table is dropped, created, filled and read back
// in it (on PostgreSQL under a lock that two monitors on one database take in turn), so Upg_
// holds the rows of one fill or, after any failure, none (it is closed). A failure is shown
// through the statement routines (or a message of its own) and ends the refresh: every step
// returns false then.

#include "DhExch.h"
#include "Dataset.h"
#include "PgConnection.h"
#include "Transaction.h"

#include <functional>
#include <memory>
#include <optional>

class UpgTable {
public:
    // zConFa: the catalogue connection (the data module's ZConFa).
    explicit UpgTable(PgConnection& zConFa);
    ~UpgTable();
    UpgTable(const UpgTable&) = delete;
    UpgTable& operator=(const UpgTable&) = delete;

    // The store: bzSQ "Bz_Ugrd.db3" in ProgDir; bzPG the schema tmp of the database that ConX
    // names; bzMS, bzNULL none (the refresh stops with a message).
    TBazSQL TpBaz = bzSQ;
    // The caller's connection parameters (Run_Modul's pConx) for bzPG. Server, Database, Port,
    // User_Name, Password and CharacterSet are each taken under that name or its libpq keyword;
    // one missing is empty, so libpq's environment applies to it.
    PgConnection::Parameters ConX;
    // The table name's prefix: empty (SQLite) or "tmp." (PostgreSQL); set by OpenUpgBaz.
    QString Schm;

    PgConnection& ZConFa;
    // The store's connection (null until OpenUpgBaz) and its statements.
    std::unique_ptr<DbConnection> ZConU;
    Dataset QZbr_;
    // The table as the grid shows it, in the order of the last CreateUpgTab.
    Dataset Upg_;
    // Catalogue: the option row, and its file rows.
    Dataset QZbf_;
    Dataset PlkS_;

    // L_Progr's caption: "WERYFIKACJA PLIKÓW PROGRAMU " + the option's syst + " :"; set by LoadPlkS.
    QString Heading;

    // Called with true when a fill starts and with false when it ends, however it ends (Gge).
    std::function<void(bool shown)> ShowGauge;
    // Pumps the message queue; by default QCoreApplication::processEvents. The fill calls it at
    // most every PumpIntervalMs, not per file.
    std::function<void()> Pump;
    static constexpr int PumpIntervalMs = 50;

    // The catalogue's extensions made from the file names (run at the start of each refresh,
    // before the store is opened). false when the statement failed.
    bool NormalizeExtensions();
    // Connects the store that TpBaz selects; sets Schm.
    bool OpenUpgBaz();
    // Begins the refresh's transaction, drops and creates UPGF0000 and opens Upg_ on it (empty) in
    // the order of orderCode (ComparisonOrderKey).
    bool CreateUpgTab(const QString& orderCode);
    // Finds the option that the parameter file names and opens its file rows in PlkS_; sets
    // Heading. A file that cannot be read, or that names no option, gives no rows.
    bool LoadPlkS(const QString& parameterFile);
    // Fills the table created by CreateUpgTab from PlkS_ and directory (ending in a separator),
    // reads it back into Upg_ (first row current) and commits. allFds (Chx_AllFds): also the
    // files excluded from updates.
    bool FillUpgTab(const QString& directory, bool allFds);
    // CreateUpgTab, LoadPlkS, FillUpgTab, each followed by a pump; stops at the first failure.
    bool RebuildUpgTab(const QString& orderCode, const QString& parameterFile, const QString& directory, bool allFds);
    // Closes Upg_ and QZbr_ and disconnects the store (an unfinished refresh rolled back).
    void CloseUpgBaz();

private:
    // Rolls back an unfinished refresh and closes Upg_: no rows of it are shown.
    void abandonFill();
    void pump();

    std::optional<Transaction> m_fill;
};
