/*
 * Paints the start-screen artwork: three rounded, offset bars, each with a white centre line,
 * above a dark base line, all inside a centred square.
 */
#include "StartArtwork.h"

#include <QPainter>
#include <QPainterPath>

void StartArtwork::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The square is 80% of the shorter side, so the proportions hold at any size; e.g. 320×360
    // gives side 256 with margins 32 (left) and 52 (top).
    const qreal side = qMin(width(), height()) * 0.8;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);

    // Three stacked packages: the suite's programs arriving on the workstation.
    const QColor colours[] = {QColor(0x43, 0x61, 0x81), QColor(0x9F, 0x35, 0x35), QColor(0x48, 0x66, 0x86)};
    const qreal step = side / 4;
    for (int i = 0; i < 3; ++i) {
        const QRectF r(box.left() + step * 0.3 + i * step * 0.35, box.top() + step * (0.4 + i * 0.95),
                       side - step * 1.2, step * 0.8);
        QPainterPath path;
        path.addRoundedRect(r, step * 0.12, step * 0.12);
        p.fillPath(path, colours[i]);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(r.left() + r.width() * 0.1, r.center().y()),
                   QPointF(r.right() - r.width() * 0.1, r.center().y()));
    }
    p.setPen(QPen(QColor(0x36, 0x36, 0x36), 3));
    p.drawLine(QPointF(box.left() + step * 0.2, box.bottom() - step * 0.2),
               QPointF(box.right() - step * 0.2, box.bottom() - step * 0.2));
}
