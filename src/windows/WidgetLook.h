#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

class QWidget;

// Paints w's background in colour c.
void FillWith(QWidget* w, const QColor& c);
// A font of the family sized in pixels, as the window designs give them.
QFont PixelFont(const QString& family, int px);
// Sets the text colour of w.
void TextColour(QWidget* w, const QColor& c);
// A number shown through a mask of # places ("### ### ##0": every 0 is filled like #); NULL: empty.
QString MaskedNumber(const QVariant& v, const QString& mask);
