/*
 * Declares a busy-sign widget whose kind and animation are also Qt properties; its colour and
 * timer interval can be changed while it runs.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small animated busy sign drawn in one of three kinds.
class ActivityIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind WRITE setKind)
    Q_PROPERTY(bool animating READ isAnimating WRITE setAnimating)

public:
    enum Kind { MomentumDots, RotatingSector, SectorRing };
    Q_ENUM(Kind)

    explicit ActivityIndicator(QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind k);
    bool isAnimating() const { return m_timer.isActive(); }
    void setAnimating(bool on);
    // Changes the speed only; the number of frames per turn stays the same.
    void setFrameDelay(int ms) { m_timer.setInterval(ms); }
    void setColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Frames per turn; the paint code divides 360 degrees by it.
    static constexpr int Frames = 12;

    QTimer m_timer;
    Kind m_kind = SectorRing;
    QColor m_color{0x43, 0x61, 0x81};
    int m_frame = 0;
};
