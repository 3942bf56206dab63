#pragma once

#include <QWidget>

class ActivityIndicator;
class GradientPanel;
class QLabel;
class QTimer;

// General wait window kept on top: an indicator and a multi-line text; pumps the message queue
// every half second while shown.
class TUnvFWait : public QWidget {
    Q_OBJECT

public:
    // Centred over mainForm, its parent, when given.
    explicit TUnvFWait(QWidget* mainForm = nullptr);

    void ShowModul(const QString& Kom);
    void Opis(const QString& lnc);
    void CloseModul();
    void Tmr_ShowModul(const QString& Kom, int mSec);

    GradientPanel* LMDPanelFill1;
    QLabel* L_Opis;
    ActivityIndicator* ActivityIndicator1;
    QTimer* Tmr_Close;
    QTimer* Tmr_ProcMess;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void Tmr_CloseTimer();
    void Tmr_ProcMessTimer();
};

extern TUnvFWait* UnvFWait;
