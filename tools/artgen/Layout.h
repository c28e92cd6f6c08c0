#pragma once

#include <QPoint>
#include <QSize>

// Places in the meter window, in window client pixels. The window lays its
// controls out at these same places, so the artwork leaves room for them.
namespace art {

inline constexpr int kFaceWidth = 353;
inline constexpr int kFaceHeight = 196;
inline constexpr int kDialBottom = 162; // the needle's paint area ends here
inline constexpr int kHubRadius = 20;
inline constexpr double kNeedleReach = 145; // radius of the needle's tip

inline constexpr QSize kLampSize{15, 5};
inline constexpr QPoint kLampRx1{41, 24};
inline constexpr QPoint kLampRx2{294, 24};

inline constexpr QSize kButtonSize{25, 23};
inline constexpr int kButtonTop = 167;
inline constexpr QPoint kButtonSetup{30, kButtonTop};
inline constexpr QPoint kButtonSynch{61, kButtonTop};
inline constexpr QPoint kButtonAvg{92, kButtonTop};
inline constexpr QPoint kButtonMinimise{266, kButtonTop};
inline constexpr QPoint kButtonClose{297, kButtonTop};
inline constexpr QPoint kButtonPlaces[] = {kButtonSetup, kButtonSynch, kButtonAvg, kButtonMinimise,
                                           kButtonClose};

} // namespace art
