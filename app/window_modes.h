// What both the mouse and keys and the menu change: a camera drag, compact mode and the pinned z-order.
#pragma once

#include <windows.h>

// Ends any camera drag and lets the mouse go.
void EndDrag();

// Hides or shows the band's two controls, applies the pinned z-order again and repaints; runs in full
// also when the mode does not change.
void SetCompactMode(HWND hwnd, bool compact);

// Topmost while pinned, else not; neither moves, sizes nor activates the window. `extraFlags` adds SWP_ flags.
void ApplyPinnedZOrder(HWND hwnd, UINT extraFlags);
