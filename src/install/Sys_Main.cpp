/*
 * The installer's main dialog: the user chooses steps and Sbt_WykonClick runs them in order, DLL
 * check, program install, desktop shortcut, each through RunStep, which turns a std::exception
 * into a message and a false result. The program step copies ShCutN, ShCutP and ShCutE from
 * SysFPPlk and the shortcut step uses them, so the shortcut relies on a program step having run.
 * Hidden buttons and a double-click on the date label start single steps through the same paths.
 */
#include "Sys_Main.h"

#include "ClickableLabel.h"
#include "DateTimeText.h"
#include "DesktopShortcut.h"
#include "DhExch.h"
#include "FailureText.h"
#include "FileRoutines.h"
#include "MessageRoutines.h"
#include "NamedWidget.h"
#include "Platform.h"
#include "Sys_PPlk.h"
#include "Unv_DM.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

TSysFMain* SysFMain = nullptr;

TSysFMain::TSysFMain(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SysFMain"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("INSTALATOR KOR5100"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = Named<QGroupBox>(QStringLiteral("GroupBox1"), QStringLiteral(" Instalacja : "), this);
    RadioButton1 = Named<QRadioButton>(QStringLiteral("RadioButton1"), QStringLiteral("  z serwera FTP"), GroupBox1);
    RadioButton2 = Named<QRadioButton>(QStringLiteral("RadioButton2"), QStringLiteral("  z serwera lokalnego"), GroupBox1);
    RadioButton3 = Named<QRadioButton>(QStringLiteral("RadioButton3"), QStringLiteral("  z pliku db3"), GroupBox1);
    RadioButton1->setChecked(true);
    // Every install takes the DLLs from the FTP server and the files from the catalogue: the other
    // sources are shown but cannot be chosen.
    for (QRadioButton* other : {RadioButton2, RadioButton3}) {
        other->setEnabled(false);
        other->setToolTip(QStringLiteral("Instalacja zawsze z serwera FTP i z katalogu programów"));
    }
    auto* sources = new QVBoxLayout(GroupBox1);
    sources->addWidget(RadioButton1);
    sources->addWidget(RadioButton2);
    sources->addWidget(RadioButton3);

    GroupBox2 = Named<QGroupBox>(QStringLiteral("GroupBox2"), QStringLiteral(" Zakres :  "), this);
    Chx_dll = Named<QCheckBox>(QStringLiteral("Chx_dll"), QStringLiteral(" pobierz *.dll"), GroupBox2);
    Chx_Prog = Named<QCheckBox>(QStringLiteral("Chx_Prog"), QStringLiteral(" pliki programu"), GroupBox2);
    Chx_Prog->setChecked(true);
    Chx_Skrot = Named<QCheckBox>(QStringLiteral("Chx_Skrot"), QStringLiteral(" utwórz skrót"), GroupBox2);
    Chx_Skrot->setChecked(true);
    auto* scope = new QVBoxLayout(GroupBox2);
    scope->addWidget(Chx_dll);
    scope->addWidget(Chx_Prog);
    scope->addWidget(Chx_Skrot);

    Sbt_Wykon = Named<QToolButton>(QStringLiteral("Sbt_Wykon"), this);
    Sbt_Wykon->setText(QStringLiteral("WYKONAJ"));
    Sbt_Wykon->setMinimumSize(140, 36);
    SBt_DLL = Named<QToolButton>(QStringLiteral("SBt_DLL"), this);
    SBt_DLL->setText(QStringLiteral("dlls"));
    SBt_Progr = Named<QToolButton>(QStringLiteral("SBt_Progr"), this);
    SBt_Progr->setText(QStringLiteral("Progr"));
    SBt_Skrot = Named<QToolButton>(QStringLiteral("SBt_Skrot"), this);
    SBt_Skrot->setText(QStringLiteral("Skrót"));
    // These buttons stay hidden; their clicks are connected below so code can trigger single
    // steps.
    for (QToolButton* b : {SBt_DLL, SBt_Progr, SBt_Skrot})
        b->hide();
    L_Stat = Named<QLabel>(QStringLiteral("L_Stat"), QStringLiteral("----"), this);
    L_Stat->setAlignment(Qt::AlignCenter);
    L_Stat->hide();
    L_Dat = Named<ClickableLabel>(QStringLiteral("L_Dat"), QString(), this);
    L_Dat->setCursor(Qt::ArrowCursor);
    TextColour(L_Dat, Qt::gray);

    auto* layout = new QVBoxLayout(this);
    // The dialog's size follows its contents and cannot be changed by dragging.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addWidget(Sbt_Wykon, 0, Qt::AlignHCenter);
    layout->addWidget(L_Stat);
    layout->addWidget(L_Dat, 0, Qt::AlignRight);

    connect(Sbt_Wykon, &QToolButton::clicked, this, &TSysFMain::Sbt_WykonClick);
    connect(SBt_DLL, &QToolButton::clicked, this, [this] { RunStep(&TSysFMain::SBt_DLLClick, DllStepFailed); });
    connect(SBt_Progr, &QToolButton::clicked, this, [this] { RunStep(&TSysFMain::SBt_ProgrClick, ProgramStepFailed); });
    connect(SBt_Skrot, &QToolButton::clicked, this, [this] { RunStep(&TSysFMain::SBt_SkrotClick, ShortcutStepFailed); });
    connect(L_Dat, &ClickableLabel::doubleClicked, this, &TSysFMain::L_DatDblClick);
}

