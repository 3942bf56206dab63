// The console's file grid: its menu (files into and out of the catalogue, dates, parameter files,
// the definitions set, deletion, the source folder), the order of its rows (menu and drag and
// drop) and its unlocked editing. The changes themselves are FileRowEdits and FileOrder.

#include "Sys_PPlk.h"

#include "CatalogueOps.h"
#include "DatasetModel.h"
#include "DhExch.h"
#include "FailureText.h"
#include "FileError.h"
#include "FileOrder.h"
#include "FileRoutines.h"
#include "FileRowEdits.h"
#include "MessageRoutines.h"
#include "Plk_Sprw.h"
#include "Prompter.h"
#include "QueryHelpers.h"
#include "TextRoutines.h"
#include "Unv_DM.h"
#include "Unv_ZKat.h"

#include <QDrag>
#include <QLabel>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>

namespace {

// The value CntrDDp takes when a drag starts in this grid; drag-over and drop act only while
// CntrDDp holds it.
const QString GridName = QStringLiteral("XDBG_PLK");
// The MIME format that carries the dragged row's id as decimal text; eventFilter refuses any drag
// without it.
const QString RowDragType = QStringLiteral("application/x-kor5100-file-row");

}

// ---- state

int TSysFPPlk::LoadedOption()
{
    // Callers use the result as a flag, so an option whose id field holds 0 counts as none loaded.
    return QSys_.isOpen() && !QSys_.isEmpty() ? FieldInt(QSys_, QStringLiteral("id")) : 0;
}

bool TSysFPPlk::HasCurrentRow()
{
    // Without a loaded option, or an open non-empty list with a current row, nothing is posted and
    // the caller's action stops.
    if (!LoadedOption() || !QPlks_.isOpen() || QPlks_.isEmpty() || QPlks_.currentRowIndex() < 0)
        return false;
    // A pending grid edit is posted before any action reads the row, so a refused post stops the
    // action instead of letting it work on values the grid has not written.
    return DSQPlks_->post();
}

// Callers check HasCurrentRow first: on an empty list there is no row to read.
qint64 TSysFPPlk::CurrentRowId() { return QPlks_.fieldByName(QStringLiteral("id")).asLargeInt(); }

// A refusal is shown as information, a catalogue error through ShowDbError, and any other
// std::exception through FailureText; the caller learns of a failure only from the false result.
bool TSysFPPlk::Attempt(const std::function<void()>& change)
{
    try {
        change();
        return true;
    } catch (const EditRefused& e) {
        ReportIf(true, e.message(), NoSignal, Prompter::Information, true);
    } catch (const EDatabaseError& e) {
        ShowDbError(e);
    } catch (const std::exception& e) {
        ShowMsg(FailureText(e));
    }
    return false;
}

// DBText1 changes only when the re-read succeeded; a failed refresh leaves the old versd on screen
// after its error is shown.
void TSysFPPlk::ShowVersd()
{
    if (!LoadedOption())
        return;
    // Only the row is read again: what the editors hold unposted stays.
    if (Attempt([this] { QSys_.refresh(); }))
        DBText1->setText(FieldStr(QSys_, QStringLiteral("versd")));
}

// The dataset gets the row before the model is told, so the model finds it there; versd is set as
// a fetched value, which leaves unposted editor changes alone.
void TSysFPPlk::ShowAdded(const AddedRow& added)
{
    QPlks_.appendFetched(added.row);
    DSQPlks_->appendedRow();
    QSys_.setFetchedValue(QStringLiteral("versd"), added.versd);
    DBText1->setText(added.versd);
}

// The locate runs inside the same Attempt, so a failed refresh skips it and the current row is
// whatever the dataset kept.
void TSysFPPlk::RefreshList(qint64 keepId)
{
    if (!QPlks_.isOpen())
        return;
    Attempt([&] {
        QPlks_.refresh();
        if (keepId)
            QPlks_.locate(QStringLiteral("id"), keepId);
    });
    // The model is reloaded even when the refresh failed, so the grid always matches the dataset.
    DSQPlks_->reload();
    ShowVersd();
}

