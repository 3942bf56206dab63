/*
 * Builds and runs the update monitor, a dialog that lists the comparison table Upg.Upg_ through a
 * DatasetModel in a grid, with a header label, a thin busy strip, a bottom strip of order and
 * filter controls and a context menu of row actions. No refresh is ever done directly: Refresh
 * only restarts a 500 ms single-shot timer, and TmrTimer does the work once, guarded against
 * re-entry by m_refreshing and m_refreshAgain. Menu actions read the table's current row, which
 * the grid's selection keeps in step, then run SQL on Upg.QZbf_ or hand off to Transfer, Support
 * or HandOff, and finish by asking for a refresh. The entry points Run_Modul, CheckAktualiz and
 * GetFaPliks first choose the store through UseStore. The catalogue connection is opened by
 * SetFaParams and closed again by CloseFa after each use, mostly from a scope guard.
 */
#include "Unv_UpgV.h"

#include "CatalogueOps.h"
#include "ClickableLabel.h"
#include "DatasetModel.h"
#include "DateTimeText.h"
#include "FailureText.h"
#include "FileDates.h"
#include "MenuItem.h"
#include "MessageRoutines.h"
#include "NamedWidget.h"
#include "Platform.h"
#include "Prompter.h"
#include "QueryFactory.h"
#include "QueryHelpers.h"
#include "TextRoutines.h"
#include "UpgV_Crit.h"
#include "Unv_DM.h"
#include "Unv_WaitS.h"
#include "WidgetLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The monitor's global pointer, null until something assigns it.
TUnvFUpgV* UnvFUpgV = nullptr;

namespace {

// Grouped-digit mask that sizeText hands to MaskedNumber for the lcsiz and fasiz columns.
const QString SizeMask = QStringLiteral("### ### ### ##0");
// Text colour of the date cell that a row's typ mark points at ("A" or "U").
const QColor Red(0xFF, 0x00, 0x00);
// Text colour of whole rows marked "R", of the crtdat column and of the grid's header titles.
const QColor Gray(0x80, 0x80, 0x80);

// The instructions opened in TaskDlg by the "Opis" link; each menu action gets a paragraph, and
// lines break with \r\n.
const QString TaskText = QStringLiteral(
    "Monitor wyświetla Pliki na Kor5100 i tylko odpowiadające im pliki lokalne\r\nw katalogu w którym jest plik "
    "programu *.exe\r\n\r\nWŁ/WYŁ PLIK DO UPGRADE\r\n------------------------------\r\n- pliki nie zaznaczone do "
    "upgrade nie są normalnie widoczne w monitorze\r\n  można je wyświetlić zaznaczając \"Komplet plików\" na dole "
    "formatki\r\n\r\n>>WYŚLIJ PODŚWIETLONY PLIK DO KOR5100\r\n--------------------------------------------------------"
    "\r\nAktualizuje plik na Kor5100 przesyłając widoczny plik na Dysku\r\n\r\n>>WYŚLIJ Z DYSKU DO KOR5100\r\n------"
    "----------------------------------\r\nWysyła dowolny wskazany na dysku lokalnym plik do KOR5100\r\n\r\n<<AKTUALIZUJ "
    "PODŚWIETLONY Z KOR5100---------------------------------------------\r\nAktualizuje widoczny plik na dysku lokalnym "
    "pobierając go z Kor5100.\r\nPoprzednia wersja zapisana zostaje pod *.00x  gdzie x: 1,2,3...\r\n\r\nW przypadku "
    "pliku exe programu system ponownie uruchamia pogram.\r\n\r\n<<POBIERZ Z KOR5100 NA DYSK LOKALNY\r\n------------"
    "----------------------------------------\r\nPobiera widoczny plik z Kor5100 na wskazane miejsce na dysku "
    "lokalnym.\r\nNie pozwala zapisać pliku exe programu do katalogu programu. Należy\r\nw tym przypadku plik zapisać w "
    "dowolnie innym folderze.\r\n\r\n-- USUŃ PODŚWIETLONY PLIK Z KOR5100-------------------------------------------"
    "---------\r\nUsuwa widoczny plik z Kor5100\r\n\r\n\r\n ");

// Formatter slot of the size columns in the model's column list below.
QString sizeText(const QVariant& v) { return MaskedNumber(v, SizeMask); }

// Minutes in decimal, as the time-zone message writes its biases.
QString Minutes(int seconds) { return QString::number(seconds / 60); }

}

