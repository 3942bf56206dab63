#pragma once

#include <QWidget>

// The product artwork of the start screen, drawn to fit its area keeping its proportions.
class StartArtwork : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
