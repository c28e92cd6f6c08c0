// The face menu's entry for calibrating the meter.
#pragma once

class TFormSmeter;

// "Calibrate...": the Calibrate dialog, modal over the meter.
void AddCalibrateEntry(TFormSmeter& meter);
