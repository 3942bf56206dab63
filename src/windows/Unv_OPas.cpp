/*
 * Asks for a password and checks it against an access code. Run_Modul either compares a given qPAS
 * with qMD5 directly, or shows the dialog modally. In the second case it digests the accepted
 * entry with PassDigest, keeps the digest in LastPassMd5 and tests it with PassMatches. The edit
 * empties on every show and every activation, so accepting copies its text into m_entry first. An
 * event filter on the edit handles the keys: Enter moves on to the buttons, Escape cancels and End
 * accepts. In coding mode (ShMd5) the entry is shown in clear, and on accepting, the code for the
 * entry appears in an input box before the dialog closes.
 */
#include "Unv_OPas.h"

#include "DhExch.h"
#include "NamedWidget.h"
#include "PassCode.h"
#include "Platform.h"
#include "Prompter.h"
#include "TextRoutines.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

TUnvFOPas* UnvFOPas = nullptr;

TUnvFOPas::TUnvFOPas(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("UnvFOPas"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("IDENTYFIKACJA*"));
    FillWith(this, QColor(0xF0, 0xF0, 0xF0));

    Image1 = Named<QLabel>(QStringLiteral("Image1"), this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));

    Ed_Pass = Named<QLineEdit>(QStringLiteral("Ed_Pass"), this);
    // The style sheet sets the mask character by its code point.
    Ed_Pass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // Key presses reach Ed_UzytKeyDown before the edit handles them.
    Ed_Pass->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("Hasło : "), this);
    label->setBuddy(Ed_Pass);

    B_TBr_EEnd = Named<QToolBar>(QStringLiteral("B_TBr_EEnd"), this);
    B_TB_Anl = Named<QToolButton>(QStringLiteral("B_TB_Anl"), B_TBr_EEnd);
    B_TB_Anl->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    B_TB_End = Named<QToolButton>(QStringLiteral("B_TB_End"), B_TBr_EEnd);
    B_TB_End->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    for (QToolButton* b : {B_TB_Anl, B_TB_End}) {
        // TabFocus lets the Enter-driven focus chain reach the buttons, while a mouse click does
        // not move focus onto them.
        b->setFocusPolicy(Qt::TabFocus);
        B_TBr_EEnd->addWidget(b);
    }
    // Enter in the edit moves on to the tool bar, its accept button first.
    setTabOrder(Ed_Pass, B_TB_End);
    setTabOrder(B_TB_End, B_TB_Anl);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1);
    grid->addWidget(label, 0, 1);
    grid->addWidget(Ed_Pass, 0, 2);
    grid->addWidget(B_TBr_EEnd, 1, 1, 1, 2, Qt::AlignRight);
    // The dialog stays fixed at the layout's size hint.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(B_TB_Anl, &QToolButton::clicked, this, &TUnvFOPas::B_TB_AnlClick);
    connect(B_TB_End, &QToolButton::clicked, this, &TUnvFOPas::B_TB_EndClick);
}

bool TUnvFOPas::Run_Modul(int px, int py, const QString& qPAS, const QString& qMD5, bool CntShft)
{
    Akcept = false;
    const Platform::KeyState keys = platform().Keys();
    // This only ever switches coding mode on; nothing here turns it off.
    if (CntShft && keys.ctrl && keys.shift)
        ShMd5 = true;
    // Centred by its own size, which its layout knows only once it has been laid out.
    adjustSize();
    CentreOver(this, nullptr);
    // A coordinate of 0 or below keeps the centred value on that axis.
    move(px > 0 ? px : x(), py > 0 ? py : y());
    // A non-blank qPAS is compared by exact string equality, with no dialog shown and LastPassMd5
    // left unchanged.
    if (!IsBlank(qPAS))
        return qPAS == qMD5;
    // The echo mode is set on every call, because coding mode may have been switched on since the
    // last one.
    Ed_Pass->setEchoMode(ShMd5 ? QLineEdit::Normal : QLineEdit::Password);
    exec();
    // Cancel, Escape or closing the window returns false and leaves LastPassMd5 unchanged.
    if (!Akcept)
        return false;
    LastPassMd5 = PassDigest(m_entry);
    return PassMatches(LastPassMd5, qMD5);
}

void TUnvFOPas::FormActivate() { Ed_Pass->clear(); }

void TUnvFOPas::showEvent(QShowEvent* e)
{
    m_entry.clear();
    FormActivate();
    Ed_Pass->setFocus();
    QDialog::showEvent(e);
}

void TUnvFOPas::changeEvent(QEvent* e)
{
    // Each time the dialog becomes active again the edit empties, so switching away and back loses
    // anything typed.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QDialog::changeEvent(e);
}

bool TUnvFOPas::Ed_UzytKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter only moves focus, to B_TB_End by the tab order; the user still has to press that
        // button.
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        B_TB_AnlClick();
        return true;
    // End accepts whatever has been typed so far.
    case Qt::Key_End:
        B_TB_EndClick();
        return true;
    default:
        return false;
    }
}

bool TUnvFOPas::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Ed_Pass && e->type() == QEvent::KeyPress)
        return Ed_UzytKeyDown(static_cast<QKeyEvent*>(e)->key());
    return QDialog::eventFilter(watched, e);
}

void TUnvFOPas::B_TB_EndClick()
{
    Akcept = true;
    // The text is kept before accept(), because a later activation clears the edit.
    m_entry = Ed_Pass->text();
    if (ShMd5) {
        QString code = PassCodeShown(m_entry);
        // The code appears in an editable box so it can be copied; any change made to it there is
        // not used.
        prompter().InputText(QStringLiteral("KODOWANIE"), QStringLiteral("Kod(R): "), code);
    }
    accept();
}

void TUnvFOPas::B_TB_AnlClick()
{
    Akcept = false;
    reject();
}
