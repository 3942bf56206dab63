#include "Platform.h"

#include <cstdio>
#include <cstdlib>

namespace {
Platform* current = nullptr;
}

// Aborts with a message on stderr until a Platform is installed.
Platform& platform()
{
    if (!current) {
        std::fputs("kor5100: no platform installed\n", stderr);
        std::abort();
    }
    return *current;
}

// Only stores the pointer; it never deletes it.
void installPlatform(Platform* p) { current = p; }
