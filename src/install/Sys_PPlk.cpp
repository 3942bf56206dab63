/*
 * Runs the installer console. On the left is a tree read from the catalogue through QEnv_; on the
 * right are the loaded option's details, its notes and its file grid, in tabs whose bar starts
 * hidden. Run_Modul checks the DLLs and builds the tree behind a wait screen, then opens the
 * dialog. A mouse click on an option node opens QSys_ for the option's record and QPlks_ for its
 * file rows, which DatasetModel feeds to the grid. INSTALUJ runs the checked steps through
 * RunStep: DLL check, file writing from QPlks_, then the desktop shortcut from the ShCut fields.
 */
#include "Sys_PPlk.h"

#include "BusyCursor.h"
#include "CatalogueOps.h"
#include "CatalogueWidths.h"
#include "ClickableLabel.h"
#include "DatasetModel.h"
#include "DateTimeText.h"
#include "DesktopShortcut.h"
#include "FailureText.h"
#include "DhExch.h"
#include "FileInstall.h"
#include "FileRoutines.h"
#include "MenuItem.h"
#include "MessageRoutines.h"
#include "NamedWidget.h"
#include "OptionIcon.h"
#include "Platform.h"
#include "QueryHelpers.h"
#include "Str_LFtp.h"
#include "Sys_PPlkNotes.h"
#include "Unv_UpgV.h"
#include "TextRoutines.h"
#include "TodoListing.h"
#include "Unv_DM.h"
#include "Unv_Memq.h"
#include "Unv_WaitS.h"
#include "WidgetLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TSysFPPlk* SysFPPlk = nullptr;

namespace {

const QColor LinkColour(0x49, 0x5B, 0x98);
// Name of the file that VxTNodeClick writes the loaded option's picture to, inside ProgDir.
const QString IconFileName = QStringLiteral("Kor5100.ico");
// The grid's display format of sizes; its 0 is a digit place filled like #.
const QString SizeMask = QStringLiteral("## ### ### ##0");

// Gives null while UnvFDM does not exist, and that null is what the three queries get if the
// console is built before the data module.
PgConnection* catalogue() { return UnvFDM ? &UnvFDM->ZConN : nullptr; }

QString sizeText(const QVariant& v) { return MaskedNumber(v, SizeMask); }

}

