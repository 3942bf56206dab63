#pragma once

#include <QColor>
#include <QWidget>

// Fills w with a diagonal gradient from its top-left corner (call from w's paintEvent).
void PaintDiagonalGradient(QWidget* w, const QColor& from, const QColor& to);

// A panel filled with a diagonal gradient from its top-left corner.
class GradientPanel : public QWidget {
public:
    GradientPanel(const QColor& from, const QColor& to, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_from;
    QColor m_to;
};
