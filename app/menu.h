// Source selection from the selector, the pin button, and the popup menu.
#pragma once

#include <windows.h>

LRESULT OnCommand(HWND hwnd, WPARAM wParam);
LRESULT OnRButtonUp(HWND hwnd);