// Builds the whole console in one pass: the left panel, then the right panel with its link strip,
// its property strip and five tabs, then the splitter between them. None of the three queries is
// opened here.
TSysFPPlk::TSysFPPlk(QWidget* parent)
    : QDialog(parent), QEnv_(catalogue(), QStringLiteral("QEnv_")), QSys_(catalogue(), QStringLiteral("QSys_")),
      QPlks_(catalogue(), QStringLiteral("QPlks_"))
{
    setObjectName(QStringLiteral("SysFPPlk"));
    // Closing the console does not by itself end the application, even when it is the last window
    // open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("INSTALATOR  PROGRAMÓW  UPG"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    QStyle* style = QApplication::style();
    // Indexed by a tree node's level; ImgList.value gives an empty icon for any level past the
    // fourth.
    ImgList = {style->standardIcon(QStyle::SP_ComputerIcon), style->standardIcon(QStyle::SP_DirHomeIcon),
               style->standardIcon(QStyle::SP_DirIcon), style->standardIcon(QStyle::SP_FileIcon)};

    Pn_Left = makeLeftPanel();

    Pn_Right = Named<QWidget>(QStringLiteral("Pn_Right"), this);
    Panel7 = Named<QWidget>(QStringLiteral("Panel7"), Pn_Right);
    L_Aktual = LinkLabel(QStringLiteral("L_Aktual"), QStringLiteral("Monitor"), LinkColour, Panel7);
    connect(L_Aktual, &ClickableLabel::clicked, this, &TSysFPPlk::L_AktualClick);
    auto* strip = new QHBoxLayout(Panel7);
    strip->setContentsMargins(4, 2, 8, 2);
    strip->addStretch(1);
    strip->addWidget(L_Aktual);

    Pn_Top = Named<QWidget>(QStringLiteral("Pn_Top"), Pn_Right);
    L_PFirm = Named<QLabel>(QStringLiteral("L_PFirm"), Pn_Top);
    L_PSyst = Named<QLabel>(QStringLiteral("L_PSyst"), Pn_Top);
    QFont bold = L_PSyst->font();
    bold.setBold(true);
    L_PSyst->setFont(bold);
    L_POpc = Named<QLabel>(QStringLiteral("L_POpc"), Pn_Top);
    auto* props = new QHBoxLayout(Pn_Top);
    props->addWidget(L_PFirm);
    props->addWidget(L_PSyst);
    props->addWidget(L_POpc);
    props->addStretch(1);

    Y_Ntbk = Named<QTabWidget>(QStringLiteral("Y_Ntbk"), Pn_Right);
    FillWith(Y_Ntbk, QColor(0xEE, 0xEE, 0xEE));
    TSh_Opis = Named<TNotePage>(QStringLiteral("TSh_Opis"), QStringLiteral("Rch_Opis"), QStringLiteral("LMDDBNavigator2"), Y_Ntbk);
    TSh_todo = Named<TNotePage>(QStringLiteral("TSh_todo"), QStringLiteral("Rch_Todo"), QStringLiteral("LMDDBNavigator1"), Y_Ntbk);
    TSh_todo->editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Y_Ntbk->addTab(makeMainPage(), QStringLiteral("Main"));
    Y_Ntbk->addTab(makeParamPage(), QStringLiteral(" Param "));
    Y_Ntbk->addTab(TSh_Opis, QStringLiteral(" Opis "));
    Y_Ntbk->addTab(makeFilesPage(), QStringLiteral("Pliki"));
    Y_Ntbk->addTab(TSh_todo, QStringLiteral("ToDo "));
    // The files page is current from the start, though FormShow hides the tab bar until
    // WWyWaciwoci1Click shows it.
    Y_Ntbk->setCurrentWidget(TSh_pliki);

    auto* right = new QVBoxLayout(Pn_Right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(Panel7);
    right->addWidget(Pn_Top);
    right->addWidget(Y_Ntbk, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(Pn_Left);
    splitter->addWidget(Pn_Right);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(980, 620);

    // Post and Cancel on any of the three navigators act on the one QSys_ record, so the Param
    // fields and both notes are saved or dropped together.
    for (TNavigator* nav : {Navig, TSh_Opis->navigator, TSh_todo->navigator}) {
        connect(nav->postButton, &QToolButton::clicked, this, &TSysFPPlk::PostOption);
        connect(nav->cancelButton, &QToolButton::clicked, this, &TSysFPPlk::CancelOption);
    }
    for (QToolButton* b : {TSh_todo->navigator->postButton, TSh_todo->navigator->cancelButton})
        connect(b, &QToolButton::clicked, this, &TSysFPPlk::LMDDBNavigator1NavBtnClick);
    // QSys_ is still closed here, so every field starts empty and the option pages start disabled.
    ShowOption();
}

TSysFPPlk::~TSysFPPlk() = default;

QWidget* TSysFPPlk::makeLeftPanel()
{
    auto* panel = Named<QWidget>(QStringLiteral("Pn_Left"), this);

    L_Todo = LinkLabel(QStringLiteral("L_Todo"), QStringLiteral("ToDo"), LinkColour, panel);
    connect(L_Todo, &ClickableLabel::clicked, this, &TSysFPPlk::L_TodoClick);

    VxT = Named<QTreeWidget>(QStringLiteral("VxT"), panel);
    VxT->setColumnCount(1);
    VxT->setHeaderHidden(true);
    // The context menu is opened by ppMenuPopup, which first sets the state of the items from the
    // current node.
    VxT->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only a mouse click loads an option: keyboard moves change the current item without itemClicked.
    connect(VxT, &QTreeWidget::itemClicked, this, &TSysFPPlk::VxTNodeClick);
    connect(VxT, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ppMenuPopup(ppMenu, VxT->viewport(), pos); });

    ppMenu = Named<QMenu>(QStringLiteral("ppMenu"), this);
    Nowaopcja1 = MenuItem(ppMenu, QStringLiteral("Nowaopcja1"), QStringLiteral("Nowa Opcja Systemu"),
                          this, &TSysFPPlk::Nowaopcja1Click);
    ppMenu->addSeparator();
    UsunTabl1 = MenuItem(ppMenu, QStringLiteral("UsunTabl1"), QStringLiteral("Usuń Opcję Systemu"),
                         this, &TSysFPPlk::UsunTabl1Click);
    ppMenu->addSeparator();
    WWyWaciwoci1 = MenuItem(ppMenu, QStringLiteral("WWyWaciwoci1"), QStringLiteral("Wł/Wył Właściwości"),
                            this, &TSysFPPlk::WWyWaciwoci1Click);

    // Filled by FormShow with the date of the program file.
    L_Dat = Named<QLabel>(QStringLiteral("L_Dat"), panel);
    TextColour(L_Dat, Qt::gray);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(L_Todo);
    layout->addWidget(VxT, 1);
    layout->addWidget(L_Dat);
    return panel;
}

QWidget* TSysFPPlk::makeMainPage()
{
    TSh_main = Named<QWidget>(QStringLiteral("TSh_main"), Y_Ntbk);

    // Shown in place of the option box whenever a node that is not an option is clicked.
    L_Info = Named<QLabel>(QStringLiteral("L_Info"), QStringLiteral("Wybierz program i  opcję..."), TSh_main);
    L_Info->setFont(PixelFont(QStringLiteral("Tahoma"), 24));
    TextColour(L_Info, Qt::gray);
    L_Info->hide();

    GBx_System = Named<QGroupBox>(QStringLiteral("GBx_System"), QStringLiteral(" Opcja Systemu   "), TSh_main);
    QFont italic = GBx_System->font();
    italic.setItalic(true);
    GBx_System->setFont(italic);
    L_Firm = Named<QLabel>(QStringLiteral("L_Firm"), GBx_System);
    L_Firm->setFont(PixelFont(QStringLiteral("Times New Roman"), 22));
    L_Syst = Named<QLabel>(QStringLiteral("L_Syst"), GBx_System);
    QFont largest = PixelFont(QStringLiteral("Tahoma"), 30);
    largest.setBold(true);
    L_Syst->setFont(largest);
    L_Opcja = Named<QLabel>(QStringLiteral("L_Opcja"), GBx_System);
    L_Opcja->setFont(PixelFont(QStringLiteral("Tahoma"), 18));
    L_Stat = Named<QLabel>(QStringLiteral("L_Stat"), QStringLiteral("-----"), GBx_System);
    auto* box = new QVBoxLayout(GBx_System);
    box->addWidget(L_Firm);
    box->addWidget(L_Syst);
    box->addWidget(L_Opcja);
    box->addWidget(L_Stat);
    // The option box and the install panel appear only while VxTNodeClick has an option node
    // loaded.
    GBx_System->hide();

    Pn_Inst = Named<QWidget>(QStringLiteral("Pn_Inst"), TSh_main);
    SBt_Inst = Named<QToolButton>(QStringLiteral("SBt_Inst"), Pn_Inst);
    SBt_Inst->setText(QStringLiteral("INSTALUJ"));
    SBt_Inst->setMinimumSize(140, 40);
    // Checked and hidden, so the user cannot leave out the DLL step from this panel.
    Chx_dll = Named<QCheckBox>(QStringLiteral("Chx_dll"), QStringLiteral(" pobierz *.dll"), Pn_Inst);
    Chx_dll->setChecked(true);
    Chx_dll->hide();
    Chx_Prog = Named<QCheckBox>(QStringLiteral("Chx_Prog"), QStringLiteral(" pobierz pliki programu"), Pn_Inst);
    Chx_Prog->setChecked(true);
    Chx_Skrot = Named<QCheckBox>(QStringLiteral("Chx_Skrot"), QStringLiteral(" utwórz skrót"), Pn_Inst);
    Chx_Skrot->setChecked(true);
    SBt_DLL = Named<QToolButton>(QStringLiteral("SBt_DLL"), Pn_Inst);
    SBt_DLL->setText(QStringLiteral("dlls"));
    SBt_Progr = Named<QToolButton>(QStringLiteral("SBt_Progr"), Pn_Inst);
    SBt_Progr->setText(QStringLiteral("Progr"));
    SBt_Skrot = Named<QToolButton>(QStringLiteral("SBt_Skrot"), Pn_Inst);
    SBt_Skrot->setText(QStringLiteral("Skrót"));
    // Hidden single-step buttons; each runs one step alone through RunStep with that step's
    // failure text.
    for (QToolButton* b : {SBt_DLL, SBt_Progr, SBt_Skrot})
        b->hide();
    connect(SBt_Inst, &QToolButton::clicked, this, &TSysFPPlk::SBt_InstClick);
    connect(SBt_DLL, &QToolButton::clicked, this, [this] { RunStep(&TSysFPPlk::SBt_DLLClick, DllStepFailed); });
    connect(SBt_Progr, &QToolButton::clicked, this,
            [this] { RunStep(&TSysFPPlk::SBt_ProgrClick, ProgramStepFailed); });
    connect(SBt_Skrot, &QToolButton::clicked, this,
            [this] { RunStep(&TSysFPPlk::SBt_SkrotClick, ShortcutStepFailed); });
    auto* checks = new QVBoxLayout;
    checks->addWidget(Chx_dll);
    checks->addWidget(Chx_Prog);
    checks->addWidget(Chx_Skrot);
    auto* inst = new QHBoxLayout(Pn_Inst);
    inst->addWidget(SBt_Inst);
    inst->addLayout(checks);
    inst->addWidget(SBt_DLL);
    inst->addWidget(SBt_Progr);
    inst->addWidget(SBt_Skrot);
    inst->addStretch(1);
    Pn_Inst->hide();

    PBarM = Named<QProgressBar>(QStringLiteral("PBarM"), TSh_main);
    PBarM->setRange(0, 0); // marquee
    PBarM->setTextVisible(false);
    PBarM->setMaximumHeight(6);
    PBarM->hide();

    auto* page = new QVBoxLayout(TSh_main);
    page->addWidget(L_Info);
    page->addWidget(GBx_System);
    page->addWidget(Pn_Inst);
    page->addWidget(PBarM);
    page->addStretch(1);
    return TSh_main;
}

QWidget* TSysFPPlk::makeParamPage()
{
    LMDTabSheet1 = Named<QWidget>(QStringLiteral("LMDTabSheet1"), Y_Ntbk);
    B_skrot = Named<QLineEdit>(QStringLiteral("B_skrot"), LMDTabSheet1);
    // Each edit is capped at the width of its catalogue column, given by CatalogueWidths.
    B_skrot->setMaxLength(CatalogueWidths::skrnaz);
    B_Param = Named<QLineEdit>(QStringLiteral("B_Param"), LMDTabSheet1);
    B_Param->setMaxLength(CatalogueWidths::skrpar);
    B_PlkExe = Named<QLineEdit>(QStringLiteral("B_PlkExe"), LMDTabSheet1);
    B_PlkExe->setMaxLength(CatalogueWidths::plkexe);
    B_Ikona = Named<QLabel>(QStringLiteral("B_Ikona"), LMDTabSheet1);
    B_Ikona->setMinimumSize(48, 48);
    B_Ikona->setContextMenuPolicy(Qt::CustomContextMenu);
    ppIco = Named<QMenu>(QStringLiteral("ppIco"), this);
    PibierzICO1 = MenuItem(ppIco, QStringLiteral("PibierzICO1"), QStringLiteral("Pibierz ICO"),
                           this, &TSysFPPlk::PibierzICO1Click);
    ZapiszICO1 = MenuItem(ppIco, QStringLiteral("ZapiszICO1"), QStringLiteral("Zapisz ICO"),
                          this, &TSysFPPlk::ZapiszICO1Click);
    connect(B_Ikona, &QLabel::customContextMenuRequested, this,
            [this](const QPoint& pos) { ppMenuPopup(ppIco, B_Ikona, pos); });
    DBText1 = Named<QLabel>(QStringLiteral("DBText1"), LMDTabSheet1);
    TextColour(DBText1, Qt::gray);
    Chx_Aktual = Named<QCheckBox>(QStringLiteral("Chx_Aktual"), QStringLiteral("  Aktualizacja progr."), LMDTabSheet1);
    Navig = new TNavigator(QStringLiteral("Navig"), LMDTabSheet1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nazwa Skrótu : "), B_skrot);
    form->addRow(QStringLiteral("Parametry Programu : "), B_Param);
    form->addRow(QStringLiteral("Plik EXE : "), B_PlkExe);
    form->addRow(QString(), B_Ikona);
    form->addRow(QStringLiteral("Data ostat.pliku : "), DBText1);
    form->addRow(QString(), Chx_Aktual);
    auto* page = new QVBoxLayout(LMDTabSheet1);
    page->addWidget(Navig, 0, Qt::AlignLeft);
    page->addLayout(form);
    page->addStretch(1);
    return LMDTabSheet1;
}

QWidget* TSysFPPlk::makeFilesPage()
{
    TSh_pliki = Named<QWidget>(QStringLiteral("TSh_pliki"), Y_Ntbk);

    XDBG_PLK = Named<QTableView>(QStringLiteral("XDBG_PLK"), TSh_pliki);
    XDBG_PLK->setEditTriggers(QAbstractItemView::NoEditTriggers);
    XDBG_PLK->setSelectionBehavior(QAbstractItemView::SelectRows);
    XDBG_PLK->verticalHeader()->hide();
    // Each entry maps a field of QPlks_ to its column header; only siz has a display function,
    // sizeText.
    DSQPlks_ = new DatasetModel(&QPlks_,
                                {{QStringLiteral("lpk"), QStringLiteral("lpk")},
                                 {QStringLiteral("oper"), QStringLiteral("Oper")},
                                 {QStringLiteral("kattar"), QStringLiteral("Kat_Progr")},
                                 {QStringLiteral("naz"), QStringLiteral("Plik"), {}, true},
                                 {QStringLiteral("data"), QStringLiteral("Data_Pliku")},
                                 {QStringLiteral("siz"), QStringLiteral("Wielk"), sizeText},
                                 {QStringLiteral("katsrc"), QStringLiteral("Kat_Źródł")},
                                 {QStringLiteral("dz"), QStringLiteral("Wczytano")},
                                 {QStringLiteral("bl"), QStringLiteral("bl"), {}, false, true}},
                                this);
    DSQPlks_->setObjectName(QStringLiteral("DSQPlks_"));
    XDBG_PLK->setModel(DSQPlks_);
    // One line per row, nothing cut or wrapped: the columns take the width of their content and
    // the grid scrolls sideways where the page is narrower.
    XDBG_PLK->setWordWrap(false);
    XDBG_PLK->setTextElideMode(Qt::ElideNone);
    // Row height is fixed from the font, so no row is measured for its height.
    XDBG_PLK->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    XDBG_PLK->verticalHeader()->setDefaultSectionSize(XDBG_PLK->fontMetrics().height() + 6);
    XDBG_PLK->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Widths from the first rows only: an option may hold thousands.
    XDBG_PLK->horizontalHeader()->setResizeContentsPrecision(100);
    // On a full reload the columns are fitted first, and then the grid's current row is set from
    // the dataset's.
    connect(DSQPlks_, &QAbstractItemModel::modelReset, this, &TSysFPPlk::FitColumns);
    connect(DSQPlks_, &QAbstractItemModel::modelReset, this, &TSysFPPlk::ShowCurrentRow);
    // Appended rows widen the columns for those rows only; the rows already shown are not measured
    // again.
    connect(DSQPlks_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        WidenColumns(first, last);
        ShowCurrentRow();
    });
    // The list's current row is the row the grid shows as current; a row left with an edit the
    // catalogue refused stays current.
    connect(XDBG_PLK->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The dataset keeps its row when setCurrentRow refuses. The grid is moved back to
                // that row only after this signal has been handled.
                if (current.isValid() && current.row() != DSQPlks_->currentRow() && !DSQPlks_->setCurrentRow(current.row()))
                    QMetaObject::invokeMethod(this, &TSysFPPlk::ShowCurrentRow, Qt::QueuedConnection);
            });
    connect(XDBG_PLK, &QTableView::doubleClicked, this, &TSysFPPlk::XDBG_PLKDblClick);
    // Drops on the grid area are handled by this dialog's eventFilter.
    XDBG_PLK->viewport()->setAcceptDrops(true);
    XDBG_PLK->viewport()->installEventFilter(this);

    XDBG_PLK->setContextMenuPolicy(Qt::CustomContextMenu);
    ppPlik = Named<QMenu>(QStringLiteral("ppPlik"), this);
    DodajPlik1 = MenuItem(ppPlik, QStringLiteral("DodajPlik1"), QStringLiteral("Dodaj Plik"),
                          this, &TSysFPPlk::DodajPlik1Click);
    PoprawPlik1 = MenuItem(ppPlik, QStringLiteral("PoprawPlik1"), QStringLiteral("Wczytaj wskazany Plik"),
                           this, &TSysFPPlk::PoprawPlik1Click);
    PobierzPlikzFTP1 = MenuItem(ppPlik, QStringLiteral("PobierzPlikzFTP1"), QStringLiteral("Pobierz plik z FTP"),
                                this, &TSysFPPlk::PobierzPlikzFTP1Click);
    ppPlik->addSeparator();
    // Shown but disabled, with no handler; the same holds for Przepisz1.
    AktualizacjaPlku1 = MenuItem(ppPlik, QStringLiteral("AktualizacjaPlku1"), QStringLiteral("Aktualizacja Plku"));
    AktualizacjaPlku1->setEnabled(false);
    Aktualizacjadatypliku1 = MenuItem(ppPlik, QStringLiteral("Aktualizacjadatypliku1"),
                                      QStringLiteral("Aktualizacja daty pliku"),
                                      this, &TSysFPPlk::Aktualizacjadatypliku1Click);
    ppPlik->addSeparator();
    DopiszApliksrc1 = MenuItem(ppPlik, QStringLiteral("DopiszApliksrc1"), QStringLiteral("Dopisz Aplik.src"),
                               this, &TSysFPPlk::DopiszApliksrc1Click);
    Przeniesrcdodefinicji1 = MenuItem(ppPlik, QStringLiteral("Przeniesrcdodefinicji1"),
                                      QStringLiteral("Kopiuj .src do zestawu Definicji"),
                                      this, &TSysFPPlk::Przeniesrcdodefinicji1Click);
    ppPlik->addSeparator();
    UsuPlik1 = MenuItem(ppPlik, QStringLiteral("UsuPlik1"), QStringLiteral("Usuń Plik"),
                        this, &TSysFPPlk::UsuPlik1Click);
    Zmiekatalogrdowy1 = MenuItem(ppPlik, QStringLiteral("Zmiekatalogrdowy1"), QStringLiteral("Zmień katalog źródłowy"),
                                 this, &TSysFPPlk::Zmiekatalogrdowy1Click);
    ppPlik->addSeparator();
    Pozycjadogory1 = MenuItem(ppPlik, QStringLiteral("Pozycjadogory1"), QStringLiteral("Pozycja do góry"),
                              this, &TSysFPPlk::Pozycjadogory1Click);
    Pozycjadodolu1 = MenuItem(ppPlik, QStringLiteral("Pozycjadodolu1"), QStringLiteral("Pozycja do dołu"),
                              this, &TSysFPPlk::Pozycjadodolu1Click);
    ppPlik->addSeparator();
    Odblokuj1 = MenuItem(ppPlik, QStringLiteral("Odblokuj1"), QStringLiteral("Odblokuj/Blokuj"),
                         this, &TSysFPPlk::Odblokuj1Click);
    Przepisz1 = MenuItem(ppPlik, QStringLiteral("Przepisz1"), QStringLiteral("Przepisz"));
    Przepisz1->setEnabled(false);
    // ppPlikPopup sets up the items for the grid's state before the menu opens.
    connect(XDBG_PLK, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        ppPlikPopup();
        ppPlik->popup(XDBG_PLK->viewport()->mapToGlobal(pos));
    });

    SBrPlk = Named<QWidget>(QStringLiteral("SBrPlk"), TSh_pliki);
    auto* bar = new QHBoxLayout(SBrPlk);
    bar->setContentsMargins(2, 1, 2, 1);
    // Panel 0 gets the names and panel 1 the symbols; Show_Status fills both.
    for (int i = 0; i < 2; ++i) {
        auto* panel = Named<QLabel>(QStringLiteral("SBrPlk_%1").arg(i), SBrPlk);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        SBrPlkPanels.append(panel);
        bar->addWidget(panel, 1);
    }

    Pn_Sprw = Named<QWidget>(QStringLiteral("Pn_Sprw"), TSh_pliki);
    SpeedButton3 = Named<QToolButton>(QStringLiteral("SpeedButton3"), Pn_Sprw);
    SpeedButton3->setText(QStringLiteral("Sprawdź"));
    connect(SpeedButton3, &QToolButton::clicked, this, &TSysFPPlk::SpeedButton3Click);
    auto* strip = new QHBoxLayout(Pn_Sprw);
    strip->setContentsMargins(2, 1, 2, 1);
    strip->addWidget(SpeedButton3);
    strip->addStretch(1);

    auto* page = new QVBoxLayout(TSh_pliki);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(Pn_Sprw);
    page->addWidget(XDBG_PLK, 1);
    page->addWidget(SBrPlk);
    return TSh_pliki;
}