TUnvFUpgV::TUnvFUpgV(QWidget* parent)
    : QDialog(parent), Upg(UnvFDM->ZConFa), Transfer(UnvFDM->ZConFa, Upg.QZbf_), Support(UnvFDM->ZConFa, Upg.QZbf_),
      HandOff(Transfer, Support)
{
    setObjectName(QStringLiteral("UnvFUpgV"));
    // Closing the monitor never ends the application, even when it is the last window open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("MONITOR AKTUALIZACJI"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    LMDPanelFill1 = Named<QWidget>(QStringLiteral("LMDPanelFill1"), this);
    L_Progr = Named<QLabel>(QStringLiteral("L_Progr"), QStringLiteral("WERYFIKACJA PLIKÓW PROGRAMU : "), LMDPanelFill1);
    L_Progr->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
    TextColour(L_Progr, QColor(0x30, 0x45, 0x67));
    CheckBox1 = Named<QCheckBox>(QStringLiteral("CheckBox1"), QStringLiteral(" Rozmiar plików"), LMDPanelFill1);
    auto* top = new QHBoxLayout(LMDPanelFill1);
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(L_Progr, 1);
    top->addWidget(CheckBox1);

    // Single-shot at 500 ms: each Refresh restarts it, so requests close together merge, e.g. two
    // calls 200 ms apart give one TmrTimer 500 ms after the second.
    Tmr = Named<QTimer>(QStringLiteral("Tmr"), this);
    Tmr->setInterval(500);
    Tmr->setSingleShot(true);

    // Opened without blocking by Label1Click, so the grid stays usable while the text is shown.
    TaskDlg = Named<QMessageBox>(QStringLiteral("TaskDlg"), this);
    TaskDlg->setWindowTitle(QStringLiteral("INSTRUKCJA MONITORA AKTUALIZACJI"));
    TaskDlg->setText(QStringLiteral("OPIS:"));
    TaskDlg->setInformativeText(TaskText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LMDPanelFill1);
    layout->addWidget(makeGrid(), 1);
    // Gge is created inside makeGrid, so it can only be added after the line above has run.
    layout->addWidget(Gge);
    layout->addWidget(makeBottomStrip());
    makeMenu();
    resize(1000, 560);

    // These connections need the widgets made by makeGrid and makeBottomStrip, so they come after
    // the layout.
    connect(CheckBox1, &QCheckBox::clicked, this, &TUnvFUpgV::CheckBox1Click);
    connect(Chx_AllFds, &QCheckBox::clicked, this, &TUnvFUpgV::Chx_AllFdsClick);
    // setCurrentIndex(0) ran in makeBottomStrip before this connection, so building the dialog
    // schedules no refresh.
    connect(CBx_Order, &QComboBox::currentIndexChanged, this, &TUnvFUpgV::CBx_OrderChange);
    connect(Label1, &ClickableLabel::clicked, this, &TUnvFUpgV::Label1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TUnvFUpgV::SpeedButton1Click);
    connect(Tmr, &QTimer::timeout, this, &TUnvFUpgV::TmrTimer);

    // Upg calls this to show or hide the busy strip around its work.
    Upg.ShowGauge = [this](bool shown) { Gge->setVisible(shown); };
    // The fill reopens the table: the grid lets go of the previous rows before it repaints.
    Upg.Pump = [this] {
        // Reloads only when the table's record count no longer matches the grid, e.g. 10 grid rows
        // against 12 records; otherwise events are just pumped.
        if (DSUpg_->rowCount() != Upg.Upg_.recordCount())
            DSUpg_->reload();
        // Pumping here can deliver Tmr's timeout during a refresh, which TmrTimer defers through
        // m_refreshAgain.
        QCoreApplication::processEvents();
    };
    // The size columns start visible and CheckBox1 unchecked; the first toggle hides them, so
    // afterwards a checked box always means the columns are shown.
    FormCreate();
}

// Child widgets go with the dialog as their Qt parent; the members are destroyed in reverse order,
// HandOff first and Upg last.
TUnvFUpgV::~TUnvFUpgV() = default;

