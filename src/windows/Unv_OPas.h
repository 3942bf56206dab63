#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

// Password dialog "IDENTYFIKACJA*": compares the MD5 of the typed password with an access code.
// In coding mode it shows the entry in clear and displays the access code that belongs to it.
class TUnvFOPas : public QDialog {
    Q_OBJECT

public:
    explicit TUnvFOPas(QWidget* parent = nullptr);

    // True when the password matches qMD5. px, py above 0 place the dialog; a non-blank qPAS is
    // compared with qMD5 without showing the dialog; CntShft lets Ctrl+Shift switch coding mode on.
    bool Run_Modul(int px, int py, const QString& qPAS, const QString& qMD5, bool CntShft);

    QLabel* Image1;
    QLineEdit* Ed_Pass;
    QToolBar* B_TBr_EEnd;
    QToolButton* B_TB_Anl;
    QToolButton* B_TB_End;

    bool Akcept = false;
    bool ShMd5 = false; // coding mode; once on, on for the rest of the run

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormActivate();
    bool Ed_UzytKeyDown(int key);
    void B_TB_EndClick();
    void B_TB_AnlClick();

    QString m_entry; // the entry as accepted, kept apart from the edit that empties on activation
};

extern TUnvFOPas* UnvFOPas;
