#pragma once

#include <QWidget>

class ClickableLabel;
class QLabel;

// The start screen and main window: product name, version, and the ways on.
class TSysFStrt : public QWidget {
    Q_OBJECT
public:
    explicit TSysFStrt(QWidget* parent = nullptr);

    QLabel* L_Nag;
    QLabel* L_Ver;
    ClickableLabel* Label3;
    ClickableLabel* Pn_Dalej;
    ClickableLabel* Pn_Wyj;

    // The quick installer in place of the start screen, after the password "DALEJ  >>" asks (a
    // refused one ends the program); returns when it closes.
    void RunQuickInstaller();

public slots:
    void Pn_DalejClick();
    void Label3Click();
    void Pn_WyjClick();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormShow();
};

extern TSysFStrt* SysFStrt;
