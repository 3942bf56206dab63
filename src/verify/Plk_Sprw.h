#pragma once

// The file-set verification "TEST AKTUALNIZACJI PLIKÓW PROGRAMU": the installation console's
// loaded option beside a program folder, a status and a direction for each file, marks, and the
// synchronisation of the marked files. The work is FileSetCheck's.

#include "FileSetCheck.h"

#include <QDialog>

#include <functional>

class DatasetModel;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolButton;

class TPlkFSprw : public QDialog {
    Q_OBJECT

public:
    explicit TPlkFSprw(QWidget* parent = nullptr);

    // The directory chooser at katG; when it is accepted, its folder is compared (as "Analiza")
    // and the window shown modally; when it is cancelled, nothing.
    void Run_Modul(const QString& katG);

    QLineEdit* Ed_PLProgr;
    QAction* Ed_PLProgrBrowse;
    QLabel* Label2;
    QTableView* FDBG1;
    DatasetModel* DSMPl_;
    QCheckBox* Chx_noDLL;
    QCheckBox* Chx_SubDir;
    QToolButton* SBt_Analiza;
    QToolButton* SpeedButton2;
    QToolButton* SBt_Zazn;
    QMenu* ppZazn;
    QAction* Nowe;
    QAction* AktualizacjaFtpLoc1;
    QAction* AktualizacjaLocFtp1;
    QAction* Braknadysku;
    QAction* Rnicesi1;
    QAction* Cao1;
    QAction* Odznacz1;

    // The comparison with its tables MPl_ and MLc_.
    FileSetCheck Check;

    // Handlers.
    void SBt_AnalizaClick();
    void SpeedButton2Click();
    void SBt_ZaznClick();
    void NoweClick();
    void AktualizacjaFtpLoc1Click();
    void AktualizacjaLocFtp1Click();
    void BraknadyskuClick();
    void Rnicesi1Click();
    void Cao1Click();
    void Odznacz1Click();

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormClose();
    void Ed_PLProgrButtonClick();
    // Marks (or unmarks) after the grid's pending change is kept.
    void Mark(const std::function<void()>& marking);
    // Runs a handler's work; what it throws is shown, never passed on.
    void Guarded(const std::function<void()>& work);

    bool m_syncing = false;
};

extern TPlkFSprw* PlkFSprw;