// Keeps the view's current column; with no current cell the column is -1, and qMax turns it into
// 0.
void TSysFPPlk::ShowCurrentRow()
{
    const int row = DSQPlks_->currentRow();
    if (row < 0)
        return;
    const QModelIndex at = DSQPlks_->index(row, qMax(XDBG_PLK->currentIndex().column(), 0));
    // The view is moved only when it is not already on that cell.
    if (XDBG_PLK->currentIndex() != at)
        XDBG_PLK->setCurrentIndex(at);
}

// versd is recomputed in the catalogue for any option; the screen changes only when StId is the
// loaded one and the recompute succeeded.
void TSysFPPlk::Aktual_VersDat(int StId)
{
    if (Attempt([&] { RefreshOptionVersd(UnvFDM->ZConN, StId); }) && StId == LoadedOption())
        ShowVersd();
}

// Adding needs only a loaded option, changing the source folder also a non-empty list, the row
// items a current row, and unlocking only an open list, even with no option loaded.
void TSysFPPlk::ppPlikPopup()
{
    const bool option = LoadedOption() != 0;
    const bool row = option && QPlks_.isOpen() && !QPlks_.isEmpty() && QPlks_.currentRowIndex() >= 0;
    DodajPlik1->setEnabled(option);
    Zmiekatalogrdowy1->setEnabled(option && QPlks_.isOpen() && !QPlks_.isEmpty());
    for (QAction* a : {PoprawPlik1, PobierzPlikzFTP1, Aktualizacjadatypliku1, DopiszApliksrc1, Przeniesrcdodefinicji1,
                       UsuPlik1, Pozycjadogory1, Pozycjadodolu1})
        a->setEnabled(row);
    Odblokuj1->setEnabled(QPlks_.isOpen());
}

// ---- files in and out

void TSysFPPlk::Add_File(const QString& Path)
{
    // The pending edit is posted before any dialog opens; a blank Path asks for a file, and
    // cancelling that dialog ends here.
    const int option = LoadedOption();
    if (!option || !DSQPlks_->post())
        return;
    QString path = Path;
    if (IsBlank(path)) {
        path = prompter().OpenFileName(QStringLiteral("Dodaj Plik"), QString(), QString());
        if (path.isEmpty())
            return;
    }
    // The new row is dated now and joins the list without a re-read.
    Attempt([&] { ShowAdded(AddFileRow(UnvFDM->ZConN, option, ReadSourceFile(path), QDateTime::currentDateTime())); });
}

void TSysFPPlk::DodajPlik1Click() { Add_File(QString()); }

void TSysFPPlk::PoprawPlik1Click()
{
    if (!HasCurrentRow())
        return;
    // The id is taken before the dialog, so the list is re-read with that row current even when
    // the dialog was cancelled or the replacement failed.
    const qint64 id = CurrentRowId();
    const QString path = prompter().OpenFileName(QStringLiteral("Wczytaj wskazany Plik"), QString(), QString());
    if (!path.isEmpty())
        Attempt([&] { ReplaceFileRow(UnvFDM->ZConN, id, ReadSourceFile(path)); });
    RefreshList(id);
}

void TSysFPPlk::PobierzPlikzFTP1Click()
{
    if (!HasCurrentRow())
        return;
    const qint64 id = CurrentRowId();
    const QString naz = FieldStr(QPlks_, QStringLiteral("naz"));
    const QDateTime date = FieldDate(QPlks_, QStringLiteral("data"));
    UnvFZKat->Run_Modul(QString());
    // Without an accepted folder nothing is fetched.
    if (!UnvFZKat->Akcept)
        return;
    const QString folder = WithBackslash(UnvFZKat->NKat);
    qint64 size = 0;
    if (!Attempt([&] { size = FetchToFolder(UnvFDM->ZConN, id, naz, date, folder); }))
        return;
    // A fetch that succeeded but wrote 0 bytes is reported as a problem instead of the success
    // message.
    if (!ReportIf(size == 0, QStringLiteral("Problem przy pobraniu pliku (wielkość jest 0) !"), NoSignal,
                  Prompter::Information, true))
        ShowMsg(QStringLiteral("Pobrano plik ") + naz + QLatin1Char('\n') + QStringLiteral(" do katalogu ") + folder
                + QStringLiteral(" !"));
}

