#pragma once

// The installation console: the tree of every program option of the catalogue (company, system,
// option), the loaded option's details on five pages, and the install of the option onto this
// workstation (DLLs, program files, desktop shortcut).

#include "Dataset.h"
#include "PlkTree.h"

#include <QDialog>
#include <QImage>

#include <functional>

class ClickableLabel;
class DatasetModel;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNavigator;
class TNotePage;

class TSysFPPlk : public QDialog {
    Q_OBJECT

public:
    explicit TSysFPPlk(QWidget* parent = nullptr);
    ~TSysFPPlk() override;

    // Shows the wait window, prepares the console (the DLL check included) and the tree, and shows
    // the console modally. An FTP error of the DLL check leaves before the console is shown. A
    // catalogue that cannot be connected to is tried once in all of it.
    void Run_Modul();

    // Writes the current row of QPlks_ (kattar Kat, naz Naz) onto this workstation; throws when
    // it cannot (see InstallFileRow).
    void Zapisz_plik(const QString& Kat, const QString& Naz);

    // Ping, caption, the DLL check and the catalogue environment; throws the DLL check's error.
    void Init_Console();
    // With the hour-glass: pings the catalogue, runs beforeCheck, lets the DLL window check the
    // segment's folder, opens the catalogue (connecting once at most); the status label is hidden
    // afterwards, also on an error.
    void CheckDlls(const std::function<void()>& beforeCheck);
    // Reads the option table and builds the tree from it.
    void Load_Tree();
    // Rebuilds the tree from the option table; nothing but the clearing when the tree is hidden.
    void Build_Tree(bool pVisible);

    // Result of the last ping of the catalogue.
    bool Intern = false;

    // Results.
    bool Akcept = false;
    QString ShCutNaz;
    QString ShCutPar;
    QString ShCutExe;

    // Left panel.
    QWidget* Pn_Left;
    ClickableLabel* L_Todo;
    QTreeWidget* VxT;
    QLabel* L_Dat;
    QMenu* ppMenu;
    QAction* WWyWaciwoci1;
    QList<QIcon> ImgList; // one picture per tree level

    // Right panel.
    QWidget* Pn_Right;
    QWidget* Panel7;
    ClickableLabel* L_Aktual;
    QWidget* Pn_Top;
    QLabel* L_PFirm;
    QLabel* L_PSyst;
    QLabel* L_POpc;
    QTabWidget* Y_Ntbk;

    // "Main".
    QWidget* TSh_main;
    QLabel* L_Info;
    QGroupBox* GBx_System;
    QLabel* L_Firm;
    QLabel* L_Syst;
    QLabel* L_Opcja;
    QLabel* L_Stat;
    QWidget* Pn_Inst;
    QToolButton* SBt_Inst;
    QCheckBox* Chx_dll;
    QCheckBox* Chx_Prog;
    QCheckBox* Chx_Skrot;
    QToolButton* SBt_DLL;
    QToolButton* SBt_Progr;
    QToolButton* SBt_Skrot;
    QProgressBar* PBarM;

    // " Param ".
    QWidget* LMDTabSheet1;
    QLineEdit* B_skrot;
    QLineEdit* B_Param;
    QLineEdit* B_PlkExe;
    QLabel* B_Ikona;
    QLabel* DBText1;
    QCheckBox* Chx_Aktual;
    TNavigator* Navig;

    // " Opis ", "Pliki", "ToDo ".
    TNotePage* TSh_Opis;
    QWidget* TSh_pliki;
    QTableView* XDBG_PLK;
    DatasetModel* DSQPlks_;
    QWidget* SBrPlk;
    QList<QLabel*> SBrPlkPanels;
    TNotePage* TSh_todo;

    // Queries on the catalogue connection.
    Dataset QEnv_;
    Dataset QSys_;
    Dataset QPlks_;

    // The node a popup menu last opened on.
    QTreeWidgetItem* AktNode = nullptr;
    // The tree's nodes as built; each item of VxT holds its node's index.
    PlkTree Tree;

    // The node record of an item of VxT.
    const PlkTreeNode& NodeOf(const QTreeWidgetItem* item) const;

    // Handlers.
    void VxTNodeClick(QTreeWidgetItem* item);
    // Opens the update monitor; closes the console when the program is to end for its update.
    void L_AktualClick();
    void WWyWaciwoci1Click();
    void L_TodoClick();
    void LMDDBNavigator1NavBtnClick();
    void SBt_InstClick();
    void SBt_DLLClick();
    void SBt_ProgrClick();
    void SBt_SkrotClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    void ppMenuPopup(const QPoint& pos);
    void Show_Status();
    void Write_Files();
    // Runs one install step; on an error shows its cause and failMessage and ends the program.
    bool RunStep(void (TSysFPPlk::*step)(), const QString& failMessage);

    // The option row's values into the editors and labels (empty when QSys_ is closed).
    void ShowOption();
    // Writes what the editors changed into the option row and posts it; cancel shows it again.
    void PostOption();
    void CancelOption();

    QWidget* makeLeftPanel();
    QWidget* makeMainPage();
    QWidget* makeParamPage();
    QWidget* makeFilesPage();

    QImage m_icon; // the loaded option's picture
};

extern TSysFPPlk* SysFPPlk;
