/*
 * Shows a small wait window with a dark header strip carrying ProgStem, a sunken frame, an
 * indicator and one line of text. All of these are placed by hand in resizeEvent. Show_Modul sets
 * the text and makes the window frameless. It then sizes the width to the text, picks the
 * indicator style, centres the window over its parent, shows it and pumps events once.
 * Tmr_ShowModul uses indicator style 1 and closes the window after mSec milliseconds. Close_Modul
 * stops that timer so a later show is not hidden by it.
 */
#include "Unv_WaitS.h"

#include "ActivityIndicator.h"
#include "DhExch.h"
#include "WidgetLook.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QTimer>

TUnvFWaitS* UnvFWaitS = nullptr;

namespace {
// Height in pixels of the header strip; resizeEvent lays out the body below it.
constexpr int HeaderHeight = 27;
}

TUnvFWaitS::TUnvFWaitS(QWidget* mainForm)
    : QWidget(mainForm, Qt::Tool)
{
    setObjectName(QStringLiteral("UnvFWaitS"));
    setAttribute(Qt::WA_QuitOnClose, false);
    FillWith(this, QColor(0xF7, 0xF7, 0xF7));

    LMDPanelFill1 = new QWidget(this);
    LMDPanelFill1->setObjectName(QStringLiteral("LMDPanelFill1"));
    FillWith(LMDPanelFill1, QColor(0x43, 0x61, 0x81));

    L_Capt = new QLabel(LMDPanelFill1);
    L_Capt->setObjectName(QStringLiteral("L_Capt"));
    L_Capt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L_Capt->setFont(PixelFont(QStringLiteral("Tahoma"), 12));
    TextColour(L_Capt, QColor(0xF2, 0xF5, 0xF9));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    ActInd1 = new ActivityIndicator(this);
    ActInd1->setObjectName(QStringLiteral("ActInd1"));
    ActInd1->setKind(ActivityIndicator::SectorRing);
    // The indicator animates from construction on; nothing here stops it.
    ActInd1->setAnimating(true);

    L_Opis = new QLabel(QStringLiteral("Aktualizacja danych..."), this);
    L_Opis->setObjectName(QStringLiteral("L_Opis"));
    L_Opis->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L_Opis->setFont(PixelFont(QStringLiteral("Tahoma"), 13));
    TextColour(L_Opis, QColor(0x2B, 0x3E, 0x53));

    Tmr_Close = new QTimer(this);
    Tmr_Close->setObjectName(QStringLiteral("Tmr_Close"));
    Tmr_Close->setInterval(1000);
    connect(Tmr_Close, &QTimer::timeout, this, &TUnvFWaitS::Tmr_CloseTimer);

    // The design size, which holds until the first Show_Modul.
    resize(250, 121);
}

void TUnvFWaitS::Show_Modul(const QString& Opis, int OpcInd)
{
    L_Opis->setText(Opis);
    // Frameless at run time: the header strip serves as the title.
    if (!windowFlags().testFlag(Qt::FramelessWindowHint))
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Width in pixels of the description in the label's own font.
    Sz = QFontMetrics(L_Opis->font()).horizontalAdvance(Opis);
    // Design size 250 x 121, less the 25 px of the dropped frame, less 120 px of text room.
    resize(250 + Sz - 120, 121 - 25);
    // Any other OpcInd keeps the current kind, SectorRing at first or the last one chosen.
    switch (OpcInd) {
    case 1: ActInd1->setKind(ActivityIndicator::MomentumDots); break;
    case 2: ActInd1->setKind(ActivityIndicator::RotatingSector); break;
    case 3: ActInd1->setKind(ActivityIndicator::SectorRing); break;
    default: break;
    }
    // Centred on every call, even when the window is already showing.
    CentreOver(this, parentWidget());
    show();
    QCoreApplication::processEvents();
}

void TUnvFWaitS::Close_Modul()
{
    // A pending timed close must not hide a later show.
    Tmr_Close->stop();
    close();
}

void TUnvFWaitS::Tmr_ShowModul(const QString& Kom, int mSec)
{
    Show_Modul(Kom, 1);
    Tmr_Close->setInterval(mSec);
    Tmr_Close->start();
}

// The caption is refreshed from ProgStem on every show.
void TUnvFWaitS::FormShow() { L_Capt->setText(ProgStem); }

void TUnvFWaitS::Tmr_CloseTimer() { Close_Modul(); }

void TUnvFWaitS::showEvent(QShowEvent* e)
{
    FormShow();
    QWidget::showEvent(e);
}

void TUnvFWaitS::resizeEvent(QResizeEvent* e)
{
    LMDPanelFill1->setGeometry(0, 0, width(), HeaderHeight);
    L_Capt->setGeometry(10, 0, width() - 10, HeaderHeight);
    Bevel1->setGeometry(0, HeaderHeight, width(), height() - HeaderHeight);
    const int body = height() - HeaderHeight;
    // The 36-pixel indicator sits at x 20, centred in the body; at height 96 the body is 69, so y
    // = 27 + (69 - 36) / 2 = 43.
    ActInd1->setGeometry(20, HeaderHeight + (body - 36) / 2, 36, 36);
    // max keeps the label width from going negative in windows narrower than 80 px.
    L_Opis->setGeometry(72, HeaderHeight, std::max(0, width() - 80), body);
    QWidget::resizeEvent(e);
}
