// The meter window's life: creation, first showing, close and destruction, and
// the face with its receiver lamps.
#include "core/ReceiverSlot.h"
#include "core/SmeterCore.h"
#include "core/WindowPlace.h"
#include "settings/ExampleFile.h"

#include <filesystem>

namespace {

const std::string kExampleLine =
    "An example settings file is installed as " + ExampleSettingsPath();

// Where the settings file is looked for: the current folder.
std::string CurrentFolder() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

// The box for a settings file that was not read: missing (whyNot empty), or
// there but of no use, and then whyNot says why.
std::string UnreadSettingsText(const std::string& whyNot) {
    if (whyNot.empty())
        return "File ConfigVorrim-Rozi.txt not found.\n\rPut the file in the folder " +
               CurrentFolder() + "\n\r" + kExampleLine;
    return "File ConfigVorrim-Rozi.txt cannot be used.\n\r" + whyNot +
           "\n\rReplace it with a settings file in the folder " + CurrentFolder() + "\n\r" +
           kExampleLine;
}

// Why a settings file of lineCount lines, fewer than the program needs, ends it.
std::string ShortSettingsText(size_t lineCount) {
    const std::string file = "File ConfigVorrim-Rozi.txt in the folder " + CurrentFolder();
    const std::string needed = std::to_string(TSmeterCore::kMinConfigLines);
    if (lineCount == 0)
        return file + " is empty; a settings file has at least " + needed + " lines.";
    return file + " has " + std::to_string(lineCount) + (lineCount == 1 ? " line" : " lines") +
           "; a settings file has at least " + needed + ".";
}

} // namespace

void TSmeterCore::FormCreate(const std::string& slotFolder) {
    FRxNumber = 1;
    FRequestReceiver = 1;

    // The first free receiver slot; a third copy ends. A marker that cannot
    // be made at all counts as free.
    if (TakeSlotMarker(slotFolder, "VorrimRoziMirtavel1", FSlotLock) == SlotMarker::Existed) {
        FRxNumber = 2;
        if (TakeSlotMarker(slotFolder, "VorrimRoziMirtavel2", FSlotLock) == SlotMarker::Existed) {
            FQuietEndReason =
                "Two copies are running already (receivers 1 and 2); a third one does not start.";
            Terminate();
        }
    }

    FPort = std::make_unique<TPortaSeriale>();
    FDragX = -1;
    FDragY = -1;

    FVersionText = "Version: " VR_VERSION_TEXT; // from the project version in CMake
    FAcronymText = "Vorrim-Rozi";
    FNameText = "Analog S-meter for software-defined radio receivers";
    FFirstVersionText = "First Version: 09/04/2010";
    FLastVersionText = "Last Version: 04/05/2010";
    FCodeCredit = "Code: the Vorrim-Rozi developers";
    FGraphicsCredit = "Graphics: the Vorrim-Rozi developers";
    FDisclaimerText = "This program is free to use, without any warranty. Use it at your own "
                      "risk; the authors accept no liability for any damage it may cause.";

    // The box's last line names the example that the install puts under the
    // prefix's data folder (found from the program's path). A short file ends
    // the program without a box, at the first showing.
    std::string whyNot;
    if (!LoadConfigLines(&whyNot))
        ShowErrorBox(UnreadSettingsText(whyNot));
    else if (FConfigLines.size() < kMinConfigLines && FQuietEndReason.empty())
        FQuietEndReason = ShortSettingsText(FConfigLines.size());

    FWoodBox = false;
    FCatInterval = 20;
    FComPort = "COM11";
    FSmeterTop = 20;
    FSmeterLeft = 20;
    FMinInterval = 5;
    FMaxInterval = 500;
    FPollPhase = 0;
    FNeedleAngle = kRestAngle;
    FSynchOn = false;
    FNeedleRed = FNeedleGreen = FNeedleBlue = 128;
    FAvgOn = false;
    FAvgType = 1;
    FAvgStep = 2;
    FLastLevel = kNoLevel;
    FAutoSynch = 1;
}

void TSmeterCore::FormShow() {
    // A short or missing file ends the program; the steps below still run,
    // but no timer tick comes after the end request.
    if (FConfigLines.size() < kMinConfigLines)
        Close();
    LoadConfig();
    UpdateFace();
    FillSetupPortList();
    ShowPollingControls(false);
    ShowAvgControls(FAvgOn);
    // The window itself keeps the place on a screen. Receiver 2 opens 32
    // pixels away from where receiver 1 does: further right and down, or left
    // or up where the screen ends. Its offset is undone when the place is
    // saved.
    FPlaceOffset = 32 * (FRxNumber - 1);
    PlaceWindow(FSmeterLeft, FSmeterTop);
    if (FPlaceOffset != 0)
        OffsetPlace({WindowLeft(), WindowTop()}, FPlaceOffset, [this](ScreenPoint place) {
            PlaceWindow(place.left, place.top);
            return ScreenPoint{WindowLeft(), WindowTop()};
        });
    FPlacedLeft = WindowLeft();
    FPlacedTop = WindowTop();
    if (FAutoSynch == 1 && !FTerminated)
        SetAutoStartTimer(true);
}

void TSmeterCore::FormClose() {
    if (FSynchOn) {
        SetPollTimer(false);
        CloseCatPort();
    }
    SaveConfig();
}

void TSmeterCore::FormDestroy() {
    FConfigLines.clear();
    ReleasePort();
    FPort.reset();
}

// The link goes before the port object it may use; a serial port's close
// drops what is still queued for sending.
void TSmeterCore::ReleasePort() {
    CloseCatPort();
    FLink.reset();
    FollowArrivals();
}

void TSmeterCore::Close() {
    // A second close request while the first one saves (a second click, the
    // desktop's close) would save again and leave the new settings as backup.
    if (FCloseStepsRun)
        return;
    FCloseStepsRun = true;
    FormClose();
    Terminate();
}

void TSmeterCore::Terminate() {
    FTerminated = true;
    SetPollTimer(false);
    SetAutoStartTimer(false);
    QuitEventLoop();
}

void TSmeterCore::UpdateFace() {
    FNeedleRed = FNeedleGreen = FNeedleBlue = 128;
    ShowFace();
}
