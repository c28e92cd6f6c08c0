// The face menu's entry for the history window.
#pragma once

#include "ui/history/History.h"

class TFormSmeter;

// Starts keeping the meter's history and adds "History" to its menu, which
// shows the window. The meter window owns the result.
THistory* AddHistory(TFormSmeter& meter);
