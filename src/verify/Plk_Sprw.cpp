/*
 * Dialog built around FileSetCheck: a program folder chosen through UnvFZKat, a grid over
 * Check.MPl_ through DSMPl_, and buttons for the analysis, the marks and the synchronisation. Each
 * action that changes MPl_ first posts or cancels the grid's pending edit and reloads DSMPl_
 * afterwards. Failures of the analysis and of the marks are shown as messages rather than passed
 * on. m_syncing stops a second analysis or synchronisation from starting while events are
 * processed between synchronised rows.
 */
#include "Plk_Sprw.h"

#include "DatasetModel.h"
#include "FailureText.h"
#include "FileRoutines.h"
#include "GradientPanel.h"
#include "MenuItem.h"
#include "MessageRoutines.h"
#include "NamedWidget.h"
#include "Prompter.h"
#include "QueryHelpers.h"
#include "Sys_PPlk.h"
#include "Unv_DM.h"
#include "Unv_ZKat.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TPlkFSprw* PlkFSprw = nullptr;

namespace {

const QColor GradientEnd(0xDF, 0xDF, 0xDF);

QToolButton* Button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = Named<QToolButton>(name, parent);
    b->setText(caption);
    b->setMinimumWidth(70);
    return b;
}

}

TPlkFSprw::TPlkFSprw(QWidget* parent) : QDialog(parent), Check(this)
{
    setObjectName(QStringLiteral("PlkFSprw"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("TEST AKTUALNIZACJI PLIKÓW PROGRAMU"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    Ed_PLProgr = Named<QLineEdit>(QStringLiteral("Ed_PLProgr"), this);
    Ed_PLProgrBrowse = Ed_PLProgr->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    Ed_PLProgrBrowse->setObjectName(QStringLiteral("Ed_PLProgrBrowse"));
    connect(Ed_PLProgrBrowse, &QAction::triggered, this, &TPlkFSprw::Ed_PLProgrButtonClick);

    Label2 = Named<QLabel>(QStringLiteral("Label2"),
                           QStringLiteral("Uwaga ! Foldery i pliki *.dll\nnie są uwzględniane !"), this);
    TextColour(Label2, Qt::gray);

    FDBG1 = Named<QTableView>(QStringLiteral("FDBG1"), this);
    const auto column = [](const char* field, bool bold = false, bool checkBox = false) {
        // Each grid column is titled with its field name.
        DatasetModel::Column c{QLatin1String(field), QLatin1String(field)};
        c.bold = bold;
        c.checkBox = checkBox;
        return c;
    };
    DSMPl_ = new DatasetModel(&Check.MPl_,
                              {column("zazn", false, true), column("opst"), column("stat"), column("plk", true),
                               column("kats"), column("katt"), column("datf"), column("datd"), column("siz")},
                              this);
    DSMPl_->setObjectName(QStringLiteral("DSMPl_"));
    // The marks are the grid's to change; the analysis's values are not.
    DSMPl_->setEditable(true);
    FDBG1->setModel(DSMPl_);
    FDBG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FDBG1->setSelectionBehavior(QAbstractItemView::SelectRows);
    FDBG1->verticalHeader()->hide();
    FDBG1->setWordWrap(false);
    FDBG1->horizontalHeader()->setResizeContentsPrecision(100);
    connect(DSMPl_, &QAbstractItemModel::modelReset, FDBG1, &QTableView::resizeColumnsToContents);
    // Keeps the table's current row in step with the grid's current row.
    connect(FDBG1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            DSMPl_->setCurrentRow(current.row());
    });
    // Rows found by the scan appear only after this reload, which follows FileSetCheck's
    // finished().
    connect(&Check, &FileSetCheck::finished, DSMPl_, &DatasetModel::reload);

    Chx_noDLL = Named<QCheckBox>(QStringLiteral("Chx_noDLL"), QStringLiteral(" bez DLL"), this);
    Chx_noDLL->setChecked(true);
    Chx_SubDir = Named<QCheckBox>(QStringLiteral("Chx_SubDir"), QStringLiteral(" SubDir"), this);
    Chx_SubDir->setChecked(true);
    SBt_Analiza = Button(QStringLiteral("SBt_Analiza"), QStringLiteral("Analiza"), this);
    connect(SBt_Analiza, &QToolButton::clicked, this, &TPlkFSprw::SBt_AnalizaClick);
    SpeedButton2 = Button(QStringLiteral("SpeedButton2"), QStringLiteral("Synchro"), this);
    connect(SpeedButton2, &QToolButton::clicked, this, &TPlkFSprw::SpeedButton2Click);
    SBt_Zazn = Button(QStringLiteral("SBt_Zazn"), QStringLiteral("Zazn"), this);
    TextColour(SBt_Zazn, Qt::gray);
    connect(SBt_Zazn, &QToolButton::clicked, this, &TPlkFSprw::SBt_ZaznClick);

    ppZazn = Named<QMenu>(QStringLiteral("ppZazn"), this);
    ppZazn->addSeparator();
    Nowe = MenuItem(ppZazn, QStringLiteral("Nowe"), QStringLiteral("Nowe pliki do przerzutu"),
                    this, &TPlkFSprw::NoweClick);
    AktualizacjaFtpLoc1 = MenuItem(ppZazn, QStringLiteral("AktualizacjaFtpLoc1"),
                                   QStringLiteral("Aktualizacja  Ftp->Loc"),
                                   this, &TPlkFSprw::AktualizacjaFtpLoc1Click);
    AktualizacjaLocFtp1 = MenuItem(ppZazn, QStringLiteral("AktualizacjaLocFtp1"),
                                   QStringLiteral("Aktualizacja  Loc->Ftp"),
                                   this, &TPlkFSprw::AktualizacjaLocFtp1Click);
    Braknadysku = MenuItem(ppZazn, QStringLiteral("Braknadysku"), QStringLiteral("Brakującce na dysku"),
                           this, &TPlkFSprw::BraknadyskuClick);
    Rnicesi1 = MenuItem(ppZazn, QStringLiteral("Rnicesi1"), QStringLiteral("Różniące się"),
                        this, &TPlkFSprw::Rnicesi1Click);
    Cao1 = MenuItem(ppZazn, QStringLiteral("Cao1"), QStringLiteral("Całość"), this, &TPlkFSprw::Cao1Click);
    ppZazn->addSeparator();
    Odznacz1 = MenuItem(ppZazn, QStringLiteral("Odznacz1"), QStringLiteral("Odznacz"), this, &TPlkFSprw::Odznacz1Click);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Katalog programu : "), this));
    top->addWidget(Ed_PLProgr, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label2);
    bottom->addStretch(1);
    bottom->addWidget(SBt_Zazn);
    bottom->addWidget(Chx_noDLL);
    bottom->addWidget(Chx_SubDir);
    bottom->addWidget(SBt_Analiza);
    bottom->addWidget(SpeedButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FDBG1, 1);
    layout->addLayout(bottom);
    resize(900, 560);
}

void TPlkFSprw::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ShowMsg(FailureText(e));
    }
}

