/*
 * Look helpers for the windows: background and text colours through the widget palette,
 * pixel-sized fonts, and number formatting through a mask.
 */
#include "WidgetLook.h"

#include "TextRoutines.h"

#include <QPalette>
#include <QWidget>

void FillWith(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    // Without auto fill the Window colour is not painted behind a child widget.
    w->setAutoFillBackground(true);
}

QFont PixelFont(const QString& family, int px)
{
    QFont f(family);
    f.setPixelSize(px);
    return f;
}

void TextColour(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

QString MaskedNumber(const QVariant& v, const QString& mask)
{
    // The mask is copied before every 0 is turned into #, so the caller's string is unchanged.
    return v.isNull() ? QString() : FormatMask(v.toString(), QString(mask).replace(QLatin1Char('0'), QLatin1Char('#')));
}
