#include "meter/SmeterCore.h"

TSmeterCore::TSmeterCore() = default;
TSmeterCore::~TSmeterCore() = default;
