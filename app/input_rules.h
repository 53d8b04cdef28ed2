// The input rules that need no window: positions from packed arguments, the band test, the drag mode, the wheel.
#pragma once

#include <cstdint>

#include "camera/camera_command.h"

// The key flags of a button message's wParam that choose the mode (MK_SHIFT, MK_CONTROL).
constexpr uintptr_t KEY_FLAG_SHIFT = 0x0004;
constexpr uintptr_t KEY_FLAG_CONTROL = 0x0008;
constexpr float WHEEL_NOTCH = 120.0f;

struct MousePosition {
    int32_t x;
    int32_t y;
};

// x from the low word and y from the high word of lParam, each a signed 16-bit value.
MousePosition PositionFromLParam(intptr_t lParam);

// True when a client y lies on the selector band, whose height is 0 in compact mode.
bool PointIsOnBand(int32_t clientY, int32_t bandHeight);

// Pan for the middle button or Shift, else Orbit for Ctrl, else Look. The button flags are not read.
CameraMode ChooseDragMode(bool isMiddleButton, uintptr_t keyFlags);

struct DragDelta {
    float dx;
    float dy;
};

// The move from `from` to `to`, each difference in 32-bit integers before it becomes a float.
DragDelta DragDeltaBetween(MousePosition from, MousePosition to);

// The wheel turn of a WM_MOUSEWHEEL wParam in notches: positive away from the user, fractions kept.
float WheelNotches(uintptr_t wParam);