// The folder is asked for first, and the dialog is not shown when the choice is not accepted. The
// analysis starts before exec, and the scan's rows are delivered once exec's event loop runs.
void TPlkFSprw::Run_Modul(const QString& katG)
{
    UnvFZKat->Run_Modul(katG);
    if (!UnvFZKat->Akcept)
        return;
    Ed_PLProgr->setText(UnvFZKat->NKat);
    SBt_AnalizaClick();
    exec();
}

void TPlkFSprw::Ed_PLProgrButtonClick()
{
    // Browsing starts from the folder in the edit, and a cancelled choice leaves the edit
    // unchanged.
    UnvFZKat->Run_Modul(Ed_PLProgr->text());
    if (UnvFZKat->Akcept)
        Ed_PLProgr->setText(UnvFZKat->NKat);
}

void TPlkFSprw::SBt_AnalizaClick()
{
    // Ignored while the scan runs or while a synchronisation is processing events.
    if (Check.isScanning() || m_syncing)
        return;
    DSMPl_->cancel();
    Guarded([this] {
        Check.Analyse(SysFPPlk->QPlks_, Ed_PLProgr->text(), Chx_noDLL->isChecked(), Chx_SubDir->isChecked());
    });
    // Reloaded at once, so the grid shows the catalogue rows while the scan is still running.
    DSMPl_->reload();
}

