/*
 * Draws a square busy sign centred in the widget and animates it: a timer moves a frame counter
 * through twelve positions and asks for a repaint, and paintEvent turns the frame and the chosen
 * kind into dots, a pie or ring segments. Each frame is 30 degrees, so at the 80 ms default one
 * turn takes 960 ms. setKind and setColor only repaint, and setAnimating only starts or stops the
 * timer.
 */
#include "ActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps at Frames, so frame 11 goes back to 0 and the angles below stay within one turn.
        m_frame = (m_frame + 1) % Frames;
        update();
    });
}

void ActivityIndicator::setKind(Kind k)
{
    m_kind = k;
    update();
}

void ActivityIndicator::setAnimating(bool on)
{
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

void ActivityIndicator::setColor(const QColor& c)
{
    m_color = c;
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const QPointF centre = box.center();
    const qreal step = 360.0 / Frames;
    // The newest segment is drawn solid, older ones fade out behind it.
    auto fadedColour = [this](int age) {
        QColor c = m_color;
        // Alpha falls by 1/12 per step of age but never below 0.15: age 6 gives 0.5, and age 11
        // would give about 0.08 but is held at 0.15.
        c.setAlphaF(std::max(0.15, 1.0 - age / qreal(Frames)));
        return c;
    };

    switch (m_kind) {
    case MomentumDots: {
        const qreal radius = side / 2 - side / 8;
        for (int i = 0; i < Frames; i += 2) {
            // Only even i, so six dots 60 degrees apart; at frame 0 the dot for i 0 sits at 90
            // degrees (the top), and a growing frame lowers the angle, which turns the dots
            // clockwise.
            const qreal angle = (90 - (m_frame + i) * step) * std::numbers::pi / 180;
            const QPointF at(centre.x() + radius * std::cos(angle), centre.y() - radius * std::sin(angle));
            p.setBrush(fadedColour(i));
            p.drawEllipse(at, side / 10, side / 10);
        }
        break;
    }
    case RotatingSector: {
        QColor back = m_color;
        back.setAlphaF(0.2);
        p.setBrush(back);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        p.setBrush(m_color);
        // Qt pie angles are in sixteenths of a degree, and the negative span draws a quarter turn
        // clockwise from the head.
        p.drawPie(box.adjusted(1, 1, -1, -1), int((90 - m_frame * step) * 16), int(-90 * 16));
        break;
    }
    case SectorRing: {
        const QRectF outer = box.adjusted(1, 1, -1, -1);
        const QRectF inner = box.adjusted(side / 4, side / 4, -side / 4, -side / 4);
        for (int i = 0; i < Frames; ++i) {
            const qreal start = 90 - (m_frame - i) * step;
            QPainterPath path;
            path.arcMoveTo(outer, start);
            // Each segment spans 26 of its 30 degrees, leaving a 4-degree gap to the next one.
            path.arcTo(outer, start, -(step - 4));
            path.arcTo(inner, start - (step - 4), step - 4);
            path.closeSubpath();
            p.setBrush(fadedColour(i));
            p.drawPath(path);
        }
        break;
    }
    }
}