void TSysFPPlk::FitColumns()
{
    // A list as an option shows it first: the columns take the width of their content. The same
    // option's list read again (after a reorder, a delete, a refresh) keeps them, widened where the
    // rows in view need more room: columns do not jump, and the rows are not measured again.
    const int option = LoadedOption();
    if (option != m_fittedOption) {
        XDBG_PLK->resizeColumnsToContents();
        m_fittedOption = option;
        return;
    }
    // rowAt returns -1 below the last row, so a page not filled to the bottom measures down to the
    // last row. On an empty list first is 0 and last is -1, so no row is measured.
    const int bottom = XDBG_PLK->rowAt(XDBG_PLK->viewport()->height());
    WidenColumns(qMax(XDBG_PLK->rowAt(0), 0), bottom < 0 ? DSQPlks_->rowCount() - 1 : bottom);
}

// Only ever widens: a column keeps its width unless a row from first to last needs more. A shown
// grid line adds one pixel; e.g. width 80 and widest hint 95 with the grid on gives 96.
void TSysFPPlk::WidenColumns(int first, int last)
{
    const int grid = XDBG_PLK->showGrid() ? 1 : 0;
    for (int column = 0; column < DSQPlks_->columnCount(); ++column) {
        int width = XDBG_PLK->columnWidth(column);
        for (int row = first; row <= last; ++row)
            width = qMax(width, XDBG_PLK->sizeHintForIndex(DSQPlks_->index(row, column)).width() + grid);
        if (width > XDBG_PLK->columnWidth(column))
            XDBG_PLK->setColumnWidth(column, width);
    }
}