void TPlkFSprw::SpeedButton2Click()
{
    // A mark just made in the grid must be posted so that Synchronise sees it; when it cannot be
    // posted, nothing is done.
    if (m_syncing || !DSMPl_->post())
        return;
    const QString folder = Ed_PLProgr->text();
    if (!AskYesNo(QStringLiteral("Przeprowadzić synchoronizację zaznaczonych plików \r\n ") + folder
                      + QStringLiteral(" <-> FTP ?"),
                  NoSignal, Prompter::Confirmation))
        return;
    // Set for the whole run, because pump processes events and Synchro or Analiza could otherwise
    // be clicked again.
    m_syncing = true;
    SyncResult result;
    try {
        // The option id and the program file name come from the current row of SysFPPlk->QSys_. An
        // exception raised outside the per-row handling is reported like a failed row, but with no
        // file name.
        result = Check.Synchronise(UnvFDM->ZConN, FieldInt(SysFPPlk->QSys_, QStringLiteral("id")), folder,
                                   FieldStr(SysFPPlk->QSys_, QStringLiteral("plkexe")),
                                   [] { QCoreApplication::processEvents(); });
    } catch (const std::exception& e) {
        result.done = false;
        result.failure = FailureText(e);
    }
    m_syncing = false;
    // Refreshed even after a failure, since the rows done before it stay in the catalogue.
    if (result.catalogueChanged)
        SysFPPlk->RefreshList();
    if (result.done)
        ShowMsg(QStringLiteral("Przekopiowano Pliki !"));
    else
        ShowMsg(QStringLiteral("Synchronizacja przerwana na pliku ") + result.failedFile + QStringLiteral(" !\n\n")
                + result.failure);
}

// ---- marks

void TPlkFSprw::Mark(const std::function<void()>& marking)
{
    // Posted first, so a mark just clicked in the grid is in the table before setMarks walks it; a
    // failed post leaves every mark as it was.
    if (!DSMPl_->post())
        return;
    Guarded(marking);
    DSMPl_->reload();
}

// The menu opens 50 pixels above the button's top-left corner.
void TPlkFSprw::SBt_ZaznClick() { ppZazn->popup(SBt_Zazn->mapToGlobal(QPoint(0, -50))); }

void TPlkFSprw::NoweClick() { Mark([this] { Check.Spr_Zazn(QStringLiteral("NW")); }); }

void TPlkFSprw::AktualizacjaFtpLoc1Click() { Mark([this] { Check.Spr_Zazn(QStringLiteral("NF")); }); }

void TPlkFSprw::AktualizacjaLocFtp1Click() { Mark([this] { Check.Spr_Zazn(QStringLiteral("NL")); }); }

void TPlkFSprw::BraknadyskuClick() { Mark([this] { Check.Spr_Zazn(QStringLiteral("BR")); }); }

void TPlkFSprw::Rnicesi1Click()
{
    // Marks everything except OK rows: every row is marked (DIR and DLL excepted), then the OK
    // rows are unmarked.
    Mark([this] {
        Check.Spr_Zazn(QString());
        Check.Spr_Odzn(QStringLiteral("OK"));
    });
}

void TPlkFSprw::Cao1Click() { Mark([this] { Check.Spr_Zazn(QString()); }); }

void TPlkFSprw::Odznacz1Click() { Mark([this] { Check.Spr_Odzn(QString()); }); }

// ---- window

void TPlkFSprw::paintEvent(QPaintEvent*) { PaintDiagonalGradient(this, Qt::white, GradientEnd); }

void TPlkFSprw::showEvent(QShowEvent* e)
{
    // Centred only when the program shows the dialog, not when the window system shows it again.
    if (!e->spontaneous())
        CentreOver(this, nullptr);
    QDialog::showEvent(e);
}

void TPlkFSprw::FormClose()
{
    // Stops the scan and closes both tables, then reloads so the grid no longer holds rows of the
    // closed table.
    DSMPl_->cancel();
    Check.Close();
    DSMPl_->reload();
}

void TPlkFSprw::done(int r)
{
    // accept, reject and closing the window all end here, so every way out stops the scan and
    // closes the tables.
    FormClose();
    QDialog::done(r);
}
