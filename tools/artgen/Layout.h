#pragma once

#include "resources/MeterLayout.h"

#include <QPoint>
#include <QSize>

// The meter window's places (resources/MeterLayout.h) as the drawing code
// uses them, and the numbers of the artwork alone. The artwork leaves room for
// the window's controls at these places.
namespace art {

inline constexpr int kFaceWidth = layout::kWindow.width;
inline constexpr int kFaceHeight = layout::kWindow.height;
// The needle's paint area ends here, and so does the dial.
inline constexpr int kDialBottom = layout::kPaintArea.y + layout::kPaintArea.height;
inline constexpr int kHubRadius = 20;
inline constexpr double kNeedleReach = 145; // radius of the needle's tip

inline constexpr QSize kLampSize{layout::kLampSize.width, layout::kLampSize.height};
inline constexpr QPoint kLampRx1{layout::kLampRx1.x, layout::kLampRx1.y};
inline constexpr QPoint kLampRx2{layout::kLampRx2.x, layout::kLampRx2.y};

inline constexpr QSize kButtonSize{layout::kButtonSize.width, layout::kButtonSize.height};
inline constexpr int kButtonTop = layout::kButtonTop;
inline constexpr QPoint kButtonSetup{layout::kButtonSetupLeft, kButtonTop};
inline constexpr QPoint kButtonSynch{layout::kButtonSynchLeft, kButtonTop};
inline constexpr QPoint kButtonAvg{layout::kButtonAvgLeft, kButtonTop};
inline constexpr QPoint kButtonMinimise{layout::kButtonMinimiseLeft, kButtonTop};
inline constexpr QPoint kButtonClose{layout::kButtonCloseLeft, kButtonTop};
inline constexpr QPoint kButtonPlaces[] = {kButtonSetup, kButtonSynch, kButtonAvg, kButtonMinimise,
                                           kButtonClose};

} // namespace art
