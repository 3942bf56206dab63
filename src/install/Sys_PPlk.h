#pragma once

// The installation console: the tree of every program option of the catalogue (company, system,
// option), the loaded option's details on five pages, and the install of the option onto this
// workstation (DLLs, program files, desktop shortcut).

#include "Dataset.h"
#include "PlkTree.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

struct AddedRow;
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
    QAction* Nowaopcja1;
    QAction* UsunTabl1;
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
    QMenu* ppIco;
    QAction* PibierzICO1;
    QAction* ZapiszICO1;
    QLabel* DBText1;
    QCheckBox* Chx_Aktual;
    TNavigator* Navig;

    // " Opis ", "Pliki", "ToDo ".
    TNotePage* TSh_Opis;
    QWidget* TSh_pliki;
    QWidget* Pn_Sprw;
    QToolButton* SpeedButton3;
    QTableView* XDBG_PLK;
    DatasetModel* DSQPlks_;
    QMenu* ppPlik;
    QAction* DodajPlik1;
    QAction* PoprawPlik1;
    QAction* PobierzPlikzFTP1;
    QAction* AktualizacjaPlku1;
    QAction* Aktualizacjadatypliku1;
    QAction* DopiszApliksrc1;
    QAction* Przeniesrcdodefinicji1;
    QAction* UsuPlik1;
    QAction* Zmiekatalogrdowy1;
    QAction* Pozycjadogory1;
    QAction* Pozycjadodolu1;
    QAction* Odblokuj1;
    QAction* Przepisz1;
    QWidget* SBrPlk;
    QList<QLabel*> SBrPlkPanels;
    TNotePage* TSh_todo;

    // Queries on the catalogue connection.
    Dataset QEnv_;
    Dataset QSys_;
    Dataset QPlks_;

    // Drag and drop in the file grid: the grid it started from, the dragged row, the row dropped on.
    QString CntrDDp;
    int ida = 0;
    int lpka = 0;
    int idm = 0;
    int lpkm = 0;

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

    // versd of option StId from its file rows, shown when it is the loaded option.
    void Aktual_VersDat(int StId);
    // Reads the file list again with the row keepId current (0: the current row stays), and
    // shows the loaded option's versd anew.
    void RefreshList(qint64 keepId = 0);

    // "Sprawdź": the file-set verification, starting at the source folder of the first "<prg>" row.
    void SpeedButton3Click();

    // The file grid's menu.
    void DodajPlik1Click();
    void PoprawPlik1Click();
    void PobierzPlikzFTP1Click();
    void Aktualizacjadatypliku1Click();
    void DopiszApliksrc1Click();
    void Przeniesrcdodefinicji1Click();
    void UsuPlik1Click();
    void Zmiekatalogrdowy1Click();
    void Pozycjadogory1Click();
    void Pozycjadodolu1Click();
    void Odblokuj1Click();
    // Drag and drop of rows: a double click starts it at once; the current row follows the mouse;
    // a drop renumbers (X, Y in the grid's viewport).
    void XDBG_PLKDblClick();
    void XDBG_PLKDragOver(const QPoint& pos);
    void XDBG_PLKDragDrop(const QPoint& pos);
    void Drop_Row(int X, int Y);

    // The tree's and the picture's menus.
    void Nowaopcja1Click();
    void UsunTabl1Click();
    void PibierzICO1Click();
    void ZapiszICO1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    // Records the focused tree node and opens menu at pos of on.
    void ppMenuPopup(QMenu* menu, QWidget* on, const QPoint& pos);
    // Enables the file menu's items that have what they act on.
    void ppPlikPopup();
    void Show_Status();
    void Write_Files();
    // Runs one install step; on an error shows its cause and failMessage and ends the program.
    bool RunStep(void (TSysFPPlk::*step)(), const QString& failMessage);

    // The option row's values into the editors and labels (empty when QSys_ is closed).
    void ShowOption();
    // Writes what the editors changed into the option row and posts it; cancel shows it again.
    void PostOption();
    void CancelOption();

    // The id of the loaded option, 0 when none is loaded.
    int LoadedOption();
    // The file list has a current row (a pending grid edit is posted first; false when refused).
    bool HasCurrentRow();
    qint64 CurrentRowId();
    // Runs a change; a refusal, a file error or a catalogue error is shown, never passed on.
    bool Attempt(const std::function<void()>& change);
    void ShowVersd();
    // A row just added joins the list as its current row, and the versd stored with it is shown;
    // nothing is read again.
    void ShowAdded(const AddedRow& added);
    void Add_File(const QString& Path);
    // Moves the current row to its neighbour's place (step -1 up, +1 down).
    void SwapWithNeighbour(int step);
    // The view's current row follows the list's.
    void ShowCurrentRow();
    // The grid's columns fitted to a list read anew (see the definition for when they only widen).
    void FitColumns();
    // Columns widened where rows first..last need more room; never narrowed.
    void WidenColumns(int first, int last);

    QWidget* makeLeftPanel();
    QWidget* makeMainPage();
    QWidget* makeParamPage();
    QWidget* makeFilesPage();

    int m_fittedOption = -1; // the option whose list the grid's columns were fitted to
    QImage m_icon; // the loaded option's picture
    std::optional<QByteArray> m_pendingIcon; // a picture loaded, not yet posted
};

extern TSysFPPlk* SysFPPlk;