QWidget* TUnvFUpgV::makeGrid()
{
    A_DBG1 = Named<QTableView>(QStringLiteral("A_DBG1"), this);
    const QColor panel(0xE7, 0xEC, 0xEF);
    const QColor dim(0x7D, 0x7D, 0x7D);
    // Columns in display order; the widths list below is indexed by this same order, so a column
    // added or moved here must be matched there.
    DSUpg_ = new DatasetModel(&Upg.Upg_,
                              {{QStringLiteral("faplk"), QStringLiteral("Plik")},
                               {QStringLiteral("lcdat"), QStringLiteral("Local")},
                               {QStringLiteral("lcsiz"), QStringLiteral("Rozm"), sizeText},
                               {QStringLiteral("znk"), QString(), {}, false, false, {}, {}, Qt::AlignCenter},
                               {QStringLiteral("fadat"), QStringLiteral("Kor5100"), {}, false, false, {}, panel, Qt::AlignCenter},
                               {QStringLiteral("fasiz"), QStringLiteral("Rozm"), sizeText, false, false, {}, panel},
                               {QStringLiteral("typ"), QStringLiteral("typ")},
                               {QStringLiteral("noupg"), QStringLiteral("Upg"), {}, false, true, dim},
                               {QStringLiteral("crtdat"), QStringLiteral("CriticDat"), {}, false, false, Gray},
                               {QStringLiteral("crtinf"), QStringLiteral("CriticInfo")}},
                              this);
    DSUpg_->setObjectName(QStringLiteral("DSUpg_"));
    // A_DBG1PaintColumnCell: the mark of the row colours its text.
    DSUpg_->setCellColour([](const RowSet& rows, int rowIndex, const QString& field) -> QColor {
        // The row's typ value decides the colour of every cell in that row.
        const QString typ = rows.valueAt(rowIndex, rows.findField(QStringLiteral("typ"))).toString();
        // "R" is tested first, so such a row is gray in all columns, including lcdat and fadat.
        if (typ == QLatin1String("R"))
            return Gray;
        // "A" reddens only the local date and "U" only the catalogue date; e.g. a "U" row has a
        // red fadat cell and default text elsewhere.
        if ((typ == QLatin1String("A") && field == QLatin1String("lcdat"))
            || (typ == QLatin1String("U") && field == QLatin1String("fadat")))
            return Red;
        // An invalid colour leaves the cell at the view's default text colour.
        return {};
    });
    A_DBG1->setModel(DSUpg_);
    A_DBG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    A_DBG1->setSelectionBehavior(QAbstractItemView::SelectRows);
    A_DBG1->setSelectionMode(QAbstractItemView::SingleSelection);
    A_DBG1->verticalHeader()->hide();
    A_DBG1->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
    QFont titles(QStringLiteral("Segoe UI"));
    titles.setItalic(true);
    A_DBG1->horizontalHeader()->setFont(titles);
    TextColour(A_DBG1->horizontalHeader(), Gray);
    // Width 0 belongs to typ, which the loop below hides anyway.
    const QList<int> widths = {122, 145, 78, 67, 172, 103, 0, 44, 135, 113};
    for (int c = 0; c < widths.size(); ++c)
        A_DBG1->setColumnWidth(c, widths.at(c));
    // Hidden by field name rather than index, so the rule holds if columns move; every other
    // column is set visible here.
    for (int c = 0; c < DSUpg_->columnCount(); ++c)
        A_DBG1->setColumnHidden(c, DSUpg_->columnField(c) == QLatin1String("typ")); // the mark, shown by colour
    A_DBG1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is in viewport coordinates, mapped to screen coordinates so the menu
    // opens under the cursor.
    connect(A_DBG1, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { ppMenu->popup(A_DBG1->viewport()->mapToGlobal(pos)); });
    // The grid's current row is the table's current row, which the menu's actions address.
    connect(A_DBG1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { DSUpg_->setCurrentRow(current.row()); });
    // A double click only shows the row's critical-update mark, in mode opzPgld; nothing is
    // written back.
    connect(A_DBG1, &QTableView::doubleClicked, this, &TUnvFUpgV::A_DBG1CellDblClick);

    Gge = Named<QProgressBar>(QStringLiteral("Gge"), this);
    // A 5-pixel strip fixed at 100 % with no text: it works as a busy sign that ShowGauge shows
    // and hides, never as a progress count.
    Gge->setFixedHeight(5);
    Gge->setRange(0, 100);
    Gge->setValue(100);
    Gge->setTextVisible(false);
    QPalette pal = Gge->palette();
    pal.setColor(QPalette::Highlight, QColor(0xB7, 0xD1, 0xE6));
    Gge->setPalette(pal);
    // Stays hidden until Upg asks for it through ShowGauge.
    Gge->hide();
    return A_DBG1;
}

QWidget* TUnvFUpgV::makeBottomStrip()
{
    LMDPanelFill2 = Named<QWidget>(QStringLiteral("LMDPanelFill2"), this);
    Label1 = LinkLabel(QStringLiteral("Label1"), QStringLiteral("Opis "), QColor(0x00, 0x00, 0xFF), LMDPanelFill2);
    SpeedButton1 = Named<QToolButton>(QStringLiteral("SpeedButton1"), LMDPanelFill2);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    SpeedButton1->setFixedSize(18, 18);
    SpeedButton1->setToolTip(QStringLiteral("Strefa czasowa"));
    CBx_Order = Named<QComboBox>(QStringLiteral("CBx_Order"), LMDPanelFill2);
    // TmrTimer passes the chosen item's text, not its index, to RebuildUpgTab as the order key.
    CBx_Order->addItems({QStringLiteral("DAT"), QStringLiteral("DTL"), QStringLiteral("EXT"), QStringLiteral("SIZ"),
                         QStringLiteral("ADD")});
    CBx_Order->setCurrentIndex(0);
    Chx_AllFds = Named<QCheckBox>(QStringLiteral("Chx_AllFds"), QStringLiteral(" Komplet plików"), LMDPanelFill2);
    auto* strip = new QHBoxLayout(LMDPanelFill2);
    strip->setContentsMargins(6, 3, 6, 3);
    strip->addWidget(Label1);
    strip->addWidget(SpeedButton1);
    strip->addStretch(1);
    strip->addWidget(CBx_Order);
    strip->addWidget(Chx_AllFds);
    return LMDPanelFill2;
}

