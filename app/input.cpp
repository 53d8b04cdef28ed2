// Camera drags and zoom from the mouse, window moves with Alt, and the keys of compact mode.
#include "app/input.h"

#include "app/input_rules.h"
#include "app/window_globals.h"
#include "app/window_layout.h"
#include "app/window_modes.h"
#include "camera/camera_control.h"
#include "camera/camera_transport.h"

static_assert(KEY_FLAG_SHIFT == MK_SHIFT, "the key flags of a button message");
static_assert(KEY_FLAG_CONTROL == MK_CONTROL, "the key flags of a button message");
static_assert(WHEEL_NOTCH == WHEEL_DELTA, "one wheel notch");

namespace {

bool AltHeld() {
    return GetKeyState(VK_MENU) < 0;
}

}  // namespace

LRESULT OnButtonDown(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const MousePosition position = PositionFromLParam(lParam);
    // Every press takes the keyboard focus back from the controls, so F11 and Esc reach us.
    SetFocus(hwnd);
    if (PointIsOnBand(position.y, BandHeight(g_compact))) {
        return 0;
    }
    if (AltHeld()) {
        EndDrag();
        // Sent, not posted: the system's move loop runs inside this call, as if the caption had been pressed.
        SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
    }
    // Refused without a word; a drag already under way keeps its mode and position.
    if (!CameraControlAvailable(g_snapshot)) {
        return 0;
    }
    // A second press during a drag starts it afresh with its own mode and position.
    g_dragMode = ChooseDragMode(message == WM_MBUTTONDOWN, wParam);
    g_lastMouse = {position.x, position.y};
    // Capture before the flag: Wine sends WM_CAPTURECHANGED also when the window already holds the
    // capture, which would end the restarted drag at once.
    SetCapture(hwnd);
    g_dragging = true;
    return 0;
}

LRESULT OnMouseMove(LPARAM lParam) {
    // The button flags are not read: only the events that end a drag end it.
    if (!g_dragging) {
        return 0;
    }
    const MousePosition position = PositionFromLParam(lParam);
    if (CameraControlAvailable(g_snapshot)) {
        const DragDelta delta = DragDeltaBetween({g_lastMouse.x, g_lastMouse.y}, position);
        SendCameraCommand(g_snapshot.connectedName, g_dragMode, delta.dx, delta.dy, g_snapshot.connectedUrl);
    }
    // Advanced also while control is away, so the distance moved meanwhile is dropped, not sent later.
    g_lastMouse = {position.x, position.y};
    return 0;
}

LRESULT OnButtonUp() {
    // Either button ends the drag, whichever started it.
    EndDrag();
    return 0;
}

LRESULT OnCaptureChanged() {
    g_dragging = false;
    return 0;
}

LRESULT OnActivateApp(WPARAM wParam) {
    // Another application came to the front; being activated again changes nothing.
    if (wParam == 0) {
        EndDrag();
    }
    return 0;
}

LRESULT OnMouseWheel(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const MousePosition screen = PositionFromLParam(lParam);
    POINT client = {screen.x, screen.y};
    ScreenToClient(hwnd, &client);
    // Only the band's lower edge bounds it: a turn right of or below the client area still zooms.
    if (PointIsOnBand(client.y, BandHeight(g_compact))) {
        return 0;
    }
    if (!CameraControlAvailable(g_snapshot)) {
        return 0;
    }
    // The drag state is neither read nor changed: a drag goes on with its own mode.
    SendCameraCommand(g_snapshot.connectedName, CameraMode::Zoom, WheelNotches(wParam), 0.0f, g_snapshot.connectedUrl);
    return 0;
}

LRESULT OnKeyDown(HWND hwnd, WPARAM wParam) {
    // Auto-repeat is not filtered: every repeated F11 toggles once more.
    if (wParam == VK_F11) {
        SetCompactMode(hwnd, !g_compact);
    } else if (wParam == VK_ESCAPE) {
        EndDrag();
        SetCompactMode(hwnd, false);
    }
    return 0;
}
