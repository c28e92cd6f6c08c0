// The needle model: smoothing of the readings and the needle's angle.
#include "meter/SmeterCore.h"

#include <cmath>

void TSmeterCore::SetLevel(int level) {
    if (FAvgOn) {
        // A rising signal may climb four steps per reading, a falling one sink
        // one step, so the needle jumps up and falls back slowly. The first
        // reading after a reset is taken as it is.
        if (FLastLevel > kNoLevel) {
            if (level - FLastLevel > 4 * FAvgStep)
                level = FLastLevel + 4 * FAvgStep;
            else if (FLastLevel - level > FAvgStep)
                level = FLastLevel - FAvgStep;
        }
        FLastLevel = level;
    }
    FNeedleAngle = AngleForLevel(level);
    FLevelTaken = true;
    if (FReadingReplies)
        FRepaintPending = true;
    else
        RepaintMeter();
}

void TSmeterCore::DeriveAvgStep() {
    FAvgStep = static_cast<int32_t>(std::lround(std::pow(2.0, FAvgType)));
}
