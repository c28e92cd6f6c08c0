#pragma once

#include <QImage>
#include <QString>

// Resource paths of the embedded pictures (resources.qrc). Linking vr_resources
// is all it takes to have them; no initialisation call is needed.
namespace art {

inline constexpr char kFaceWood[] = ":/art/face_wood.png";
inline constexpr char kFaceBlack[] = ":/art/face_black.png";

inline constexpr char kLampRx1On[] = ":/art/lamp_rx1_on.png";
inline constexpr char kLampRx1Off[] = ":/art/lamp_rx1_off.png";
inline constexpr char kLampRx2On[] = ":/art/lamp_rx2_on.png";
inline constexpr char kLampRx2Off[] = ":/art/lamp_rx2_off.png";

inline constexpr char kCloseUp[] = ":/art/button_close_up.png";
inline constexpr char kCloseDown[] = ":/art/button_close_down.png";
inline constexpr char kMinimiseUp[] = ":/art/button_minimise_up.png";
inline constexpr char kMinimiseDown[] = ":/art/button_minimise_down.png";
inline constexpr char kSetupUp[] = ":/art/button_setup_up.png";
inline constexpr char kSetupDown[] = ":/art/button_setup_down.png";
inline constexpr char kSetupDisabled[] = ":/art/button_setup_disabled.png";
inline constexpr char kSynchUp[] = ":/art/button_synch_up.png";
inline constexpr char kSynchDown[] = ":/art/button_synch_down.png";
inline constexpr char kSynchOnUp[] = ":/art/button_synch_on_up.png";
inline constexpr char kSynchOnDown[] = ":/art/button_synch_on_down.png";
inline constexpr char kAvgUp[] = ":/art/button_avg_up.png";
inline constexpr char kAvgDown[] = ":/art/button_avg_down.png";
inline constexpr char kAvgOnUp[] = ":/art/button_avg_on_up.png";
inline constexpr char kAvgOnDown[] = ":/art/button_avg_on_down.png";

inline constexpr char kInfo[] = ":/art/info.png";
inline constexpr char kBanner[] = ":/art/banner.png";

inline constexpr char kIcon16[] = ":/art/icon_16.png";
inline constexpr char kIcon32[] = ":/art/icon_32.png";
inline constexpr char kIcon48[] = ":/art/icon_48.png";
inline constexpr char kIcon64[] = ":/art/icon_64.png";
inline constexpr char kIcon128[] = ":/art/icon_128.png";
inline constexpr char kIcon256[] = ":/art/icon_256.png";

// True when the pictures are embedded in this program (a check for start-up).
bool ArtResourcesPresent();

// Every picture above but the icons has a twin drawn at twice the pixels from
// the same geometry, "name@2x.png", for screens of a device pixel ratio above
// 1. The twin's resource path (or file name: the artwork generator names its
// files with it).
inline QString Resource2x(const QString& resource) {
    const qsizetype dot = resource.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return resource + QStringLiteral("@2x");
    return resource.left(dot) + QStringLiteral("@2x") + resource.mid(dot);
}

// The twin of a picture with its device pixel ratio set to 2, so that painted
// in the place of the 1x picture it covers the same logical pixels, one image
// pixel per device pixel at a ratio of 2. Null when there is none, and in an
// application whose screens all have a ratio of 1.
QImage LoadPicture2x(const QString& resource);

} // namespace art