// Reverses the item type set in Build_Tree: an item of type UserType + 7 is node 7. Valid only for
// items of the last build, because each build replaces Tree.
const PlkTreeNode& TSysFPPlk::NodeOf(const QTreeWidgetItem* item) const
{
    return Tree.nodes.at(item->type() - QTreeWidgetItem::UserType);
}

// ---- lifecycle

void TSysFPPlk::Run_Modul()
{
    // The wait screen closes when the inner block ends, on an exception too, and before exec
    // starts. The SingleAttempt guard covers only the checks and the tree read.
    UnvFWaitS->Show_Modul(QStringLiteral("Pobieranie danych..."), 1);
    {
        const auto closeWait = qScopeGuard([] { UnvFWaitS->Close_Modul(); });
        const PgConnection::SingleAttempt once(UnvFDM->ZConN);
        Init_Console();
        Load_Tree();
    }
    exec();
}

void TSysFPPlk::Init_Console()
{
    // The title is set after the ping and before the DLL check.
    CheckDlls([this] { setWindowTitle(QStringLiteral("INSTALATOR  PROGRAMÓW  UPG 11.2 - ") + BuildTag); });
}

// Shared by the console's start and the DLL step. beforeCheck runs after the ping, between two
// processEvents calls, so its text is painted before the check blocks. L_Stat is hidden on every
// exit, also when the check throws; the exception still reaches the caller.
void TSysFPPlk::CheckDlls(const std::function<void()>& beforeCheck)
{
    BusyCursor busy;
    const auto hideStatus = qScopeGuard([this] { L_Stat->hide(); });
    const PgConnection::SingleAttempt once(UnvFDM->ZConN);
    QCoreApplication::processEvents();
    // Intern keeps this ping's result until the next check.
    Intern = UnvFDM->IsPing();
    beforeCheck();
    QCoreApplication::processEvents();
    // The FTP form checks the DLL segment first, and only then is the environment opened.
    StrFLFtp->Segm = DllSegment();
    StrFLFtp->SBt_SprwdzClick();
    UnvFDM->Open_Envir();
}