void TSysFPPlk::Aktualizacjadatypliku1Click()
{
    if (!HasCurrentRow())
        return;
    const qint64 id = CurrentRowId();
    // The new date is taken from the row's katsrc and naz.
    Attempt([&] {
        RefreshFileDate(UnvFDM->ZConN, id, FieldStr(QPlks_, QStringLiteral("katsrc")), FieldStr(QPlks_, QStringLiteral("naz")));
    });
    RefreshList(id);
}

void TSysFPPlk::DopiszApliksrc1Click()
{
    if (!HasCurrentRow())
        return;
    // The loaded option's three symbols go with the current row's naz into the parameter file that
    // is added.
    const OptionSymbols symbols{FieldStr(QSys_, QStringLiteral("firsmb")), FieldStr(QSys_, QStringLiteral("syssmb")),
                                FieldStr(QSys_, QStringLiteral("opcsmb"))};
    const QString naz = FieldStr(QPlks_, QStringLiteral("naz"));
    Attempt([&] {
        ShowAdded(AddParameterFile(UnvFDM->ZConN, LoadedOption(), naz, symbols, ProgDir, QDateTime::currentDateTime()));
    });
}

void TSysFPPlk::Przeniesrcdodefinicji1Click()
{
    if (!HasCurrentRow())
        return;
    const qint64 id = CurrentRowId();
    const QString naz = FieldStr(QPlks_, QStringLiteral("naz"));
    DelayMs(1000);
    QString target;
    // The message appears only when the copy succeeded; the list is re-read either way.
    if (Attempt([&] { target = CopyToDefinitions(UnvFDM->ZConN, id, naz); }))
        ShowMsg(QStringLiteral("Przerzucono plik ") + naz + QStringLiteral(" do ") + target);
    RefreshList(id);
}

void TSysFPPlk::UsuPlik1Click()
{
    if (!HasCurrentRow())
        return;
    const qint64 id = CurrentRowId();
    if (!AskYesNo(QStringLiteral("Usunąć plik ") + FieldStr(QPlks_, QStringLiteral("naz")) + QStringLiteral(" ?"), NoSignal,
                  Prompter::Confirmation))
        return;
    // The row after it becomes current, the one before when it was the last.
    const int row = DSQPlks_->currentRow();
    // Example with 5 rows: deleting row 4 leaves 4 rows and qMin(4, 3) makes row 3 current;
    // deleting row 2 gives qMin(2, 3), the row that followed. A failed delete leaves 5 rows and
    // row 2 stays.
    Attempt([&] { DeleteFileRow(UnvFDM->ZConN, id); });
    RefreshList();
    if (DSQPlks_->rowCount() > 0)
        DSQPlks_->setCurrentRow(qMin(row, DSQPlks_->rowCount() - 1));
    ShowCurrentRow();
}

// Needs a loaded option but no current row, as the move applies to the option's whole list after
// the chosen folder is confirmed.
void TSysFPPlk::Zmiekatalogrdowy1Click()
{
    const int option = LoadedOption();
    if (!option || !DSQPlks_->post())
        return;
    UnvFZKat->Run_Modul(QString());
    if (!UnvFZKat->Akcept)
        return;
    const QString chosen = UnvFZKat->NKat;
    if (!AskYesNo(QStringLiteral("Zmienić katalog pobierania na : \"") + chosen + QLatin1Char('"'), NoSignal,
                  Prompter::Confirmation))
        return;
    Attempt([&] { MoveSourceFolder(UnvFDM->ZConN, option, chosen); });
    RefreshList();
}

void TSysFPPlk::SpeedButton3Click()
{
    if (!LoadedOption() || !DSQPlks_->post())
        return;
    QString katG;
    // katG stays empty when no row's kattar equals PrgToken, and the verification is then started
    // with an empty folder.
    for (QPlks_.first(); !QPlks_.eof(); QPlks_.next()) {
        if (FieldStr(QPlks_, QStringLiteral("kattar")) == PrgToken) {
            katG = LocalPath(FieldStr(QPlks_, QStringLiteral("katsrc")));
            break;
        }
    }
    // The scan moved the list's current row, so the view is brought to where it stopped.
    ShowCurrentRow();
    PlkFSprw->Run_Modul(katG);
}

// ---- order

