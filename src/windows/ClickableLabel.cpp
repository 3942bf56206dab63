/*
 * Turns a QLabel into a clickable link or flat button by emitting signals from its mouse events,
 * and LinkLabel builds one that is underlined and coloured, under a given object name.
 */
#include "ClickableLabel.h"

#include "NamedWidget.h"
#include "WidgetLook.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label, after the press was dragged off it, gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

ClickableLabel* LinkLabel(const QString& name, const QString& text, const QColor& colour, QWidget* parent)
{
    auto* l = Named<ClickableLabel>(name, text, parent);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    TextColour(l, colour);
    return l;
}