void TSysFPPlk::keyPressEvent(QKeyEvent* e)
{
    // Esc would close the console, and opening it again costs the password and the DLL test.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TSysFPPlk::showEvent(QShowEvent* e)
{
    // A spontaneous show comes from the window system, e.g. a restore from minimized, so the
    // console is reset only when the program itself shows it.
    if (!e->spontaneous())
        FormShow();
    QDialog::showEvent(e);
}

void TSysFPPlk::FormShow()
{
    // Each programmatic show starts with Akcept false, the shortcut name and parameters empty, and
    // the property strip and tab bar hidden.
    Akcept = false;
    const QDateTime built = QFileInfo(ProgExe).lastModified();
    // Shows the last-change time of ProgExe followed by '*'.
    L_Dat->setText(QStringLiteral("dat.: ") + DateTimeText(built) + QLatin1Char('*'));
    ShCutNaz.clear();
    ShCutPar.clear();
    Pn_Top->hide();
    Y_Ntbk->tabBar()->hide();
}

void TSysFPPlk::done(int r)
{
    // Accept, reject and close all end in done, so QEnv_ is closed however the dialog finishes.
    QEnv_.close();
    QDialog::done(r);
}

// ---- tree

void TSysFPPlk::Load_Tree() { Build_Tree(!VxT->isHidden()); }

// Clears the view, AktNode and Tree before anything else, since the old items are deleted. When
// pVisible is false the tree stays empty and QEnv_ is not read.
void TSysFPPlk::Build_Tree(bool pVisible)
{
    VxT->clear();
    AktNode = nullptr;
    Tree = {};
    if (!pVisible)
        return;
    OpenSql(QEnv_, OptionTreeSql());
    Tree = PlkTree::Build(QEnv_);

    QList<QTreeWidgetItem*> items;
    items.reserve(Tree.nodes.size());
    // The items are made and joined outside the view and handed to it whole: one insertion for
    // the view instead of a change signal for every text, icon and font of thousands of items.
    QFont bold;
    bold.setBold(true);
    for (int i = 0; i < Tree.nodes.size(); ++i) {
        const PlkTreeNode& node = Tree.nodes.at(i);
        // The item's type carries its node's index: no data role to store and search.
        auto* item = new QTreeWidgetItem(QStringList{node.rec.Text}, QTreeWidgetItem::UserType + i);
        item->setIcon(0, ImgList.value(node.level));
        // Bold marks a system node that has children.
        if (node.level == plvSystem && !node.children.isEmpty())
            item->setFont(0, bold);
        items.append(item);
    }
    QList<QTreeWidgetItem*> roots;
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < Tree.nodes.size(); ++i) {
        const PlkTreeNode& node = Tree.nodes.at(i);
        // Nodes without a parent become top-level items; children are attached in the order of
        // node.children.
        if (node.parent < 0)
            roots.append(items.at(i));
        if (node.children.isEmpty())
            continue;
        children.clear();
        for (int c : node.children)
            children.append(items.at(c));
        items.at(i)->addChildren(children);
    }
    VxT->addTopLevelItems(roots);
    // The tree opens collapsed, with the first company current, or with no current item when
    // firstCompany returns a negative index.
    VxT->collapseAll();
    const int first = Tree.firstCompany();
    VxT->setCurrentItem(first < 0 ? nullptr : items.at(first));
}

