#include "BusyCursor.h"

namespace {

BusyHook& hook()
{
    static BusyHook h;
    return h;
}

int depth = 0;

}

void SetBusyHook(BusyHook h) { hook() = std::move(h); }

BusyCursor::BusyCursor()
{
    if (depth++ == 0 && hook())
        hook()(true);
}

BusyCursor::~BusyCursor()
{
    if (--depth == 0 && hook())
        hook()(false);
}
