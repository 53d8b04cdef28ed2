#include "app/window_modes.h"

#include "app/window_globals.h"

void EndDrag() {
    g_dragging = false;
    // Also without a drag under way; the WM_CAPTURECHANGED it may cause finds the flag already false.
    ReleaseCapture();
}

void SetCompactMode(HWND hwnd, bool compact) {
    g_compact = compact;
    const int show = compact ? SW_HIDE : SW_SHOW;
    // Only hidden or shown: WM_SIZE keeps placing them, so they come back where the last resize put them.
    ShowWindow(g_sourceCombo, show);
    ShowWindow(g_pinButton, show);
    ApplyPinnedZOrder(hwnd, SWP_FRAMECHANGED);
    // Painting lays the picture area out from the band's new height.
    InvalidateRect(hwnd, nullptr, FALSE);
}

void ApplyPinnedZOrder(HWND hwnd, UINT extraFlags) {
    SetWindowPos(hwnd, g_pinned ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | extraFlags);
}
