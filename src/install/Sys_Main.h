#pragma once

// "INSTALATOR KOR5100", the quick installer: the console's three install steps from one button,
// "WYKONAJ". The DLLs come as in the console; for the program files the console opens, the user
// installs an option there, and this dialog takes over the option's shortcut data and writes the
// desktop launcher itself. The program's "--quick" shows it in place of the start screen.

#include <QDialog>

class ClickableLabel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

class TSysFMain : public QDialog {
    Q_OBJECT

public:
    explicit TSysFMain(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QGroupBox* GroupBox2;
    QCheckBox* Chx_dll;
    QCheckBox* Chx_Prog;
    QCheckBox* Chx_Skrot;
    QToolButton* Sbt_Wykon;
    QToolButton* SBt_DLL;
    QToolButton* SBt_Progr;
    QToolButton* SBt_Skrot;
    QLabel* L_Stat;
    ClickableLabel* L_Dat;

    // The shortcut of the option last installed through the console; empty until then.
    QString ShCutN;
    QString ShCutP;
    QString ShCutE;
    // The last ping of the catalogue.
    bool Intern = false;

    // The selected steps; a DLL failure ends the program, the others are told and the rest goes
    // on. "Zainstalowano wybrany Program !" only when no selected step failed and the program
    // step, when selected, installed an option. After the console handed the program to the
    // updater the rest is left out. The dialog closes in every case but a DLL failure.
    void Sbt_WykonClick();
    // The steps; each throws what stops it.
    void SBt_DLLClick();
    void SBt_ProgrClick();
    void SBt_SkrotClick();
    // The program-files step alone.
    void L_DatDblClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    // Runs one step; false after failMessage with the cause.
    bool RunStep(void (TSysFMain::*step)(), const QString& failMessage);

    // An option was installed in the console by the last program-files step.
    bool m_installed = false;
};

extern TSysFMain* SysFMain;
