/*
 * Shows a frameless, always-on-top wait window: a gradient panel holding an animated indicator and
 * a word-wrapped label. ShowModul shows it and pumps events once, centring it only when it was
 * hidden. Tmr_ShowModul does the same and also arms Tmr_Close to close the window after the given
 * time. While the window is shown, Tmr_ProcMess pumps the event queue every 500 ms and the
 * indicator animates. Both are started in showEvent and stopped in hideEvent, so hiding the window
 * by any route stops them.
 */
#include "Unv_Wait.h"

#include "ActivityIndicator.h"
#include "GradientPanel.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

TUnvFWait* UnvFWait = nullptr;

TUnvFWait::TUnvFWait(QWidget* mainForm)
    : QWidget(mainForm, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("UnvFWait"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // This colour shows only in the 2-pixel layout margin set in FormCreate, where it forms the
    // border.
    FillWith(this, QColor(0x98, 0xC6, 0xDE));

    LMDPanelFill1 = new GradientPanel(Qt::white, QColor(0xF0, 0xF7, 0xF9), this);
    LMDPanelFill1->setObjectName(QStringLiteral("LMDPanelFill1"));

    ActivityIndicator1 = new ActivityIndicator(LMDPanelFill1);
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    ActivityIndicator1->setKind(ActivityIndicator::SectorRing);
    ActivityIndicator1->setColor(Qt::white);
    ActivityIndicator1->setFrameDelay(200);
    ActivityIndicator1->setFixedSize(48, 48);

    L_Opis = new QLabel(QStringLiteral("Analiza dokumentów ..."), LMDPanelFill1);
    L_Opis->setObjectName(QStringLiteral("L_Opis"));
    L_Opis->setAlignment(Qt::AlignCenter);
    L_Opis->setWordWrap(true);
    L_Opis->setFont(PixelFont(QStringLiteral("Calibri"), 16));
    TextColour(L_Opis, QColor(0x3D, 0x58, 0x76));

    auto* row = new QHBoxLayout(LMDPanelFill1);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(ActivityIndicator1);
    row->addWidget(L_Opis, 1);

    auto* frame = new QHBoxLayout(this);
    frame->addWidget(LMDPanelFill1);
    // The layout does not clamp the window to its size hint, so the size from FormCreate holds.
    frame->setSizeConstraint(QLayout::SetNoConstraint);

    Tmr_Close = new QTimer(this);
    Tmr_Close->setObjectName(QStringLiteral("Tmr_Close"));
    // Only a default; Tmr_ShowModul replaces the interval before each start.
    Tmr_Close->setInterval(1000);
    connect(Tmr_Close, &QTimer::timeout, this, &TUnvFWait::Tmr_CloseTimer);

    Tmr_ProcMess = new QTimer(this);
    Tmr_ProcMess->setObjectName(QStringLiteral("Tmr_ProcMess"));
    Tmr_ProcMess->setInterval(500);
    connect(Tmr_ProcMess, &QTimer::timeout, this, &TUnvFWait::Tmr_ProcMessTimer);

    FormCreate();
}

void TUnvFWait::FormCreate()
{
    constexpr int borderWidth = 2;
    layout()->setContentsMargins(borderWidth, borderWidth, borderWidth, borderWidth);
    // A 421 x 59 content area plus a 2-pixel border on each side gives 425 x 63.
    resize(421 + 2 * borderWidth, 59 + 2 * borderWidth);
}

void TUnvFWait::ShowModul(const QString& Kom)
{
    // An empty Kom keeps the text already shown.
    if (!Kom.isEmpty())
        L_Opis->setText(Kom);
    // Calls made while the window is visible do not move it back to the centre.
    if (!isVisible())
        CentreOver(this, parentWidget());
    show();
    // The window gets painted before the caller goes back to blocking work.
    QCoreApplication::processEvents();
}

void TUnvFWait::Opis(const QString& lnc) { L_Opis->setText(lnc); }

void TUnvFWait::CloseModul()
{
    // A pending timed close must not hide a later show.
    Tmr_Close->stop();
    close();
}

void TUnvFWait::Tmr_ShowModul(const QString& Kom, int mSec)
{
    ShowModul(Kom);
    Tmr_Close->setInterval(mSec);
    // The timer repeats, but its first timeout calls CloseModul, which stops it; calling again
    // while it runs restarts the countdown.
    Tmr_Close->start();
}

void TUnvFWait::FormShow()
{
    Tmr_ProcMess->start();
    ActivityIndicator1->setAnimating(true);
}

void TUnvFWait::FormClose()
{
    Tmr_ProcMess->stop();
    ActivityIndicator1->setAnimating(false);
}

void TUnvFWait::Tmr_CloseTimer() { CloseModul(); }

// Lets other events, user input included, run during the caller's long work, so their handlers can
// run inside it.
void TUnvFWait::Tmr_ProcMessTimer() { QCoreApplication::processEvents(); }

void TUnvFWait::showEvent(QShowEvent* e)
{
    FormShow();
    QWidget::showEvent(e);
}

void TUnvFWait::hideEvent(QHideEvent* e)
{
    // However the window goes away, the pumping and the animation stop with it.
    FormClose();
    // FormClose runs before the base class handles the hide.
    QWidget::hideEvent(e);
}
