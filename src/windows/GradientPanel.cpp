/*
 * Fills a widget's whole rectangle with a linear gradient from its top-left to its bottom-right
 * corner; GradientPanel stores two colours and paints itself through that routine.
 */
#include "GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>

GradientPanel::GradientPanel(const QColor& from, const QColor& to, QWidget* parent)
    : QWidget(parent), m_from(from), m_to(to)
{
}

void PaintDiagonalGradient(QWidget* w, const QColor& from, const QColor& to)
{
    QPainter p(w);
    QLinearGradient g(w->rect().topLeft(), w->rect().bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(w->rect(), g);
}

void GradientPanel::paintEvent(QPaintEvent*) { PaintDiagonalGradient(this, m_from, m_to); }
