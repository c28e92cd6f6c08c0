#include "meter/SmeterCore.h"

#include <unistd.h>

TSmeterCore::TSmeterCore() = default;

TSmeterCore::~TSmeterCore() {
    if (FSlotLock >= 0)
        close(FSlotLock);
}