void TUnvFUpgV::makeMenu()
{
    ppMenu = Named<QMenu>(QStringLiteral("ppMenu"), this);
    // Each separator gets an object name like the items, so it can be looked up by name.
    auto separator = [this](const char* name) {
        QAction* a = ppMenu->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // Items are added in menu order; the separators split the menu into groups.
    N2 = separator("N2");
    Utworzgalerizdj1 = MenuItem(ppMenu, QStringLiteral("Utworzgalerizdj1"), QStringLiteral("Wł/Wył  plik do upgrade"),
                                this, &TUnvFUpgV::Utworzgalerizdj1Click);
    N1 = separator("N1");
    PrzelijPlikdoKOR51001 = MenuItem(ppMenu, QStringLiteral("PrzelijPlikdoKOR51001"),
                                     QStringLiteral("Wyślij podświetlony plik do Kor5100>>"),
                                     this, &TUnvFUpgV::PrzelijPlikdoKOR51001Click);
    WylijPlikzDydkuLokalnego1 = MenuItem(ppMenu, QStringLiteral("WylijPlikzDydkuLokalnego1"),
                                         QStringLiteral("Wyślij z Dysku do Kor5100>>"),
                                         this, &TUnvFUpgV::WylijPlikzDydkuLokalnego1Click);
    N4 = separator("N4");
    AktualizujProgramexe1 = MenuItem(ppMenu, QStringLiteral("AktualizujProgramexe1"),
                                     QStringLiteral("<<Aktualizuj Program.exe z Kor5100"),
                                     this, &TUnvFUpgV::AktualizujProgramexe1Click);
    PobierzwidocznyPlikZKOR00001 = MenuItem(ppMenu, QStringLiteral("PobierzwidocznyPlikZKOR00001"),
                                            QStringLiteral("<<Aktualizuj podświetlony z Kor5100"),
                                            this, &TUnvFUpgV::PobierzwidocznyPlikZKOR00001Click);
    PobierzPliknaDyskLokalny1 = MenuItem(ppMenu, QStringLiteral("PobierzPliknaDyskLokalny1"),
                                         QStringLiteral("<<Pobierz z Kor5100  na Dysk Lokalny"),
                                         this, &TUnvFUpgV::PobierzPliknaDyskLokalny1Click);
    N7 = separator("N7");
    OznaczjakoAktualizacjkonieczn1 = MenuItem(ppMenu, QStringLiteral("OznaczjakoAktualizacjkonieczn1"),
                                              QStringLiteral("Oznacz jako Aktualizację konieczną"),
                                              this, &TUnvFUpgV::OznaczjakoAktualizacjkonieczn1Click);
    N3 = separator("N3");
    UsupodwietlonyPlikzKor51001 = MenuItem(ppMenu, QStringLiteral("UsupodwietlonyPlikzKor51001"),
                                           QStringLiteral("-- Usuń podświetlony Plik z Kor5100"),
                                           this, &TUnvFUpgV::UsupodwietlonyPlikzKor51001Click);
    Wywietlciekdostpu1 = MenuItem(ppMenu, QStringLiteral("Wywietlciekdostpu1"),
                                  QStringLiteral("Wyświetl ścieżkę dostępu"),
                                  this, &TUnvFUpgV::Wywietlciekdostpu1Click);
    N5 = separator("N5");
    AktualizujLokalneDaty1 = MenuItem(ppMenu, QStringLiteral("AktualizujLokalneDaty1"),
                                      QStringLiteral("Aktualizuj Lokalne Daty wg Fa (nowy komp)"),
                                      this, &TUnvFUpgV::AktualizujLokalneDaty1Click);
    N6 = separator("N6");
    ZmiedateLokalnegoplikunadzisiejsz1 = MenuItem(ppMenu, QStringLiteral("ZmiedateLokalnegoplikunadzisiejsz1"),
                                                  QStringLiteral("Zmień Datę Fa i Lokalną na Now"),
                                                  this, &TUnvFUpgV::ZmiedateLokalnegoplikunadzisiejsz1Click);
}

// ---- entry

void TUnvFUpgV::UseStore(TBazSQL pTpBaz, const PgConnection* pConx)
{
    // With a null pConx the previous ConX is kept, so a later call without a connection reuses the
    // last parameters.
    Upg.TpBaz = pTpBaz;
    if (pConx)
        Upg.ConX = pConx->parameters();
}

void TUnvFUpgV::Run_Modul(TBazSQL pTpBaz, const PgConnection* pConx, TOpcMon OpcMon, const QString& NFllPlk, bool Autom)
{
    UseStore(pTpBaz, pConx);
    switch (OpcMon) {
    case upgMonitor:
        // Modal; showEvent starts the first refresh, and done runs FormClose when the window ends.
        exec();
        break;
    case upgProgram:
        HandOff.Akt_Program(Autom);
        break;
    case upgPrgPlik:
        HandOff.Akt_PrgPlik(NFllPlk, Autom);
        break;
    case upgAnyPlik:
        HandOff.Akt_AnyPlik(NFllPlk);
        break;
    // upgGrpPlik has no action; the call ends after UseStore.
    case upgGrpPlik:
        break;
    case upgOldVExe:
        HandOff.Akt_OldVExe(Autom);
        break;
    }
}

bool TUnvFUpgV::CheckAktualiz(TBazSQL pTpBaz, const PgConnection* pConx, bool Autom)
{
    UseStore(pTpBaz, pConx);
    // Only Newer::Yes gives true; every other result of the check gives false.
    return HandOff.CheckNewerFa(ProgExe, LocalDateText(ProgExe), Autom) == UpdaterHandOff::Newer::Yes;
}

void TUnvFUpgV::GetFaPliks(TBazSQL pTpBaz, const PgConnection* pConx, const QString& Wzr, TRcPlk& RcP, int& MxR, bool Autom)
{
    // The outputs are cleared first, so an early return below leaves MxR at 0 and RcPlk empty,
    // while RcP keeps what the caller passed in.
    MxR = 0;
    RcPlk = {};
    MxRcP = 0;
    UseStore(pTpBaz, pConx);
    // May be empty, and then the running program's own parameter file is used below.
    QString parameters = FaParameterFile(Wzr, ProgDir);
    // A named parameter file missing from disk is fetched from the catalogue first; the guard
    // closes the catalogue when this block ends, on the early return as well.
    if (!parameters.isEmpty() && !QFileInfo::exists(parameters)) {
        SetFaParams();
        const auto close = qScopeGuard([this] { CloseFa(); });
        if (!Support.Fetched(parameters, SupportReferenceDate))
            return;
    }
    if (parameters.isEmpty())
        parameters = ParameterFile();
    // The copies in RcPlk and MxRcP are filled first and then handed to the caller's RcP and MxR.
    Support.LoadFaPliks(Wzr, Autom, parameters, RcPlk, MxRcP);
    RcP = RcPlk;
    MxR = MxRcP;
}

bool TUnvFUpgV::PobFaPlik(const TFaPRec& RcPx, const QString& SubKat) { return Support.PobFaPlik(RcPx, SubKat); }

// Restarting the running single-shot timer moves the pending refresh back instead of adding one.
void TUnvFUpgV::Refresh() { Tmr->start(); }

// ---- window events

void TUnvFUpgV::FormCreate() { ToggleSizeCols(); }

// Flips both size columns together, found by field name, so they stay in the same state as long as
// both start alike.
void TUnvFUpgV::ToggleSizeCols()
{
    for (int c = 0; c < DSUpg_->columnCount(); ++c) {
        const QString& field = DSUpg_->columnField(c);
        if (field == QLatin1String("lcsiz") || field == QLatin1String("fasiz"))
            A_DBG1->setColumnHidden(c, !A_DBG1->isColumnHidden(c));
    }
}

void TUnvFUpgV::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only shows the application causes, such as exec, refresh; shows coming from the window
    // system do not.
    if (!e->spontaneous())
        FormShow();
}