void TSysFMain::showEvent(QShowEvent* e)
{
    // Only shows the program causes, not ones the window system sends, refresh the date and
    // re-centre, so restoring a minimised window keeps its place.
    if (!e->spontaneous()) {
        FormShow();
        CentreOver(this, nullptr);
    }
    QDialog::showEvent(e);
}

void TSysFMain::FormShow()
{
    // Shows the program file's modification time, followed by '*'.
    L_Dat->setText(QStringLiteral("dat.: ") + DateTimeText(QFileInfo(ProgExe).lastModified()) + QLatin1Char('*'));
}

bool TSysFMain::RunStep(void (TSysFMain::*step)(), const QString& failMessage)
{
    // Only std::exception is caught; anything else reaches the caller.
    try {
        (this->*step)();
        return true;
    } catch (const std::exception& e) {
        ShowMsg(FailureMessage(failMessage, e));
        return false;
    }
}

void TSysFMain::Sbt_WykonClick()
{
    // A failed DLL step calls platform().Halt(0) and runs no further step.
    if (Chx_dll->isChecked() && !RunStep(&TSysFMain::SBt_DLLClick, DllStepFailed)) {
        platform().Halt(0);
        return;
    }
    bool failed = false;
    if (Chx_Prog->isChecked()) {
        // The step fails when it throws or when it returns with m_installed false, meaning
        // SysFPPlk did not accept.
        failed = !RunStep(&TSysFMain::SBt_ProgrClick, ProgramStepFailed) || !m_installed;
        // The console's monitor handed the program to the updater: the program is to end.
        if (ExitForUpdate) {
            // reject skips the shortcut step and the success message.
            reject();
            return;
        }
    }
    if (Chx_Skrot->isChecked() && !RunStep(&TSysFMain::SBt_SkrotClick, ShortcutStepFailed))
        failed = true;
    // The message appears only when no chosen step failed; the dialog is accepted either way.
    if (!failed)
        ShowMsg(QStringLiteral("Zainstalowano wybrany Program !"));
    accept();
}

void TSysFMain::SBt_DLLClick()
{
    // The guard runs on return and on a throw from CheckDlls, so the status line is hidden and
    // Intern copied from SysFPPlk in both cases.
    const auto hideStatus = qScopeGuard([this] {
        L_Stat->hide();
        Intern = SysFPPlk->Intern;
    });
    // The lambda handed to CheckDlls is what puts the status text on screen.
    SysFPPlk->CheckDlls([this] {
        L_Stat->setText(QStringLiteral("SPRAWDZANIE PLIKÓW DLL... "));
        L_Stat->show();
    });
}

void TSysFMain::SBt_ProgrClick()
{
    // Reset first, so a throw or a refusal leaves the step marked as not installed.
    m_installed = false;
    UnvFDM->Open_Envir();
    // The guard exists only once Open_Envir has returned, so from here on Close_Envir runs on
    // every exit, a throw from Run_Modul included.
    const auto close = qScopeGuard([] { UnvFDM->Close_Envir(); });
    SysFPPlk->Run_Modul();
    if (!SysFPPlk->Akcept)
        return;
    // The shortcut values are taken only when the module was accepted; otherwise the earlier ones
    // stay.
    ShCutN = SysFPPlk->ShCutNaz;
    ShCutP = SysFPPlk->ShCutPar;
    ShCutE = SysFPPlk->ShCutExe;
    m_installed = true;
}

void TSysFMain::SBt_SkrotClick()
{
    L_Stat->setText(QStringLiteral("SPRAWDZANIE SKRÓTU NA PULPICIE... "));
    // Lets the status text paint before the shortcut work, which runs on the GUI thread.
    QCoreApplication::processEvents();
    // Uses the shortcut name, parameters and executable left by the last accepted program step.
    Make_Shortcut(WithBackslash(ProgDir), ShCutN, ShCutP, ShCutE);
}

void TSysFMain::L_DatDblClick()
{
    // Runs the program step alone, without the DLL and shortcut steps; a failure is only reported.
    RunStep(&TSysFMain::SBt_ProgrClick, ProgramStepFailed);
    if (ExitForUpdate)
        reject();
}
