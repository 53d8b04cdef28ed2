// The main window's mouse, wheel and keyboard handlers.
#pragma once

#include <windows.h>

// WM_LBUTTONDOWN and WM_MBUTTONDOWN.
LRESULT OnButtonDown(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnMouseMove(LPARAM lParam);
// WM_LBUTTONUP and WM_MBUTTONUP.
LRESULT OnButtonUp();
LRESULT OnCaptureChanged();
LRESULT OnActivateApp(WPARAM wParam);
LRESULT OnMouseWheel(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT OnKeyDown(HWND hwnd, WPARAM wParam);
