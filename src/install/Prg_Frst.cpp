/*
 * Connects the check button so a click runs MakeStrip, then Init_Ftp, then DllSync's FetchMissing
 * for the program directory.
 */
#include "Prg_Frst.h"

#include "DhExch.h"

#include <QPushButton>

TPrgFFrst* PrgFFrst = nullptr;

TPrgFFrst::TPrgFFrst(QWidget* parent)
    : DllTestForm(QStringLiteral("PrgFFrst"), parent)
{
    connect(SBt_Sprwdz, &QPushButton::clicked, this, &TPrgFFrst::SBt_SprwdzClick);
}

void TPrgFFrst::SBt_SprwdzClick()
{
    MakeStrip();
    Sprawdz_dlls();
}

void TPrgFFrst::Sprawdz_dlls()
{
    Init_Ftp();
    DllSync(Access(), ProgDir, this).FetchMissing();
}
