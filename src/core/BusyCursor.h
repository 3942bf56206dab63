#pragma once

// The design's wait cursor (the data module's `WCurs`): shown while a database call runs.
// kor_core has no GUI, so the windows install a hook that sets and restores the hour-glass
// (QGuiApplication::setOverrideCursor / restoreOverrideCursor); without a hook nothing happens.
//
//   { BusyCursor busy; connection.query(...); }   // hook(true) ... hook(false)
//
// Nested BusyCursor objects call the hook only for the outermost one.

#include <functional>

using BusyHook = std::function<void(bool busy)>;

// Installs the hook (an empty function removes it). Call it while no BusyCursor is alive.
void SetBusyHook(BusyHook hook);

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
