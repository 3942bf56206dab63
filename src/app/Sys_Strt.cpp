#include "Sys_Strt.h"

#include "ClickableLabel.h"
#include "DateTimeText.h"
#include "DhExch.h"
#include "FailureText.h"
#include "GradientPanel.h"
#include "MessageRoutines.h"
#include "Platform.h"
#include "StartArtwork.h"
#include "Sys_Main.h"
#include "Sys_PPlk.h"
#include "Unv_OPas.h"
#include "Unv_UpgV.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>

TSysFStrt* SysFStrt = nullptr;

namespace {

const QColor GradientEnd(0xC6, 0xD6, 0xE3);
const QColor TextDark(0x36, 0x36, 0x36);
const QColor DalejColour(0x9F, 0x35, 0x35);
const QColor WyjColour(0x48, 0x66, 0x86);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int pixelSize, const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(PixelFont(QStringLiteral("Tahoma"), pixelSize));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

ClickableLabel* makePanelButton(QWidget* parent, const char* name, const QString& text, const QColor& colour)
{
    auto* button = new ClickableLabel(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAlignment(Qt::AlignCenter);
    QFont font = PixelFont(QStringLiteral("Tahoma"), 13);
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("color: silver; background: %1;").arg(colour.name()));
    return button;
}

// The installer's access check: the service keys, else the password dialog.
bool Authorised()
{
    return ServiceKeysDown() || UnvFOPas->Run_Modul(0, 0, QString(), InstPassMd5, true);
}

// A refused password ends the program.
bool AuthorisedOrHalted()
{
    if (Authorised())
        return true;
    ShowMsg(QStringLiteral("Niewłaściwa autoryzacja !"));
    platform().Halt(0);
    return false;
}

}

TSysFStrt::TSysFStrt(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SysFStrt"));
    setWindowTitle(QStringLiteral("SysFStrt"));
    setFixedSize(640, 360);

    auto* image = new StartArtwork(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(0, 0, width() / 2, height());

    const int left = width() / 2 + 10;
    auto* label1 = makeLabel(this, "Label1", QStringLiteral("Korvet 5100"), 48, TextDark);
    label1->setGeometry(left - 20, 40, width() - left + 10, 64);

    auto* edge = new QFrame(this);
    edge->setObjectName(QStringLiteral("LMDDrawEdge1"));
    edge->setFrameShape(QFrame::HLine);
    edge->setStyleSheet(QStringLiteral("color: %1;").arg(TextDark.name()));
    edge->setGeometry(left - 20, 106, width() - left, 2);

    auto* label2 = makeLabel(this, "Label2", QStringLiteral("INSTALACJA"), 21, TextDark);
    label2->setGeometry(left, 112, 200, 28);

    L_Nag = makeLabel(this, "L_Nag", QString(), 13, TextDark);
    // The header keeps its text colour on a background of the same colour, as designed.
    L_Nag->setStyleSheet(QStringLiteral("color: %1; background: %1;").arg(TextDark.name()));
    L_Nag->setGeometry(left, 150, 120, 20);

    L_Ver = makeLabel(this, "L_Ver", QString(), 11, Qt::gray);
    L_Ver->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    L_Ver->setGeometry(left - 20, height() - 28, width() - left + 10, 18);

    Label3 = new ClickableLabel(QStringLiteral("Update"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: gray; text-decoration: underline; background: transparent;"));
    Label3->setGeometry(left, height() - 56, 60, 18);

    Pn_Dalej = makePanelButton(this, "Pn_Dalej", QStringLiteral("DALEJ  >>"), DalejColour);
    Pn_Dalej->setGeometry(width() - 150, 220, 130, 36);

    Pn_Wyj = makePanelButton(this, "Pn_Wyj", QStringLiteral("WYJDŹ"), WyjColour);
    Pn_Wyj->setGeometry(width() - 150, 264, 130, 36);

    connect(Pn_Dalej, &ClickableLabel::clicked, this, &TSysFStrt::Pn_DalejClick);
    connect(Label3, &ClickableLabel::clicked, this, &TSysFStrt::Label3Click);
    connect(Pn_Wyj, &ClickableLabel::clicked, this, &TSysFStrt::Pn_WyjClick);

    CentreOver(this, nullptr);
}

void TSysFStrt::showEvent(QShowEvent* event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TSysFStrt::paintEvent(QPaintEvent*)
{
    // The panel fill: a diagonal gradient from the top-left corner, white to light steel blue.
    PaintDiagonalGradient(this, Qt::white, GradientEnd);
}

void TSysFStrt::FormShow()
{
    L_Nag->setText(QStringLiteral("11.2/") + BuildTag);
    const QFileInfo program(ProgExe);
    L_Ver->setText(QStringLiteral("ver.: ") + QCoreApplication::applicationVersion() + QStringLiteral("  z dn.: ")
                   + DateTimeText(program.lastModified()) + QStringLiteral("*"));
}

void TSysFStrt::Pn_DalejClick()
{
    if (!AuthorisedOrHalted())
        return;
    // An error of the console's opening (the DLL server down, say) is told and the screen stays.
    try {
        SysFPPlk->Run_Modul();
    } catch (const std::exception& e) {
        ShowMsg(FailureText(e));
    }
    // The console's monitor handed the program file to the updater: the program ends for it.
    if (ExitForUpdate)
        close();
}

void TSysFStrt::RunQuickInstaller()
{
    if (!AuthorisedOrHalted())
        return;
    SysFMain->exec();
}

void TSysFStrt::Label3Click()
{
    if (!Authorised())
        return;
    // When the catalogue holds a newer program file, the monitor hands it to the external updater
    // (ExitForUpdate): the start screen closes and the program ends so that the file can be replaced.
    UnvFUpgV->Run_Modul(bzSQ, nullptr, upgProgram, QString(), false);
    if (ExitForUpdate)
        close();
}

void TSysFStrt::Pn_WyjClick() { platform().Halt(0); }
