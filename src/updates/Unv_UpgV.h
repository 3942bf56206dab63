#pragma once

// The update monitor "MONITOR AKTUALIZACJI": every file of the running program's own option as
// the catalogue holds it beside the same file in the program folder (UpgTable), the newer side
// marked, with a menu of actions on the rows. One instance for the whole run, opened modally by
// Run_Modul.

#include "DhExch.h"
#include "PgConnection.h"
#include "UpgTable.h"
#include "UpdaterHandOff.h"

#include <QDialog>

class ClickableLabel;
class DatasetModel;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QMessageBox;
class QProgressBar;
class QTableView;
class QTimer;
class QToolButton;

// What Run_Modul is asked to do.
enum TOpcMon { upgMonitor, upgProgram, upgPrgPlik, upgAnyPlik, upgGrpPlik, upgOldVExe };

class TUnvFUpgV : public QDialog {
    Q_OBJECT

public:
    explicit TUnvFUpgV(QWidget* parent = nullptr);
    ~TUnvFUpgV() override;

    // pTpBaz chooses the comparison store; pConx (when given) is the caller's connection, whose
    // parameters feed a PostgreSQL store. upgMonitor shows the window modally; it refreshes
    // itself on showing. upgProgram, upgPrgPlik (NFllPlk), upgAnyPlik (NFllPlk) and upgOldVExe
    // update without the window; after a hand-off to the updater ExitForUpdate is set and the
    // caller is to close. Autom leaves out the questions and the "current" message.
    void Run_Modul(TBazSQL pTpBaz, const PgConnection* pConx, TOpcMon OpcMon, const QString& NFllPlk, bool Autom);

    // Whether the catalogue holds a newer copy of the running program file (not used by this
    // program; for the suite's programs).
    bool CheckAktualiz(TBazSQL pTpBaz, const PgConnection* pConx, bool Autom);
    // The running program's files named or matched by Wzr (a name, or a pattern with "%" and
    // "_"), the first 99 by id, into RcP with their count in MxR; also kept in RcPlk/MxRcP.
    void GetFaPliks(TBazSQL pTpBaz, const PgConnection* pConx, const QString& Wzr, TRcPlk& RcP, int& MxR, bool Autom);
    // Fetches one file found by GetFaPliks when it is newer (SubKat not blank: into "NewExe").
    bool PobFaPlik(const TFaPRec& RcPx, const QString& SubKat);
    TRcPlk RcPlk;
    int MxRcP = 0;

    // The refresh half a second after it is asked (Tmr); one at a time.
    void Refresh();
    bool Refreshing() const { return m_refreshing; }

    QWidget* LMDPanelFill1;
    QLabel* L_Progr;
    QCheckBox* CheckBox1;
    QTableView* A_DBG1;
    DatasetModel* DSUpg_;
    QProgressBar* Gge;
    QWidget* LMDPanelFill2;
    ClickableLabel* Label1;
    QToolButton* SpeedButton1;
    QComboBox* CBx_Order;
    QCheckBox* Chx_AllFds;
    QTimer* Tmr;
    QMessageBox* TaskDlg;

    QMenu* ppMenu;
    QAction* N2;
    QAction* Utworzgalerizdj1;
    QAction* N1;
    QAction* PrzelijPlikdoKOR51001;
    QAction* WylijPlikzDydkuLokalnego1;
    QAction* N4;
    QAction* AktualizujProgramexe1;
    QAction* PobierzwidocznyPlikZKOR00001;
    QAction* PobierzPliknaDyskLokalny1;
    QAction* N7;
    QAction* OznaczjakoAktualizacjkonieczn1;
    QAction* N3;
    QAction* UsupodwietlonyPlikzKor51001;
    QAction* Wywietlciekdostpu1;
    QAction* N5;
    QAction* AktualizujLokalneDaty1;
    QAction* N6;
    QAction* ZmiedateLokalnegoplikunadzisiejsz1;

    // The comparison store and table, and the catalogue queries of the monitor.
    UpgTable Upg;
    // Single files between the disk and the catalogue, support files, the updater hand-off.
    FileTransfer Transfer;
    SupportFiles Support;
    UpdaterHandOff HandOff;

    // ---- handlers
    void FormCreate();
    void ToggleSizeCols();
    void FormShow();
    void FormClose();
    void CheckBox1Click();
    void Chx_AllFdsClick();
    void CBx_OrderChange();
    void Label1Click();
    void SpeedButton1Click();
    void TmrTimer();
    void Utworzgalerizdj1Click();
    void Wywietlciekdostpu1Click();
    void AktualizujLokalneDaty1Click();
    void ZmiedateLokalnegoplikunadzisiejsz1Click();
    void PrzelijPlikdoKOR51001Click();
    void WylijPlikzDydkuLokalnego1Click();
    void AktualizujProgramexe1Click();
    void PobierzwidocznyPlikZKOR00001Click();
    void PobierzPliknaDyskLokalny1Click();
    void UsupodwietlonyPlikzKor51001Click();
    void OznaczjakoAktualizacjkonieczn1Click();
    void A_DBG1CellDblClick();

    // The catalogue connection ZConFa given its parameters, and closed with its queries.
    void SetFaParams();
    void CloseFa();

    // The transfers, on ZConFa (see FileTransfer and SupportFiles).
    bool WyslijPlik(const QString& file, const QString& parameterFile, bool progress, QString& symbols);
    bool UsunPlik(const QString& name, const QString& parameterFile, bool progress, QString& symbols);
    bool PobierzPlik(const QString& target, const QString& parameterFile, bool ask, bool progress, QString& symbols);

    // FormClose, then the dialog's own end.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* makeGrid();
    QWidget* makeBottomStrip();
    void makeMenu();
    // The comparison store of the entries' pTpBaz and pConx (see Run_Modul).
    void UseStore(TBazSQL pTpBaz, const PgConnection* pConx);
    // The running program's parameter file (ParameterFileName), as the hand-off names it too.
    QString ParameterFile() const;
    // Menu and boxes usable or not (not during a refresh).
    void setActionsEnabled(bool enabled);
    // Sends file into the option and says so; refreshes in every case.
    void SendFile(const QString& file);
    // Fetches the current row's file into path and says so; refreshes in every case.
    void FetchFile(const QString& path);
    // After a hand-off to the updater: ExitForUpdate, and the window closes.
    void HandedOff();
    // The current row's critical-update mark handed to the details window, shown in mode opc.
    void RunCritical(TOpZmn opc);

    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

extern TUnvFUpgV* UnvFUpgV;
