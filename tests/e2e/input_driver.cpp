#include "tests/e2e/input_driver.h"

#include <algorithm>

#include "tests/e2e/viewer_app.h"

namespace {

constexpr DWORD CURSOR_TIMEOUT_MS = 1000;
// Wine takes a key into the receiving thread's key state only when that thread reads the key's message;
// a button pressed at once after it can still be read with the old state (no MK_SHIFT, Alt up).
constexpr DWORD KEY_SETTLE_MS = 100;
// Shortly after a cursor move (its X events reaching the window) Wine was seen to set the modifier keys
// back to the X server's state, where nothing is held: an Alt pressed before that is lost.
constexpr ULONGLONG MOVE_SETTLE_MS = 250;
// Wine moves the X pointer after each SendInput move, and the window's process turns the X motion it
// then sees into one more move of its own, to the same place. Arriving late, that echo would put the
// cursor back where an earlier move had left it; a move is done once its echo has had time to land.
constexpr DWORD ECHO_SETTLE_MS = 80;
constexpr int MOVE_ATTEMPTS = 3;

DWORD UpFlag(DWORD downFlag) {
    // Each button's up flag is the bit above its down flag.
    return downFlag << 1;
}

bool IsExtendedKey(WORD key) {
    return key == VK_RCONTROL || key == VK_RMENU || key == VK_LEFT || key == VK_RIGHT || key == VK_UP ||
           key == VK_DOWN || key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT;
}

}  // namespace

LONG NormalisedCoordinate(int pixel, int origin, int size) {
    // Rounded up: the system maps back with (n * size) / 65536 (or rounds it), and the smallest n whose
    // product reaches the pixel's start lands on that pixel either way.
    const long long offset = static_cast<long long>(pixel - origin) * 65536;
    return static_cast<LONG>((offset + size - 1) / size);
}

void InputDriver::ReleaseAll() {
    for (DWORD button : std::vector<DWORD>(heldButtons)) {
        Release(button);
    }
    for (WORD key : std::vector<WORD>(heldKeys)) {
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
            arrived = there();
        }
    }
    position = screen;
    lastMove = GetTickCount64();
    return arrived;
}

bool InputDriver::MoveBy(int dx, int dy) {
    // From where the last move put the cursor, not from where a late echo may have taken it.
    return MoveTo(POINT{position.x + dx, position.y + dy});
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
    heldButtons.push_back(downFlag);
}

void InputDriver::Release(DWORD downFlag) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = UpFlag(downFlag);
    Send(input);
    heldButtons.erase(std::remove(heldButtons.begin(), heldButtons.end(), downFlag), heldButtons.end());
}

void InputDriver::Click(DWORD downFlag) {
    Press(downFlag);
    Release(downFlag);
}

void InputDriver::Wheel(int delta) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(delta);
    Send(input);
}

void InputDriver::KeyDown(WORD key) {
    const ULONGLONG settled = lastMove + MOVE_SETTLE_MS;
    while (GetTickCount64() < settled) {
        Sleep(10);
    }
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0;
    Send(input);
    heldKeys.push_back(key);
    Sleep(KEY_SETTLE_MS);
}

void InputDriver::KeyUp(WORD key) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = KEYEVENTF_KEYUP | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0);
    Send(input);
    heldKeys.erase(std::remove(heldKeys.begin(), heldKeys.end(), key), heldKeys.end());
    Sleep(KEY_SETTLE_MS);
}

void InputDriver::Tap(WORD key) {
    KeyDown(key);
    KeyUp(key);
}
