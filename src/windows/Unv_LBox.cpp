/*
 * Runs a modal pick list. Callers fill it with Zeruj and Dod_Elm, which records a caller's index
 * for each item, or with Laduj_LLBx for plain texts; Run_Modul then positions it, sets its title,
 * optionally sorts it and executes it. Each item remembers the order in which it was added, so
 * after sorting a choice still finds its index in Tbix. Accepting by the OK button, a double
 * click, Enter or End stores the text in ElmNz, the index in ElmIx and true in Akcept, while a
 * cancel leaves the values Run_Modul reset.
 */
#include "Unv_LBox.h"

#include "WidgetLook.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

TUnvFLBox* UnvFLBox = nullptr;

namespace {
// Item data slot holding the item's add order, which is the key into Tbix.
constexpr int AddedAtRole = Qt::UserRole;

// The selected item is drawn bold.
class BoldSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected)
            option->font.setBold(true);
    }
};
}

TUnvFLBox::TUnvFLBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("UnvFLBox"));
    // Closing the list never ends the application on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("-----"));

    LBox1 = new QListWidget(this);
    LBox1->setObjectName(QStringLiteral("LBox1"));
    LBox1->setFrameStyle(QFrame::NoFrame);
    LBox1->setFont(PixelFont(QStringLiteral("Tahoma"), 12));
    LBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    LBox1->setItemDelegate(new BoldSelectionDelegate(LBox1));
    // Keys reach eventFilter before the list's own navigation handles them.
    LBox1->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(35);
    Btns_Pg = new QWidget(Panel1);
    Btns_Pg->setObjectName(QStringLiteral("Btns_Pg"));
    auto* group = new QButtonGroup(Btns_Pg);
    auto* pgRow = new QHBoxLayout(Btns_Pg);
    pgRow->setContentsMargins(0, 0, 0, 0);
    const QStyle::StandardPixmap icons[] = {QStyle::SP_DialogCancelButton, QStyle::SP_DialogOkButton};
    // Button id 0 is the cancel icon and id 1 the OK icon; Btns_PgButtonClick relies on these ids.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(Btns_Pg);
        b->setObjectName(QStringLiteral("Btns_Pg%1").arg(i));
        b->setIcon(style()->standardIcon(icons[i]));
        b->setIconSize(QSize(12, 12));
        b->setFixedSize(26, 22);
        group->addButton(b, i);
        pgRow->addWidget(b);
    }
    auto* panelRow = new QHBoxLayout(Panel1);
    panelRow->addStretch(1);
    panelRow->addWidget(Btns_Pg);

    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(10, 0, 0, 0);
    listRow->addWidget(LBox1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(listRow, 1);
    page->addWidget(Panel1);

    connect(group, &QButtonGroup::idClicked, this, &TUnvFLBox::Btns_PgButtonClick);
    connect(LBox1, &QListWidget::itemDoubleClicked, this, &TUnvFLBox::LBox1DblClick);

    resize(260, 320);
}

void TUnvFLBox::Zeruj()
{
    LBox1->clear();
    Tbix.fill(0);
    // Restarts the add order, so the next Dod_Elm fills Tbix from slot 0.
    m_added = 0;
}

void TUnvFLBox::addItem(const QString& text)
{
    auto* item = new QListWidgetItem(text);
    item->setData(AddedAtRole, m_added++);
    LBox1->addItem(item);
}

void TUnvFLBox::Dod_Elm(const QString& lnc, int idx)
{
    // Items past TbixSize are still listed, but choosing one gives ElmIx -1.
    if (m_added < TbixSize)
        Tbix[std::size_t(m_added)] = idx;
    addItem(lnc);
}

void TUnvFLBox::Laduj_LLBx(const QStringList& Lst)
{
    LBox1->clear();
    // Resets the add order but stores no indexes in Tbix.
    m_added = 0;
    for (const QString& line : Lst)
        addItem(line);
}

void TUnvFLBox::Run_Modul(int X, int Y, const QString& Cpt, bool Sort, const QString& pAkItem)
{
    // The results are reset first, so a cancel or a closed window leaves them empty, -1 and false.
    ElmNz.clear();
    ElmIx = -1;
    Akcept = false;
    AItem = pAkItem;
    pX = X;
    pY = Y;
    Capt = Cpt;
    LBox1->setSortingEnabled(Sort);
    if (Sort)
        LBox1->sortItems();
    exec();
}

void TUnvFLBox::FormShow()
{
    move(pX, pY);
    setWindowTitle(Capt);
    // Runs on each showing; only an exact text match is preselected, otherwise no item is current
    // and accepting does nothing until one is picked.
    const QList<QListWidgetItem*> found = LBox1->findItems(AItem, Qt::MatchExactly);
    if (found.isEmpty()) {
        LBox1->clearSelection();
        LBox1->setCurrentRow(-1);
    } else {
        LBox1->setCurrentItem(found.first());
    }
}

void TUnvFLBox::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TUnvFLBox::acceptChoice()
{
    QListWidgetItem* item = LBox1->currentItem();
    // Nothing chosen: the list stays open for a choice or a cancel.
    if (!item || !item->isSelected())
        return;
    const int addedAt = item->data(AddedAtRole).toInt();
    ElmNz = item->text();
    ElmIx = addedAt < TbixSize ? Tbix[std::size_t(addedAt)] : -1;
    Akcept = true;
    accept();
}

void TUnvFLBox::cancelChoice()
{
    Akcept = false;
    reject();
}

void TUnvFLBox::Btns_PgButtonClick(int button)
{
    if (button == 0)
        cancelChoice();
    else
        acceptChoice();
}

void TUnvFLBox::LBox1DblClick() { acceptChoice(); }

bool TUnvFLBox::LBox1KeyDown(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // End accepts just as Enter does.
    case Qt::Key_End:
        acceptChoice();
        return true;
    case Qt::Key_Escape:
        cancelChoice();
        return true;
    case Qt::Key_Asterisk:
        if (key->modifiers() & Qt::KeypadModifier) {
            // Keypad * is turned into Home, which jumps to the first item.
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QCoreApplication::sendEvent(LBox1, &home);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TUnvFLBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == LBox1 && e->type() == QEvent::KeyPress)
        return LBox1KeyDown(static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(watched, e);
}
