// The main window's mouse, wheel and keyboard handlers, and compact mode.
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

// Hides or shows the band's two controls, applies the pinned z-order again and repaints; runs in full
// also when the mode does not change.
void SetCompactMode(HWND hwnd, bool compact);

// Ends any camera drag and lets the mouse go.
void EndDrag();
