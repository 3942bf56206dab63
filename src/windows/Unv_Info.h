#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// Frameless progress window kept on top: one caption line over a gauge.
class TUnvFInfo : public QWidget {
    Q_OBJECT

public:
    explicit TUnvFInfo(QWidget* parent = nullptr);

    // Hides the window, shows aCaption at aPosition of aMax, shows it again in front and pumps once.
    void DoProgress(QObject* aSender, const QString& aCaption, int aMax, int aPosition);
    void DoClose();

    QLabel* L_Ops;
    QProgressBar* PBar;
};

extern TUnvFInfo* UnvFInfo;
