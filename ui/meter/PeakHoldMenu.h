// The face menu's switch for peak hold.
#pragma once

class TFormSmeter;

// "Peak hold", checked while it is on; a change is saved at once.
void AddPeakHoldToggle(TFormSmeter& meter);
