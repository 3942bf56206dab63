#pragma once

// The option definition dialog: declares a new option (firm, system and option, each with its
// symbol, and the system's distinguishing mark) as a new row of the option table.

#include "Dataset.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

class TPplFOpcja : public QDialog {
    Q_OBJECT

public:
    explicit TPplFOpcja(QWidget* parent = nullptr);

    // Shows the dialog modally; the caller reads the catalogue again afterwards.
    void Run_Modul();

    QGroupBox* GroupBox1;
    QComboBox* CBx_Firma;
    QLineEdit* Ed_SmbFir;
    QComboBox* CBx_Syst;
    QLineEdit* Ed_SmbSys;
    QLineEdit* Ed_Wyr;
    QLineEdit* Ed_Opcja;
    QLineEdit* Ed_SmbOpc;
    QToolButton* SBt_Zast;
    QToolButton* SBt_Wyj;

    Dataset QZbr_;

    void CBx_FirmaSelect();
    void CBx_SystSelect();
    void SBt_ZastClick();
    void SBt_WyjClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
};

extern TPplFOpcja* PplFOpcja;