void TUnvFUpgV::FormShow() { Refresh(); }

void TUnvFUpgV::done(int r)
{
    // Every way the dialog ends passes through done, so FormClose runs before exec returns.
    FormClose();
    QDialog::done(r);
}

void TUnvFUpgV::FormClose()
{
    // The timer is stopped first so no pending refresh fires against the store being closed.
    Tmr->stop();
    CloseFa();
    Upg.CloseUpgBaz();
    // Reloads after CloseUpgBaz so the grid drops the rows of the closed table.
    DSUpg_->reload();
}

void TUnvFUpgV::CheckBox1Click() { ToggleSizeCols(); }

void TUnvFUpgV::Chx_AllFdsClick() { Refresh(); }

void TUnvFUpgV::CBx_OrderChange() { Refresh(); }

void TUnvFUpgV::Label1Click() { TaskDlg->open(); }

void TUnvFUpgV::SpeedButton1Click()
{
    // Builds a report on the local time zone with biases in minutes, negated offsets: e.g. UTC+1
    // with one hour of summer time gives Bias -60 and DaylightBias -60.
    const QTimeZone zone = platform().LocalZone();
    const QDateTime now = QDateTime::currentDateTime();
    // The standard offset in seconds, e.g. 3600 for UTC+1, becomes Bias -60 through Minutes.
    const int standard = zone.standardTimeOffset(now);
    // The daylight offset of this year's summer (now, or the next change when now is winter).
    int summer = zone.daylightTimeOffset(now);
    // In winter the current daylight offset is 0, so the offset after the next transition is taken
    // instead.
    if (summer == 0 && zone.hasTransitions())
        summer = zone.nextTransition(now).daylightTimeOffset;
    // StandardBias is always written as 0, and a zone without daylight time shows DaylightBias 0.
    const QString text = TimeZoneText() + QStringLiteral("\r\n") + QStringLiteral("Bias: ") + QStringLiteral("\t")
        + Minutes(-standard) + QStringLiteral("\r\n") + QStringLiteral("StandardName: ") + QStringLiteral("\t")
        + zone.displayName(QTimeZone::StandardTime) + QStringLiteral("\r\n") + QStringLiteral("StandardBias: ")
        + QStringLiteral("\t") + QStringLiteral("0") + QStringLiteral("\r\n") + QStringLiteral("DaylightName: ")
        + QStringLiteral("\t") + zone.displayName(QTimeZone::DaylightTime) + QStringLiteral("\r\n")
        + QStringLiteral("DaylightBias: ") + QStringLiteral("\t") + Minutes(zone.hasDaylightTime() ? -summer : 0)
        + QStringLiteral("\r\n");
    ShowMsg(text);
}

// ---- the refresh

