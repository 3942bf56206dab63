/*
 * Lets the user choose a directory from a drive combo box and a directory tree. The combo lists
 * the mounted volumes, and the tree shows a QFileSystemModel filtered to directories. m_dir
 * follows the selection. setDirectory (called from the constructor, Run_Modul and a drive choice)
 * and a change of the tree's current item both update it, then sync the combo through showDrive.
 * OK copies m_dir into NKat and sets Akcept; cancel, every show and every activation clear both.
 * Because the same instance is reused, m_dir carries over from one Run_Modul to the next.
 */
#include "Unv_ZKat.h"

#include "NamedWidget.h"
#include "TextRoutines.h"
#include "WidgetLook.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TUnvFZKat* UnvFZKat = nullptr;

TUnvFZKat::TUnvFZKat(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("UnvFZKat"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Zmień katalog"));

    DriveComboBox1 = Named<QComboBox>(QStringLiteral("DriveComboBox1"), this);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            DriveComboBox1->addItem(QDir::toNativeSeparators(volume.rootPath()), volume.rootPath());
    // Sorts by the display text.
    DriveComboBox1->model()->sort(0);

    m_model = new QFileSystemModel(this);
    // Lists only directories, hidden ones included, plus drive roots, without the . and ..
    // entries.
    m_model->setFilter(QDir::Dirs | QDir::Drives | QDir::Hidden | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());

    DirLBx1 = Named<QTreeView>(QStringLiteral("DirLBx1"), this);
    DirLBx1->setModel(m_model);
    DirLBx1->setHeaderHidden(true);
    // Only the name column stays visible.
    for (int column = 1; column < m_model->columnCount(); ++column)
        DirLBx1->hideColumn(column);
    DirLBx1->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
    DirLBx1->setUniformRowHeights(true);
    DirLBx1->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));

    B_SB_Anl = Named<QToolButton>(QStringLiteral("B_SB_Anl"), this);
    B_SB_Anl->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    B_SB_End = Named<QToolButton>(QStringLiteral("B_SB_End"), this);
    B_SB_End->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    for (QToolButton* b : {B_SB_Anl, B_SB_End})
        b->setAutoRaise(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_SB_Anl);
    buttons->addWidget(B_SB_End);
    auto* page = new QVBoxLayout(this);
    page->addWidget(DriveComboBox1);
    page->addWidget(DirLBx1, 1);
    page->addLayout(buttons);

    connect(B_SB_Anl, &QToolButton::clicked, this, &TUnvFZKat::B_SB_AnlClick);
    connect(B_SB_End, &QToolButton::clicked, this, &TUnvFZKat::B_SB_EndClick);
    // activated fires only on a user choice, not on setCurrentIndex in showDrive, so syncing the
    // combo does not call setDirectory again.
    connect(DriveComboBox1, &QComboBox::activated, this, &TUnvFZKat::DriveComboBox1Change);
    // This also fires from setCurrentIndex in setDirectory; setDirectory then overwrites m_dir
    // with its own path.
    connect(DirLBx1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TUnvFZKat::DirLBx1Change);

    resize(320, 400);
    // The first directory shown is the process's current directory.
    setDirectory(QDir::currentPath());
}

void TUnvFZKat::Run_Modul(const QString& katS)
{
    // A blank path or one that is not a directory keeps the previous m_dir and tree position.
    if (!IsBlank(katS) && QFileInfo(katS).isDir())
        setDirectory(katS);
    exec();
}

void TUnvFZKat::setDirectory(const QString& path)
{
    const QString dir = QDir(path).absolutePath();
    const QModelIndex index = m_model->index(dir);
    DirLBx1->setCurrentIndex(index);
    DirLBx1->expand(index);
    DirLBx1->scrollTo(index);
    // The path as given, even where the model spells it otherwise.
    m_dir = dir;
    showDrive(m_dir);
}

void TUnvFZKat::showDrive(const QString& path)
{
    // Looks up the root of the volume holding path; a volume missing from the list gives -1 and
    // the combo stays as it is.
    const int at = DriveComboBox1->findData(QStorageInfo(path).rootPath());
    if (at >= 0)
        DriveComboBox1->setCurrentIndex(at);
}

void TUnvFZKat::DriveComboBox1Change(int index)
{
    setDirectory(DriveComboBox1->itemData(index).toString());
}

void TUnvFZKat::DirLBx1Change(const QModelIndex& current)
{
    // An invalid current index leaves m_dir unchanged.
    if (!current.isValid())
        return;
    m_dir = m_model->filePath(current);
    showDrive(m_dir);
}

void TUnvFZKat::FormActivate()
{
    // NKat is meaningful only after exec returns; it is cleared again on the next show or
    // activation.
    Akcept = false;
    NKat.clear();
}

void TUnvFZKat::showEvent(QShowEvent* e)
{
    FormActivate();
    QDialog::showEvent(e);
}

void TUnvFZKat::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QDialog::changeEvent(e);
}

void TUnvFZKat::B_SB_AnlClick()
{
    Akcept = false;
    NKat.clear();
    reject();
}

void TUnvFZKat::B_SB_EndClick()
{
    // NKat takes the absolute path from setDirectory or the model's path of the selected item.
    NKat = m_dir;
    Akcept = true;
    accept();
}
