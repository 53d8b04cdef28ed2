// Real input for the viewer: the mouse and the keyboard driven through SendInput, as a user's hands
// would, at screen positions.
#pragma once

#include <windows.h>

#include <vector>

class InputDriver {
  public:
    InputDriver() = default;
    ~InputDriver() { ReleaseAll(); }
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;

    // Moves the cursor to `screen` and waits until GetCursorPos reports it there and it stays; false
    // when it did not get there.
    bool MoveTo(POINT screen);
    // A move by `dx`, `dy` from where the last move put the cursor.
    bool MoveBy(int dx, int dy);
    POINT Cursor() const;

    // MOUSEEVENTF_LEFTDOWN / MIDDLEDOWN / RIGHTDOWN and their ups.
    void Press(DWORD downFlag);
    void Release(DWORD downFlag);
    void Click(DWORD downFlag);
    // A wheel turn of `delta` (WHEEL_DELTA a notch), positive away from the user.
    void Wheel(int delta);

    // Waits first until the last cursor move has settled. Alt is VK_LMENU: a plain VK_MENU sent this way
    // does not register under Wine.
    void KeyDown(WORD key);
    void KeyUp(WORD key);
    void Tap(WORD key);

    // Lets go of every button and key still held, so a failing test leaves no Shift or button down for
    // the next one.
    void ReleaseAll();

  private:
    void Send(INPUT input);

    std::vector<DWORD> heldButtons_;
    std::vector<WORD> heldKeys_;
    ULONGLONG lastMove_ = 0;
    POINT position_ = {0, 0};
};

// The normalised 0..65535 coordinate whose pixel, as the system maps it back, is `pixel` on an axis of
// `size` pixels starting at `origin`.
LONG NormalisedCoordinate(int pixel, int origin, int size);