void TSysFPPlk::SwapWithNeighbour(int step)
{
    if (!HasCurrentRow())
        return;
    const int row = DSQPlks_->currentRow();
    const int neighbour = row + step;
    // Example with 3 rows: row 2 moving down gives neighbour 3, which is not below 3, so nothing
    // happens; likewise row 0 moving up.
    if (neighbour < 0 || neighbour >= DSQPlks_->rowCount())
        return;
    const qint64 a = CurrentRowId();
    // The neighbour's id is read by making it current; RefreshList(a) then puts the current row
    // back on the moved row at its new place.
    DSQPlks_->setCurrentRow(neighbour);
    const qint64 b = CurrentRowId();
    Attempt([&] { SwapPositions(UnvFDM->ZConN, a, b); });
    RefreshList(a);
}

void TSysFPPlk::Pozycjadogory1Click() { SwapWithNeighbour(-1); }

void TSysFPPlk::Pozycjadodolu1Click() { SwapWithNeighbour(+1); }

void TSysFPPlk::XDBG_PLKDblClick()
{
    if (!HasCurrentRow())
        return;
    // The source grid, the dragged row's id and its lpk are recorded before the drag, as the drop
    // handlers read them.
    CntrDDp = GridName;
    ida = int(CurrentRowId());
    lpka = FieldInt(QPlks_, QStringLiteral("lpk"));
    auto* drag = new QDrag(XDBG_PLK);
    auto* mime = new QMimeData;
    mime->setData(RowDragType, QByteArray::number(ida));
    drag->setMimeData(mime);
    // exec returns only when the drag ends, so the drop, through eventFilter and Drop_Row, is
    // handled during this call; the QDrag owns the mime data.
    drag->exec(Qt::MoveAction);
}

void TSysFPPlk::XDBG_PLKDragOver(const QPoint& pos)
{
    // Ignores drags not started in this grid and an empty list.
    if (CntrDDp != GridName || DSQPlks_->rowCount() == 0)
        return;
    const QModelIndex at = XDBG_PLK->indexAt(pos);
    if (at.isValid() && at.row() != DSQPlks_->currentRow())
        XDBG_PLK->setCurrentIndex(at);
}

void TSysFPPlk::XDBG_PLKDragDrop(const QPoint& pos)
{
    if (CntrDDp == GridName)
        Drop_Row(pos.x(), pos.y());
}

void TSysFPPlk::Drop_Row(int X, int Y)
{
    // A drop outside every row only re-reads the list.
    const QModelIndex at = XDBG_PLK->indexAt(QPoint(X, Y));
    if (!at.isValid()) {
        RefreshList();
        return;
    }
    // HasCurrentRow posts a pending edit first; a refused post or a row that cannot become current
    // ends the drop with nothing moved.
    if (!HasCurrentRow() || !DSQPlks_->setCurrentRow(at.row()))
        return;
    idm = int(CurrentRowId());
    lpkm = FieldInt(QPlks_, QStringLiteral("lpk"));
    // The dragged row ida is moved to the place of idm, and after the re-read ida is current
    // again.
    Attempt([&] { DropRow(UnvFDM->ZConN, ida, idm); });
    RefreshList(ida);
}

bool TSysFPPlk::eventFilter(QObject* watched, QEvent* event)
{
    // Only the grid's viewport is handled here; everything else goes to QDialog.
    if (watched != XDBG_PLK->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Rows come only from a grid of this kind.
        if (!qobject_cast<QTableView*>(e->source()) || !e->mimeData()->hasFormat(RowDragType)) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        if (event->type() == QEvent::DragMove)
            XDBG_PLKDragOver(e->position().toPoint());
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (qobject_cast<QTableView*>(e->source()) && e->mimeData()->hasFormat(RowDragType)) {
            e->acceptProposedAction();
            XDBG_PLKDragDrop(e->position().toPoint());
        }
        // The drop is consumed even when refused, so the table's own drop handling never runs.
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// ---- unlocked editing

void TSysFPPlk::Odblokuj1Click()
{
    // Locking posts a pending edit first; a refused post leaves the grid editable.
    if (DSQPlks_->isEditable()) {
        if (!DSQPlks_->post())
            return;
        DSQPlks_->setEditable(false);
        XDBG_PLK->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        DSQPlks_->setEditable(true);
        // A double click starts a drag, not an edit.
        XDBG_PLK->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed);
    }
}