// Both queries are closed first. A node that is not an option therefore leaves the details empty
// through ShowOption and the grid empty through a reload over the closed QPlks_.
void TSysFPPlk::VxTNodeClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const PlkTreeNode& node = NodeOf(item);
    QSys_.close();
    QPlks_.close();
    if (node.level != plvOption) {
        GBx_System->hide();
        Pn_Inst->hide();
        L_Info->show();
        DSQPlks_->reload();
        ShowOption();
        return;
    }

    // The option's details and files are shown once, when both are read.
    GBx_System->show();
    Pn_Inst->show();
    L_Info->hide();
    OpenSql(QSys_, OptionSql(node.rec.Id));
    ShowOption();
    // The shortcut data and the icon file are taken only when the option record opened. A failed
    // icon write is reported, and loading goes on with the files.
    if (QSys_.isOpen()) {
        ShCutNaz = FieldStr(QSys_, QStringLiteral("skrnaz"));
        ShCutPar = FieldStr(QSys_, QStringLiteral("skrpar"));
        ShCutExe = FieldStr(QSys_, QStringLiteral("plkexe"));
        QString error;
        if (!WriteOptionIcon(QSys_.fieldByName(QStringLiteral("ikona")).asBytes(), m_icon, ProgDir + IconFileName, error))
            ShowMsg(error);
    }
    OpenSql(QPlks_, OptionFilesSql(node.rec.Id));
    DSQPlks_->reload();
    Show_Status();
}

