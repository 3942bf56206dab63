#pragma once

#include <QWidget>

class ActivityIndicator;
class QFrame;
class QLabel;
class QTimer;

// Small modeless wait window: a header strip with the program name, an indicator and one line.
class TUnvFWaitS : public QWidget {
    Q_OBJECT

public:
    // Centred over mainForm, its parent, when given.
    explicit TUnvFWaitS(QWidget* mainForm = nullptr);

    void Show_Modul(const QString& Opis, int OpcInd);
    void Close_Modul();
    void Tmr_ShowModul(const QString& Kom, int mSec);

    QWidget* LMDPanelFill1;
    QLabel* L_Capt;
    QFrame* Bevel1;
    QLabel* L_Opis;
    ActivityIndicator* ActInd1;
    QTimer* Tmr_Close;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormShow();
    void Tmr_CloseTimer();

    int Sz = 0; // pixel width of the last description
};

extern TUnvFWaitS* UnvFWaitS;
