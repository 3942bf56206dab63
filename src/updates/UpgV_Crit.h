#pragma once

// "DANE AKTUALIZACJI KONIECZNEJ": the critical-update mark of a file (its date and time, and the
// text shown about it) in public fields, filled by the caller before Run_Modul and read after it.
// The dialog touches neither the catalogue nor a file. One instance for the whole run.

#include "DhExch.h"

#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QToolButton;

class TUpgVFCrit : public QDialog {
    Q_OBJECT

public:
    explicit TUpgVFCrit(QWidget* parent = nullptr);

    // The mark's date-time text ("YYYY-MM-DD hh:mm:ss"), empty when none; the shown text.
    QString AkDatTims;
    QString AkInfo;
    // The file's own date as text, for "Plk".
    QString PlsDat;
    bool Akcept = false;

    // Shows the dialog modally: opzEdit edits the mark (accept shown), any other mode views it.
    // Empty AkDatTims/AkInfo keep the controls' last values when editing and blank them when
    // viewing. An AkDatTims that is no date-time text is told, and the dialog is not shown.
    void Run_Modul(TOpZmn Opc, const QString& pPlsDat);

    QLabel* Label1;
    QDateTimeEdit* Ed_Stamp;
    QToolButton* LMDSpeedButton1;
    QLabel* Label2;
    QPlainTextEdit* MmInfo;
    QWidget* B_Pn_Menu;
    QToolButton* B_SB_Anl;
    QToolButton* B_SB_End;

    void FormCreate();
    void LMDSpeedButton1Click();
    void B_SB_AnlClick();
    void B_SB_EndClick();

private:
    // text read as a date-time into stamp; false after a message naming the text.
    bool ReadStamp(const QString& text, QDateTime& stamp);
    // Ed_Stamp shows no date.
    bool StampBlank() const;
};

extern TUpgVFCrit* UpgVFCrit;