void TSysFPPlk::L_AktualClick()
{
    // When the monitor run sets ExitForUpdate, the console closes.
    UnvFUpgV->Run_Modul(bzSQ, nullptr, upgMonitor, QString(), false);
    if (ExitForUpdate)
        close();
}

void TSysFPPlk::ppMenuPopup(QMenu* menu, QWidget* on, const QPoint& pos)
{
    // AktNode is set from the tree's current item before either menu opens, the picture menu
    // included.
    AktNode = VxT->currentItem();
    // Only an option can be deleted; only a loaded option has a picture to load or save.
    UsunTabl1->setEnabled(AktNode && NodeOf(AktNode).level == plvOption);
    PibierzICO1->setEnabled(LoadedOption() != 0);
    ZapiszICO1->setEnabled(!m_icon.isNull());
    menu->popup(on->mapToGlobal(pos));
}

void TSysFPPlk::WWyWaciwoci1Click()
{
    // The strip and the tab bar start hidden together in FormShow, and this flips both, so they
    // stay in step.
    Pn_Top->setVisible(Pn_Top->isHidden());
    Y_Ntbk->tabBar()->setVisible(Y_Ntbk->tabBar()->isHidden());
}

// ---- option details

void TSysFPPlk::Show_Status()
{
    // With no record loaded, both panels show just the two dashes, "--".
    const bool open = QSys_.isOpen() && !QSys_.isEmpty();
    auto f = [&](const char* name) { return open ? FieldStr(QSys_, QLatin1String(name)) : QString(); };
    const QString dash = QStringLiteral("-");
    SBrPlkPanels.at(0)->setText(f("firm") + dash + f("syst") + dash + f("opcja"));
    SBrPlkPanels.at(1)->setText(f("firsmb") + dash + f("syssmb") + dash + f("opcsmb"));
}

void TSysFPPlk::ShowOption()
{
    // Every widget is read from QSys_'s current record, or emptied when QSys_ is closed or empty.
    // A picture picked but not posted is dropped.
    const bool open = QSys_.isOpen() && !QSys_.isEmpty();
    auto f = [&](const char* name) { return open ? FieldStr(QSys_, QLatin1String(name)) : QString(); };
    L_Firm->setText(f("firm"));
    L_PFirm->setText(f("firm"));
    L_Syst->setText(f("syst"));
    L_PSyst->setText(f("syst"));
    L_Opcja->setText(f("opcja"));
    L_POpc->setText(f("opcja"));
    B_skrot->setText(f("skrnaz"));
    B_Param->setText(f("skrpar"));
    B_PlkExe->setText(f("plkexe"));
    DBText1->setText(f("versd"));
    Chx_Aktual->setChecked(open && FieldBool(QSys_, QStringLiteral("akt")));
    TSh_Opis->setNote(f("opis"));
    TSh_todo->setNote(f("todo"));
    m_pendingIcon.reset();
    m_icon = open ? QImage::fromData(QSys_.fieldByName(QStringLiteral("ikona")).asBytes()) : QImage();
    B_Ikona->setPixmap(QPixmap::fromImage(m_icon));
    // The Param page, both notes and the check button are usable only while a record is loaded.
    for (QWidget* w : {static_cast<QWidget*>(LMDTabSheet1), static_cast<QWidget*>(TSh_Opis),
                       static_cast<QWidget*>(TSh_todo), static_cast<QWidget*>(SpeedButton3)})
        w->setEnabled(open);
}

