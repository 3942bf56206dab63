#pragma once

// The update monitor "MONITOR AKTUALIZACJI": every file of the running program's own option as
// the catalogue holds it beside the same file in the program folder (UpgTable), the newer side
// marked, with a menu of actions on the rows. One instance for the whole run, opened modally by
// Run_Modul.

#include "DhExch.h"
#include "PgConnection.h"
#include "UpgTable.h"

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
    // itself on showing. The hand-off modes come with the updater.
    void Run_Modul(TBazSQL pTpBaz, const PgConnection* pConx, TOpcMon OpcMon, const QString& NFllPlk, bool Autom);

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

    // The catalogue connection ZConFa given its parameters, and closed with its queries.
    void SetFaParams();
    void CloseFa();

    // FormClose, then the dialog's own end.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* makeGrid();
    QWidget* makeBottomStrip();
    void makeMenu();
    // The running program's parameter file: its path with the extension ".src".
    QString ParameterFile() const;
    // The program folder's path of the current row's local file, or empty (with a message) when
    // the catalogue's name is no plain name inside the folder.
    QString LocalPathOfRow(const QString& name) const;
    // Menu and boxes usable or not (not during a refresh).
    void setActionsEnabled(bool enabled);

    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

extern TUnvFUpgV* UnvFUpgV;