void TUnvFUpgV::setActionsEnabled(bool enabled)
{
    // The whole menu and the two order and filter controls are disabled so no action or new order
    // acts on the table while it is rebuilt; the grid and CheckBox1 stay usable.
    ppMenu->setEnabled(enabled);
    CBx_Order->setEnabled(enabled);
    Chx_AllFds->setEnabled(enabled);
}

QString TUnvFUpgV::ParameterFile() const { return ParameterFileName(ProgExe); }

void TUnvFUpgV::TmrTimer()
{
    Tmr->stop();
    // The pumps of a refresh may bring the timer's next turn: it runs once after this one.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    setActionsEnabled(false);
    UnvFWaitS->Show_Modul(QStringLiteral("Pobieranie danych..."), 3);
    // Runs on every exit, including each early return and after the catch: closes the wait window
    // and the catalogue, reloads the grid, re-enables the controls and runs any deferred refresh.
    const auto done = qScopeGuard([this] {
        UnvFWaitS->Close_Modul();
        CloseFa();
        DSUpg_->reload();
        setActionsEnabled(true);
        m_refreshing = false;
        if (m_refreshAgain) {
            m_refreshAgain = false;
            Refresh();
        }
    });
    // Lets the wait window and the disabled controls paint before the blocking work starts.
    QCoreApplication::processEvents();
    try {
        Upg.NormalizeExtensions();
        SetFaParams();
        // SQLite is part of the program: no library file to fetch.
        if (ReportIf(!Support.OnDisk(ProgDir + QStringLiteral("Bz_Ugrd.db3"), SupportReferenceDate),
                     QStringLiteral("Brak pliku Bazy SQlite Bz_Ugrd.db3 na dysku lub w Kor5100 !"), NoSignal,
                     Prompter::Information, true))
            return;
        // The updater file must be current on disk; if not, the refresh ends here without a
        // message of its own.
        if (!Support.Fetched(ProgDir + QStringLiteral("Swapex.exe"), UpdaterReferenceDate))
            return;
        // Without the comparison store there is nothing to rebuild.
        if (!Upg.OpenUpgBaz())
            return;
        const QString parameters = ParameterFile();
        // The parameter file must be on disk; otherwise the refresh ends with a message naming it.
        if (!Support.OnDisk(parameters, SupportReferenceDate)) {
            ShowMsg(MissingSupportText(parameters));
            return;
        }
        // The table is rebuilt from the order key text, the parameter file, the program folder and
        // the all-files flag; only then is the heading updated.
        Upg.RebuildUpgTab(CBx_Order->currentText(), parameters, ProgDir, Chx_AllFds->isChecked());
        L_Progr->setText(Upg.Heading);
    } catch (const std::exception& e) {
        ShowMsg(FailureText(e));
    }
}

void TUnvFUpgV::SetFaParams() { UnvFDM->SetFaParams(); }

void TUnvFUpgV::CloseFa()
{
    // The queries are closed before the connection they run on.
    Upg.PlkS_.close();
    Upg.QZbf_.close();
    UnvFDM->ZConFa.close();
}

// ---- menu actions

void TUnvFUpgV::Utworzgalerizdj1Click()
{
    // Needs an open table with a current row; otherwise the action does nothing.
    if (!Upg.Upg_.isOpen() || Upg.Upg_.isEmpty())
        return;
    const bool noupg = FieldBool(Upg.Upg_, QStringLiteral("noupg"));
    // The question names a status chosen from the row's current noupg value.
    const QString status = noupg ? QStringLiteral("\"nie aktualizować\"") : QStringLiteral("\"do aktualizacji\"");
    if (!AskYesNo(QStringLiteral("Zmienić Status pliku na ") + status + QStringLiteral(" ?"), NoSignal,
                  Prompter::Confirmation))
        return;
    // The catalogue row is found by the table's idx field.
    ExecSql(Upg.QZbf_, QStringLiteral("Update env.\"PLKS0000\" Set noupg=") + SqlBool(noupg)
                           + QStringLiteral(" Where id=") + IntText(FieldInt(Upg.Upg_, QStringLiteral("idx"))));
    // The grid shows the catalogue's new state only after this refresh.
    Refresh();
}

void TUnvFUpgV::Wywietlciekdostpu1Click() { ShowMsg(CommandLineText()); }

void TUnvFUpgV::AktualizujLokalneDaty1Click()
{
    if (!AskYesNo(QStringLiteral("Na pewno aktualizować różne Daty wg Kor5100 (przy zmiane komp.) ?"), NoSignal,
                  Prompter::Confirmation))
        return;
    // Only the file name of the running program is compared against lcplk.
    const QString program = QFileInfo(ProgExe).fileName();
    RowSet& rows = Upg.Upg_;
    if (rows.isOpen()) {
        // Walks every row, leaving the table's cursor at its end; the Refresh below rebuilds the
        // table.
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString name = FieldStr(rows, QStringLiteral("lcplk"));
            // The program's own file and FR3 files in any letter case, e.g. "report.fr3", count as
            // own files.
            const bool ownFile = name == program || UpperText(QFileInfo(name).suffix()) == QLatin1String("FR3");
            const QDateTime fadat = FieldDate(rows, QStringLiteral("fadat"));
            // A row is skipped unless it is an own file with noupg set, a local date text later
            // than the catalogue's, and equal local and catalogue sizes.
            if (!ownFile || !FieldBool(rows, QStringLiteral("noupg"))
                || DateTimeText(FieldDate(rows, QStringLiteral("lcdat"))) <= DateTimeText(fadat)
                || FieldInt(rows, QStringLiteral("lcsiz")) != FieldInt(rows, QStringLiteral("fasiz")))
                continue;
            const QString path = ProgramFolderFile(name);
            // A failed date change is reported and the loop goes on; an empty path is skipped
            // without a message.
            if (!path.isEmpty() && !SetFileDate(path, fadat))
                ShowMsg(QStringLiteral("Nie można zmienić daty pliku ") + path);
        }
    }
    Refresh();
}