// Only fields whose widget differs from the record are set, and the first of them switches QSys_
// to edit. On a database error the message is shown and ShowOption is skipped, so the widgets keep
// the user's text.
void TSysFPPlk::PostOption()
{
    if (!QSys_.isOpen() || QSys_.isEmpty())
        return;
    try {
        auto put = [this](const QString& name, const QVariant& value) {
            if (QSys_.state() == DataSetState::Browse)
                QSys_.edit();
            QSys_.fieldByName(name).setValue(value);
        };
        const QList<QPair<QString, QLineEdit*>> edits = {
            {QStringLiteral("skrnaz"), B_skrot}, {QStringLiteral("skrpar"), B_Param}, {QStringLiteral("plkexe"), B_PlkExe}};
        for (const auto& [name, edit] : edits) {
            if (edit->text() != FieldStr(QSys_, name))
                put(name, edit->text());
        }
        if (Chx_Aktual->isChecked() != FieldBool(QSys_, QStringLiteral("akt")))
            put(QStringLiteral("akt"), Chx_Aktual->isChecked());
        if (TSh_Opis->isModified())
            put(QStringLiteral("opis"), TSh_Opis->note());
        if (TSh_todo->isModified())
            put(QStringLiteral("todo"), TSh_todo->note());
        if (m_pendingIcon)
            put(QStringLiteral("ikona"), *m_pendingIcon);
        QSys_.post();
    } catch (const EDatabaseError& e) {
        ShowDbError(e);
        return;
    }
    ShowOption();
}

// Drops unposted field changes and reloads the widgets from the record, which also drops a picked
// picture.
void TSysFPPlk::CancelOption()
{
    QSys_.cancel();
    ShowOption();
}

void TSysFPPlk::LMDDBNavigator1NavBtnClick() { TSh_todo->editor->moveCursor(QTextCursor::Start); }

// QSys_ is reused for the list of all options and closed afterwards. The option's details stay
// empty and its pages disabled until an option node is clicked again.
void TSysFPPlk::L_TodoClick()
{
    OpenSql(QSys_, AllOptionsSql());
    UnvFMemq->Init_Modul(QStringLiteral("Courier New"), 8);
    for (const QString& line : TodoListingLines(QSys_))
        UnvFMemq->Dod_Info(line);
    UnvFMemq->Run_Modul(0, 0);
    QSys_.close();
    ShowOption();
}

// ---- install

bool TSysFPPlk::RunStep(void (TSysFPPlk::*step)(), const QString& failMessage)
{
    // Any std::exception from the step becomes a message built from failMessage and that
    // exception, then platform().Halt(0) is called. Exceptions of other types pass through.
    try {
        (this->*step)();
        return true;
    } catch (const std::exception& e) {
        ShowMsg(FailureMessage(failMessage, e));
        platform().Halt(0);
        return false;
    }
}

// Steps run in the order DLL, program files, shortcut. The first failure ends the run with no
// success message and no accept. INSTALUJ stays hidden afterwards, and the guard enables the tree
// panel again on every exit.
void TSysFPPlk::SBt_InstClick()
{
    SBt_Inst->hide();
    // A click on the tree while files are written would load another option under the walk.
    Pn_Left->setEnabled(false);
    const auto enable = qScopeGuard([this] { Pn_Left->setEnabled(true); });
    if (Chx_dll->isChecked() && !RunStep(&TSysFPPlk::SBt_DLLClick, DllStepFailed))
        return;
    if (Chx_Prog->isChecked() && !RunStep(&TSysFPPlk::SBt_ProgrClick, ProgramStepFailed))
        return;
    if (Chx_Skrot->isChecked() && !RunStep(&TSysFPPlk::SBt_SkrotClick, ShortcutStepFailed))
        return;
    ShowMsg(QStringLiteral("Zainstalowano wybrany Program !"));
    accept();
}

void TSysFPPlk::SBt_DLLClick()
{
    // Same check as at startup, with L_Stat showing its text only while the check runs.
    CheckDlls([this] {
        L_Stat->setText(QStringLiteral("SPRAWDZANIE PLIKÓW DLL... "));
        L_Stat->show();
    });
}

void TSysFPPlk::SBt_ProgrClick() { Write_Files(); }

void TSysFPPlk::Write_Files()
{
    // The busy bar shows for the whole write and hides even when InstallFileRows throws. Akcept
    // becomes true only when InstallFileRows returns normally.
    PBarM->show();
    const auto hideBar = qScopeGuard([this] { PBarM->hide(); });
    InstallFileRows(
        QPlks_, ProgDir, ShCutExe,
        [this](const QString& kattar, const QString& naz) {
            // The per-file text is set only while the console is visible; processEvents keeps the
            // window painting during the write.
            if (isVisible())
                L_Stat->setText(kattar + naz);
            QCoreApplication::processEvents();
        },
        [] { QCoreApplication::processEvents(); });
    Akcept = true;
}

void TSysFPPlk::Zapisz_plik(const QString& Kat, const QString& Naz)
{
    // Writes only the current row of QPlks_, identified by its id and carrying its file date,
    // under ProgDir.
    InstallFileRow(*QPlks_.connection(), QPlks_.fieldByName(QStringLiteral("id")).asLargeInt(), Kat, Naz,
                   FieldDate(QPlks_, QStringLiteral("data")), ProgDir, ShCutExe);
}

void TSysFPPlk::SBt_SkrotClick()
{
    // processEvents paints the status text before Make_Shortcut blocks. ProgDir is passed with a
    // trailing backslash.
    L_Stat->setText(QStringLiteral("SPRAWDZANIE SKRÓTU NA PULPICIE... "));
    QCoreApplication::processEvents();
    Make_Shortcut(WithBackslash(ProgDir), ShCutNaz, ShCutPar, ShCutExe);
}
