// The window's own controls: smoothing on and off, and dragging the window.
#include "core/SmeterCore.h"

void TSmeterCore::AntButtonAVGClick() {
    FLastLevel = kNoLevel;
    FAvgOn = true;
    ShowAvgControls(true);
}

void TSmeterCore::AntButtonAVGOnClick() {
    FAvgOn = false;
    ShowAvgControls(false);
}

void TSmeterCore::ImageSfondoBiancoMouseDown(bool leftButton, bool doubleClick, int x, int y) {
    if (leftButton && !doubleClick) {
        FDragX = x;
        FDragY = y;
    }
}

// The grabbed point stays under the mouse.
void TSmeterCore::ImageSfondoBiancoMouseMove(bool leftButtonHeld, int x, int y) {
    if (leftButtonHeld && FDragX >= 0 && FDragY >= 0)
        MoveWindow(WindowLeft() + x - FDragX, WindowTop() + y - FDragY);
}

void TSmeterCore::ImageSfondoBiancoMouseUp() {
    FDragX = -1;
    FDragY = -1;
}
