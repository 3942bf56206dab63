/*
 * A small progress dialog that serves as a DllSyncView: FetchStarted sizes and shows the byte
 * gauge for a named file, FetchProgress moves it and FetchFinished hides the dialog, so it is
 * visible only while a file is being fetched. TStrFLFtp wires its invisible check button to a run
 * that turns the dialog into a frameless strip and, for each folder DllSync::Folders gives for
 * Segm, loads the server access and has DllSync test that folder against the program directory.
 */
#include "Str_LFtp.h"

#include "DhExch.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

TStrFLFtp* StrFLFtp = nullptr;

namespace {
constexpr int DesignWidth = 420;
constexpr int DesignHeight = 80;
constexpr int StripHeight = 45;
}

DllTestForm::DllTestForm(const QString& formName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("TEST PLIKÓW DLL"));
    // Closing or hiding this dialog is never counted as closing the application's last window.
    setAttribute(Qt::WA_QuitOnClose, false);

    L_FNaz = new QLabel(QStringLiteral("----"), this);
    L_FNaz->setObjectName(QStringLiteral("L_FNaz"));

    PBarF = new QProgressBar(this);
    PBarF->setObjectName(QStringLiteral("PBarF"));
    PBarF->setTextVisible(false);
    PBarF->setFixedHeight(12);
    PBarF->setStyleSheet(QStringLiteral("QProgressBar { border: none; }"
                                        "QProgressBar::chunk { background-color: #83BBD6; }"));

    SBt_Sprwdz = new QPushButton(QStringLiteral("Sprawdź"), this);
    SBt_Sprwdz->setObjectName(QStringLiteral("SBt_Sprwdz"));
    SBt_Sprwdz->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(L_FNaz);
    layout->addWidget(PBarF);

    setFixedSize(DesignWidth, DesignHeight);
}

void DllTestForm::Init_Ftp()
{
    const FtpAccess a = FtpAccessSettings();
    Hst = a.host;
    Usr = a.user;
    Pas = a.password;
    Port = a.port;
}

FtpAccess DllTestForm::Access() const
{
    FtpAccess a;
    a.host = Hst;
    a.port = Port;
    a.user = Usr;
    a.password = Pas;
    return a;
}

void DllTestForm::MakeStrip()
{
    // Changing the window flags hides the widget; it stays hidden until FetchStarted shows it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(DesignWidth, StripHeight);
}

void DllTestForm::FetchStarted(const QString& name, qint64 size)
{
    m_gaugeShift = 0;
    // Shifts until the size fits an int: 5,000,000,000 bytes needs 2, as 2,500,000,000 is still
    // above INT_MAX and 1,250,000,000 is not. FetchProgress applies the same shift.
    while ((size >> m_gaugeShift) > INT_MAX)
        ++m_gaugeShift;
    // Centring and showing come before the fetch, and the processEvents at the end lets the name
    // and gauge paint while the fetch itself blocks.
    CentreOver(this, nullptr);
    show();
    L_FNaz->setText(name);
    PBarF->reset();
    PBarF->setMinimum(1);
    // The gauge counts from 1 and an empty file counts as 1 byte, so the maximum never falls below
    // the minimum.
    PBarF->setMaximum(static_cast<int>(qMax<qint64>(size, 1) >> m_gaugeShift));
    QCoreApplication::processEvents();
}

void DllTestForm::FetchProgress(qint64 bytes) { PBarF->setValue(static_cast<int>(bytes >> m_gaugeShift)); }

void DllTestForm::FetchFinished() { hide(); }

TStrFLFtp::TStrFLFtp(QWidget* parent)
    : DllTestForm(QStringLiteral("StrFLFtp"), parent)
{
    connect(SBt_Sprwdz, &QPushButton::clicked, this, &TStrFLFtp::SBt_SprwdzClick);
}

void TStrFLFtp::SBt_SprwdzClick()
{
    MakeStrip();
    for (const QString& folder : DllSync::Folders(Segm))
        Sprawdz_DLLs(folder);
}

void TStrFLFtp::Sprawdz_DLLs(const QString& Sgm)
{
    // Access is reloaded for each folder, so every DllSync gets the settings as they stand at that
    // moment.
    Init_Ftp();
    DllSync(Access(), ProgDir, this).TestFolder(Sgm);
}
