#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// Paints w's background in colour c.
void FillWith(QWidget* w, const QColor& c);
// A font of the family sized in pixels, as the window designs give them.
QFont PixelFont(const QString& family, int px);
// Sets the text colour of w.
void TextColour(QWidget* w, const QColor& c);