void TUnvFUpgV::ZmiedateLokalnegoplikunadzisiejsz1Click()
{
    RowSet& rows = Upg.Upg_;
    if (!rows.isOpen() || rows.isEmpty())
        return;
    const QString name = FieldStr(rows, QStringLiteral("lcplk"));
    if (!AskYesNo(QStringLiteral("Na pewno aktualizować datę pliku ") + name + QStringLiteral(" na dzisiejszą ?"), NoSignal,
                  Prompter::Confirmation))
        return;
    // Sizes that differ, e.g. lcsiz 1000 against fasiz 1024, show a message and end the action
    // unless ServiceKeysDown reports the service keys held.
    if (ReportIf(FieldInt(rows, QStringLiteral("lcsiz")) != FieldInt(rows, QStringLiteral("fasiz")),
                 QStringLiteral("Wielkosći plików Lokal-Fa się różnią (CS) !"), NoSignal, Prompter::Information, true)
        && !ServiceKeysDown())
        return;
    const QString path = ProgramFolderFile(name);
    if (path.isEmpty())
        return;
    // One instant for the file and the catalogue, to the whole second both keep.
    QDateTime now = QDateTime::currentDateTime();
    // e.g. 12:30:45.678 becomes 12:30:45.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // The file date is set first; if it fails, the catalogue is not touched.
    if (!SetFileDate(path, now)) {
        ShowMsg(QStringLiteral("Nie można zmienić daty pliku ") + path);
        return;
    }
    const int idx = FieldInt(rows, QStringLiteral("idx"));
    {
        // The inner braces make the guard close the catalogue right after the update and before
        // the refresh below.
        const auto close = qScopeGuard([this] { CloseFa(); });
        SetFaParams();
        ExecOnConnection(QStringLiteral(" Update env.\"PLKS0000\" Set data=") + SqlDateTime(now)
                             + QStringLiteral(" Where id=") + IntText(idx),
                         3);
    }
    // With the service keys held, no refresh is scheduled.
    if (!ServiceKeysDown())
        Refresh();
}

void TUnvFUpgV::HandedOff()
{
    // reject ends the dialog through done, so FormClose also runs on this path.
    ExitForUpdate = true;
    reject();
}

void TUnvFUpgV::SendFile(const QString& file)
{
    QString symbols;
    // WyslijPlik fills symbols; the message appears only on success, while the refresh comes
    // either way.
    if (WyslijPlik(file, ParameterFile(), true, symbols))
        ShowMsg(QStringLiteral("Wykonano przerzut ") + file + QStringLiteral(" do ") + symbols + QStringLiteral(" !"));
    Refresh();
}

void TUnvFUpgV::FetchFile(const QString& path)
{
    QString symbols;
    // The true flags are the ask and progress arguments of PobierzPlik.
    if (PobierzPlik(path, ParameterFile(), true, true, symbols))
        ShowMsg(QStringLiteral("Wykonano Pobranie ") + path + QStringLiteral(" z ") + symbols + QStringLiteral(" !"));
    Refresh();
}

bool TUnvFUpgV::WyslijPlik(const QString& file, const QString& parameterFile, bool progress, QString& symbols)
{
    return Transfer.WyslijPlik(file, parameterFile, progress, symbols);
}

bool TUnvFUpgV::UsunPlik(const QString& name, const QString& parameterFile, bool progress, QString& symbols)
{
    return Transfer.UsunPlik(name, parameterFile, progress, symbols);
}

bool TUnvFUpgV::PobierzPlik(const QString& target, const QString& parameterFile, bool ask, bool progress, QString& symbols)
{
    return Transfer.PobierzPlik(target, parameterFile, ask, progress, symbols);
}

void TUnvFUpgV::PrzelijPlikdoKOR51001Click()
{
    if (!Upg.Upg_.isOpen() || Upg.Upg_.isEmpty())
        return;
    // The local file is the row's lcplk name in the program folder; an empty path does nothing.
    const QString file = ProgramFolderFile(FieldStr(Upg.Upg_, QStringLiteral("lcplk")));
    if (!file.isEmpty())
        SendFile(file);
}

void TUnvFUpgV::WylijPlikzDydkuLokalnego1Click()
{
    // The file dialog starts in the program folder; cancelling returns an empty name and sends
    // nothing.
    const QString file = prompter().OpenFileName(QStringLiteral("Wyślij z Dysku do Kor5100"), ProgDir, QString());
    if (!file.isEmpty())
        SendFile(file);
}

