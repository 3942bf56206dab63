#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Information window: lines of text the user may read, copy or print.
class TUnvFMemq : public QDialog {
    Q_OBJECT

public:
    explicit TUnvFMemq(QWidget* parent = nullptr);

    // Empties the text and sets its font.
    void Init_Modul(const QString& Fnt, int FSiz);
    // Appends one line.
    void Dod_Info(const QString& inf);
    int ILLn() const;
    // Sizes (values above 0 only), shows modally as a normal window and returns when closed.
    void Run_Modul(int Wx, int Hx);
    // Empties the text, sizes and shows modeless on top; the caller appends lines as it works.
    void Init_Show(int Wx, int Hx);
    // Brings the window to the front and pumps the message queue once.
    void SetFore();

    QPlainTextEdit* Mm1;
    QWidget* Panel1;
    QToolButton* SBt_Zamk;
    QToolButton* B_SBt_Drk;
    QPushButton* Btn_Schow;
    QToolButton* SBt_Stop;

    bool WyjW = false;
    QObject* SendForm = nullptr;
    WId HndForm = 0;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void SBt_ZamkClick();
    void B_SBt_DrkClick();
    void Btn_SchowClick();
    void SBt_StopClick();
    void applySize(int Wx, int Hx);
    void setStayOnTop(bool on);
    void clearText();

    bool m_noLines = true; // an empty document holds no line until the first Dod_Info
};

extern TUnvFMemq* UnvFMemq;
