#include "serial/PortaSeriale.h"
