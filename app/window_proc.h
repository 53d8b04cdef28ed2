#pragma once

#include <windows.h>

// The main window's one procedure. noexcept: an exception must not unwind through the system's frames
// that call it, so one that reaches it ends the process.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
