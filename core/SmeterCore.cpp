#include "core/SmeterCore.h"

#include "core/OptionalSettings.h"

#include <unistd.h>

// The optional settings start as their defaults: a save writes one only
// after it has been set.
TSmeterCore::TSmeterCore() {
    for (const OptionalSetting& setting : OptionalSettings())
        FOptionalValues.push_back(setting.written(*this));
}

TSmeterCore::~TSmeterCore() {
    // A window destroyed while it polls leaves no port open.
    ReleasePort();
    if (FSlotLock >= 0)
        close(FSlotLock);
}
