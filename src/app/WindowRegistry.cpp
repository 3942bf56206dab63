#include "WindowRegistry.h"

#include "DbError.h"
#include "MessageRoutines.h"
#include "PPl_Opcja.h"
#include "Plk_Sprw.h"
#include "Prg_Frst.h"
#include "Str_LFtp.h"
#include "Sys_Main.h"
#include "Sys_PPlk.h"
#include "Sys_Strt.h"
#include "Unv_AUpg.h"
#include "Unv_DM.h"
#include "Unv_Info.h"
#include "Unv_LBox.h"
#include "Unv_Memq.h"
#include "Unv_OPas.h"
#include "Unv_UpgV.h"
#include "Unv_Wait.h"
#include "Unv_WaitS.h"
#include "Unv_ZKat.h"
#include "UpgV_Crit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Static storage: the data module is destroyed (and the catalogue disconnected) also when the
// program is halted at once, as the process's exit runs static destructors.
std::unique_ptr<TUnvFDM> dataModule;
struct Created {
    QWidget* window;
    std::function<void()> forget; // clears the unit's global pointer
};
std::vector<Created> windows;

template <typename T, typename... Args>
T* create(T*& instance, Args&&... args)
{
    instance = new T(std::forward<Args>(args)...);
    windows.push_back({instance, [&instance] { instance = nullptr; }});
    return instance;
}

}

bool CreateWindows()
{
    // The data module first: every window may reach the catalogue from its constructor on.
    try {
        dataModule = std::make_unique<TUnvFDM>();
    } catch (const EDatabaseError& e) {
        ShowMsg(e.message());
        return false;
    }
    TSysFStrt* mainForm = create(SysFStrt);
    create(UnvFOPas);
    create(SysFPPlk);
    create(PrgFFrst);
    create(StrFLFtp);
    create(PplFOpcja);
    create(PlkFSprw);
    create(UnvFZKat);
    create(UnvFMemq);
    create(SysFMain);
    create(UnvFWait, mainForm);
    create(UnvFAUpg);
    create(UnvFInfo);
    create(UnvFUpgV);
    create(UnvFWaitS, mainForm);
    create(UpgVFCrit, mainForm);
    create(UnvFLBox);
    return true;
}

void DestroyWindows()
{
    while (!windows.empty()) {
        Created& last = windows.back();
        delete last.window;
        last.forget();
        windows.pop_back();
    }
    dataModule.reset();
}
