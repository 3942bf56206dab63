// The console's tree menu (options declared and deleted) and its picture menu (an option's
// picture loaded from and saved to icon files).

#include "Sys_PPlk.h"

#include "DatasetModel.h"
#include "FileRowEdits.h"
#include "MessageRoutines.h"
#include "OptionEdits.h"
#include "OptionIcon.h"
#include "PPl_Opcja.h"
#include "Prompter.h"
#include "Unv_DM.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>

namespace {

// Used by both picture dialogs.
const QString IcoFilter = QStringLiteral("ICO (*.ico)");

}

void TSysFPPlk::Nowaopcja1Click()
{
    PplFOpcja->Run_Modul();
    // The tree is rebuilt whether or not an option was added; a hidden tree is only cleared.
    Build_Tree(!VxT->isHidden());
}

void TSysFPPlk::UsunTabl1Click()
{
    // Acts only on an option-level node, the one the tree menu last opened on.
    if (!AktNode || NodeOf(AktNode).level != plvOption)
        return;
    const TPlkNode rec = NodeOf(AktNode).rec;
    if (!AskYesNo(QStringLiteral("Usunąć opcję: ") + rec.Opcja + QStringLiteral(" programu: ") + rec.Syst
                      + QStringLiteral(" ?"),
                  NoSignal, Prompter::Confirmation))
        return;
    // Read only when Attempt succeeded.
    OptionDeletion done = OptionDeletion::Gone;
    if (!Attempt([&] { done = DeleteOption(UnvFDM->ZConN, rec.Id); }))
        return;
    // When DeleteOption reports HasFiles, its message is shown and the tree is not rebuilt.
    if (ReportIf(done == OptionDeletion::HasFiles, OptionHasFilesText(), NoSignal, Prompter::Information, true))
        return;
    // A deleted option that was loaded is unloaded: both queries closed, the grid emptied and the
    // details hidden behind the info label.
    if (LoadedOption() == rec.Id) {
        QSys_.close();
        QPlks_.close();
        DSQPlks_->reload();
        ShowOption();
        GBx_System->hide();
        Pn_Inst->hide();
        L_Info->show();
    }
    Build_Tree(!VxT->isHidden());
}

void TSysFPPlk::PibierzICO1Click()
{
    if (!LoadedOption())
        return;
    const QString file = prompter().OpenFileName(QStringLiteral("Pibierz ICO"), QString(), IcoFilter);
    if (file.isEmpty())
        return;
    QImage bitmap;
    QString error;
    // A failed conversion shows its error and leaves the picture as it was.
    if (!Icon_To_Bitmap(bitmap, file, error)) {
        ShowMsg(error);
        return;
    }
    // Written with the other changes of the " Param " page when they are posted.
    m_pendingIcon = BitmapBytes(bitmap);
    m_icon = bitmap;
    B_Ikona->setPixmap(QPixmap::fromImage(m_icon));
}

void TSysFPPlk::ZapiszICO1Click()
{
    // There is nothing to save without a picture.
    if (m_icon.isNull())
        return;
    QString file = prompter().SaveFileName(QStringLiteral("Zapisz ICO"), QString(), IcoFilter);
    if (file.isEmpty())
        return;
    // ".ico" is appended only to a name without a suffix: "logo" becomes "logo.ico", while
    // "logo.png" is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".ico");
    QString error;
    if (!Bitmap_To_Icon(m_icon, file, error))
        ShowMsg(error);
}
