#pragma once

#include "AccessSettings.h"
#include "DllSync.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The form of the DLL test and of its first-run variant: the name of the file being fetched and a
// gauge in bytes. Hidden except while a file is fetched.
class DllTestForm : public QDialog, public DllSyncView {
    Q_OBJECT

public:
    QLabel* L_FNaz;
    QProgressBar* PBarF;
    QPushButton* SBt_Sprwdz; // invisible; pressed in code

    // Server access in clear form after Init_Ftp.
    QString Hst;
    QString Usr;
    QString Pas;
    int Port = 21;

    // The built-in scrambled values made readable, with KOR5100_FTP over them.
    void Init_Ftp();

protected:
    DllTestForm(const QString& formName, QWidget* parent);

    // The test's look: a frameless strip 45 px high that stays on top.
    void MakeStrip();
    FtpAccess Access() const;

    void FetchStarted(const QString& name, qint64 size) override;
    void FetchProgress(qint64 bytes) override;
    void FetchFinished() override;

private:
    int m_gaugeShift = 0; // bytes are shifted right by this much to fit the gauge's int range
};

// "TEST PLIKÓW DLL": brings the DLLs of the build's server folder, and of Segm when it differs,
// into the program directory. SBt_SprwdzClick throws FtpError when the FTP work fails.
class TStrFLFtp : public DllTestForm {
    Q_OBJECT

public:
    explicit TStrFLFtp(QWidget* parent = nullptr);

    QString Segm; // a second server folder to test, set by the caller

    void SBt_SprwdzClick();
    void Sprawdz_DLLs(const QString& Sgm);
};

extern TStrFLFtp* StrFLFtp;
