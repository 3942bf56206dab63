/*
 * Shows a small always-on-top progress window with a caption over a bar. DoProgress updates both
 * and brings the window back to the front on each call, and DoClose hides it.
 */
#include "Unv_Info.h"

#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

TUnvFInfo* UnvFInfo = nullptr;

TUnvFInfo::TUnvFInfo(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("UnvFInfo"));
    // Closing this window never ends the application on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Updating ..."));

    L_Ops = new QLabel(QStringLiteral("Ładowanie..."), this);
    L_Ops->setObjectName(QStringLiteral("L_Ops"));
    L_Ops->setGeometry(8, 6, 313, 18);

    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setGeometry(8, 30, 313, 18);
    PBar->setTextVisible(false);
    PBar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: white; }"
                                       "QProgressBar::chunk { background: #A6CAF0; }"));
    PBar->setRange(0, 100);
    PBar->setValue(1);

    resize(329, 57);
}

void TUnvFInfo::DoProgress(QObject*, const QString& aCaption, int aMax, int aPosition)
{
    // Closing first means the show() below puts the window in front again.
    DoClose();
    L_Ops->setText(aCaption);
    // Repaints at once because the caller's work keeps the event loop busy.
    L_Ops->repaint();
    PBar->setMaximum(aMax);
    // The gauge ignores a value outside its range; a step past the end shows it full.
    PBar->setValue(std::clamp(aPosition, PBar->minimum(), PBar->maximum()));
    CentreOver(this, nullptr);
    show();
    // Lets the window and its gauge paint before control returns to the busy caller.
    QCoreApplication::processEvents();
}

void TUnvFInfo::DoClose() { close(); }
