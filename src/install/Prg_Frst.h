#pragma once

#include "Str_LFtp.h"

// First-run variant of the DLL test: fetches only the DLLs of the build's server folder that are
// missing in the program directory, and leaves their dates as written. SBt_SprwdzClick throws
// FtpError when the FTP work fails.
class TPrgFFrst : public DllTestForm {
    Q_OBJECT

public:
    explicit TPrgFFrst(QWidget* parent = nullptr);

    void SBt_SprwdzClick();
    void Sprawdz_dlls();
};

extern TPrgFFrst* PrgFFrst;
