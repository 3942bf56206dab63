#pragma once

#include <QLabel>

// A label that acts as a link or a flat button: hand cursor, clicked() on a left-button release,
// doubleClicked() on a left-button double click.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A link: a ClickableLabel named name, underlined, in colour.
ClickableLabel* LinkLabel(const QString& name, const QString& text, const QColor& colour, QWidget* parent);
