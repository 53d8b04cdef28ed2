#include "app/input_rules.h"

MousePosition PositionFromLParam(intptr_t lParam) {
    // Signed words: with the capture held, a cursor left of or above the client area gives negative values.
    const auto x = static_cast<int16_t>(static_cast<uint16_t>(lParam & 0xFFFF));
    const auto y = static_cast<int16_t>(static_cast<uint16_t>((lParam >> 16) & 0xFFFF));
    return {x, y};
}

bool PointIsOnBand(int32_t clientY, int32_t bandHeight) {
    // Signed: a press above the client area while the capture is held counts as on the band.
    return clientY < bandHeight;
}

CameraMode ChooseDragMode(bool isMiddleButton, uintptr_t keyFlags) {
    // First match wins: Shift with Ctrl pans, and so does Ctrl with the middle button.
    if (isMiddleButton || (keyFlags & KEY_FLAG_SHIFT) != 0) {
        return CameraMode::Pan;
    }
    if ((keyFlags & KEY_FLAG_CONTROL) != 0) {
        return CameraMode::Orbit;
    }
    return CameraMode::Look;
}

DragDelta DragDeltaBetween(MousePosition from, MousePosition to) {
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    return {static_cast<float>(dx), static_cast<float>(dy)};
}

float WheelNotches(uintptr_t wParam) {
    const auto delta = static_cast<int16_t>(static_cast<uint16_t>((wParam >> 16) & 0xFFFF));
    // Single precision, nothing carried over between messages: a fine-grained 30 is a quarter notch.
    return static_cast<float>(delta) / WHEEL_NOTCH;
}
