#include "meter/SmeterCore.h"

#include <unistd.h>

TSmeterCore::TSmeterCore() = default;

TSmeterCore::~TSmeterCore() {
    // A window destroyed while it polls leaves no port open.
    ReleasePort();
    if (FSlotLock >= 0)
        close(FSlotLock);
}
