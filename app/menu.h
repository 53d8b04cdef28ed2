// Source selection from the selector, the pin button, and the popup menu.
#pragma once

#include <windows.h>

LRESULT OnCommand(HWND hwnd, WPARAM wParam);
LRESULT OnRButtonUp(HWND hwnd);

// Topmost while pinned, else not; neither moves, sizes nor activates the window. `extraFlags` adds SWP_ flags.
void ApplyPinnedZOrder(HWND hwnd, UINT extraFlags);
