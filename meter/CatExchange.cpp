#include "meter/SmeterCore.h"
