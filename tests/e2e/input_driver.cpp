/*
 * Turns test steps into SendInput events and remembers what is still held down. Press and KeyDown
 * add to the held lists, Release and KeyUp remove from them, and ReleaseAll works through what is
 * left. MoveTo records its target and time: MoveBy starts from that target, and KeyDown waits
 * until enough time has passed since the move.
 */
#include "tests/e2e/input_driver.h"

#include <algorithm>

#include "tests/e2e/viewer_app.h"
#include "tests/e2e/wine_workarounds.h"

namespace {

constexpr DWORD CURSOR_TIMEOUT_MS = 1000;
constexpr int MOVE_ATTEMPTS = 3;

// For example the left button's 0x0002 becomes 0x0004 and the right button's 0x0008 becomes
// 0x0010.
DWORD UpFlag(DWORD downFlag) {
    // Each button's up flag is the bit above its down flag.
    return downFlag << 1;
}

// These keys share scan codes with others, such as the arrows with the number pad, and the
// extended flag tells them apart.
bool IsExtendedKey(WORD key) {
    return key == VK_RCONTROL || key == VK_RMENU || key == VK_LEFT || key == VK_RIGHT || key == VK_UP ||
           key == VK_DOWN || key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT;
}

}  // namespace

LONG NormalisedCoordinate(int pixel, int origin, int size) {
    // Rounded up: the system maps back with (n * size) / 65536 (or rounds it), and the smallest n whose
    // product reaches the pixel's start lands on that pixel either way.
    const long long offset = static_cast<long long>(pixel - origin) * 65536;
    // Pixel 100 of 1920 from origin 0 gives 3414, which maps back to 100.02; rounding down would
    // give 3413 and 99.99, one pixel short. Expects size above 0 and a pixel not before the
    // origin.
    return static_cast<LONG>((offset + size - 1) / size);
}

void InputDriver::ReleaseAll() {
    // Loops over a copy, because Release erases from heldButtons_ while the loop runs.
    for (DWORD button : std::vector<DWORD>(heldButtons_)) {
        Release(button);
    }
    for (WORD key : std::vector<WORD>(heldKeys_)) {
        KeyUp(key);
    }
}

void InputDriver::Send(INPUT input) {
    SendInput(1, &input, sizeof(input));
}

bool InputDriver::MoveTo(POINT screen) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // The origin matters when a monitor lies left of or above the primary one, since the virtual
    // screen then starts at negative coordinates.
    input.mi.dx = NormalisedCoordinate(screen.x, left, width);
    input.mi.dy = NormalisedCoordinate(screen.y, top, height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    auto there = [&] {
        const POINT now = Cursor();
        return now.x == screen.x && now.y == screen.y;
    };
    bool arrived = false;
    for (int attempt = 0; attempt < MOVE_ATTEMPTS && !arrived; ++attempt) {
        Send(input);
        arrived = WaitUntil(there, CURSOR_TIMEOUT_MS);
        if (arrived) {
            Sleep(ECHO_SETTLE_MS);
            // Looks again after the pause, as a late echo can pull the cursor away; if it did, the
            // move is sent again while attempts remain.
            arrived = there();
        }
    }
    // Stored even when the cursor did not arrive, so later relative moves keep to the intended
    // path.
    position_ = screen;
    lastMove_ = GetTickCount64();
    return arrived;
}

bool InputDriver::MoveBy(int dx, int dy) {
    // From where the last move put the cursor, not from where a late echo may have taken it.
    return MoveTo(POINT{position_.x + dx, position_.y + dy});
}

POINT InputDriver::Cursor() const {
    POINT p = {};
    GetCursorPos(&p);
    return p;
}

void InputDriver::Press(DWORD downFlag) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = downFlag;
    Send(input);
    heldButtons_.push_back(downFlag);
}

void InputDriver::Release(DWORD downFlag) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = UpFlag(downFlag);
    Send(input);
    // Removes every entry for this button, so one release also settles a repeated press.
    heldButtons_.erase(std::remove(heldButtons_.begin(), heldButtons_.end(), downFlag), heldButtons_.end());
}

void InputDriver::Click(DWORD downFlag) {
    Press(downFlag);
    Release(downFlag);
}

void InputDriver::Wheel(int delta) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // A negative turn keeps its bits: -120 becomes 0xFFFFFF88, which the system reads back as
    // signed.
    input.mi.mouseData = static_cast<DWORD>(delta);
    Send(input);
}

void InputDriver::KeyDown(WORD key) {
    const ULONGLONG settled = lastMove_ + MOVE_SETTLE_MS;
    while (GetTickCount64() < settled) {
        Sleep(10);
    }
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0;
    Send(input);
    heldKeys_.push_back(key);
    Sleep(KEY_SETTLE_MS);
}

void InputDriver::KeyUp(WORD key) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    // Needs the same extended flag as the press, so that the release matches the key that went
    // down.
    input.ki.dwFlags = KEYEVENTF_KEYUP | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0);
    Send(input);
    heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), key), heldKeys_.end());
    Sleep(KEY_SETTLE_MS);
}

void InputDriver::Tap(WORD key) {
    KeyDown(key);
    KeyUp(key);
}