void TUnvFUpgV::AktualizujProgramexe1Click()
{
    // On a successful hand-off the monitor closes and ExitForUpdate is set.
    if (HandOff.StartSwapex(ProgDir, ProgFileName, false, QFileInfo(ParameterFile()).fileName()))
        HandedOff();
}

void TUnvFUpgV::PobierzwidocznyPlikZKOR00001Click()
{
    if (!Upg.Upg_.isOpen() || Upg.Upg_.isEmpty())
        return;
    // The target is the catalogue name faplk in the program folder.
    const QString path = ProgramFolderFile(FieldStr(Upg.Upg_, QStringLiteral("faplk")));
    if (path.isEmpty())
        return;
    // The running program's file goes through the updater hand-off after a question, never through
    // FetchFile.
    if (IsProgramFile(path)) {
        if (AskYesNo(MainFileQuestion, NoSignal, Prompter::Confirmation)
            && HandOff.StartSwapex(ProgDir, ProgFileName, true, QFileInfo(ParameterFile()).fileName()))
            HandedOff();
        return;
    }
    FetchFile(path);
}

void TUnvFUpgV::PobierzPliknaDyskLokalny1Click()
{
    if (!Upg.Upg_.isOpen() || Upg.Upg_.isEmpty())
        return;
    const QString suggested = ProgramFolderFile(FieldStr(Upg.Upg_, QStringLiteral("faplk")));
    if (suggested.isEmpty())
        return;
    // Suggests the program folder copy; cancelling gives an empty path and ends the action.
    const QString path = prompter().SaveFileName(QStringLiteral("Pobierz z Kor5100 na Dysk Lokalny"), suggested, QString());
    if (path.isEmpty())
        return;
    // Saving onto the running program file is refused; another folder has to be chosen.
    if (IsProgramFile(path)) {
        ShowMsg(MainFileRefusal);
        return;
    }
    FetchFile(path);
}

void TUnvFUpgV::UsupodwietlonyPlikzKor51001Click()
{
    if (!Upg.Upg_.isOpen() || Upg.Upg_.isEmpty())
        return;
    const QString name = FieldStr(Upg.Upg_, QStringLiteral("faplk"));
    QString symbols;
    // The file named faplk is removed from the catalogue; the refresh runs whether or not it
    // succeeded.
    if (UsunPlik(name, ParameterFile(), true, symbols))
        ShowMsg(QStringLiteral("Usunięto ") + name + QStringLiteral(" z ") + symbols + QStringLiteral(" !"));
    Refresh();
}

void TUnvFUpgV::RunCritical(TOpZmn opc)
{
    RowSet& rows = Upg.Upg_;
    // UpgVFCrit must exist; the row's mark goes into its fields before Run_Modul, which also gets
    // the local date as text.
    UpgVFCrit->AkDatTims = DateTimeText(FieldDate(rows, QStringLiteral("crtdat")));
    UpgVFCrit->AkInfo = FieldStr(rows, QStringLiteral("crtinf"));
    UpgVFCrit->Run_Modul(opc, DateTimeText(FieldDate(rows, QStringLiteral("lcdat"))));
}

void TUnvFUpgV::OznaczjakoAktualizacjkonieczn1Click()
{
    RowSet& rows = Upg.Upg_;
    if (!rows.isOpen() || rows.isEmpty())
        return;
    const QString name = FieldStr(rows, QStringLiteral("faplk"));
    // The extension's first three letters must be EXE in any case, e.g. "prog.exe" passes and
    // "prog.dll" is refused with a message.
    if (ReportIf(UpperText(QFileInfo(name).suffix().left(3)) != QLatin1String("EXE"), QStringLiteral(" To nie jest plik \"exe\" !"),
                 NoSignal, Prompter::Information, true))
        return;
    // The action works only from a crtdat or crtinf cell of the grid; from any other column it
    // returns silently.
    const QString column = DSUpg_->columnField(A_DBG1->currentIndex().column());
    if (column != QLatin1String("crtdat") && column != QLatin1String("crtinf"))
        return;
    // The row id is read before the details window runs.
    const int idx = FieldInt(rows, QStringLiteral("idx"));
    RunCritical(opzEdit);
    // Nothing is written unless the details window was accepted and the question confirmed.
    if (!UpgVFCrit->Akcept
        || !AskYesNo(QStringLiteral("Zmienić Status Konieczności pliku \"") + name + QStringLiteral(" ?"), NoSignal,
                     Prompter::Confirmation))
        return;
    const QString& stamp = UpgVFCrit->AkDatTims;
    // An empty date text is bound as NULL; the values follow CriticalMarkSql's parameter order of
    // date, info and id.
    ExecSql(Upg.QZbf_, CriticalMarkSql(), {stamp.isEmpty() ? QVariant() : QVariant(stamp), UpgVFCrit->AkInfo, idx});
    Refresh();
}

void TUnvFUpgV::A_DBG1CellDblClick()
{
    if (Upg.Upg_.isOpen() && !Upg.Upg_.isEmpty())
        RunCritical(opzPgld);
}
