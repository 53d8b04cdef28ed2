// The viewer window's global state. Every global belongs to the main thread; the receiver shares
// its inside with its worker under its own mutex.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "camera/camera_command.h"
#include "receiver/receiver.h"

namespace Gdiplus {
class Image;
}

constexpr COLORREF BACKGROUND_COLOR = 0x201912;
constexpr COLORREF CONTROL_COLOR = 0x30261B;

constexpr int IDC_SOURCE_COMBO = 1;
constexpr int IDC_PIN_BUTTON = 2;
constexpr UINT_PTR IDT_REFRESH = 1;
constexpr UINT REFRESH_INTERVAL_MS = 33;

extern HBRUSH g_backgroundBrush;
extern HBRUSH g_controlBrush;
extern Receiver g_receiver;
extern std::vector<std::string> g_listedSources;  // full names behind selector items 1..n
extern std::string g_requestedSource;             // UTF-8; empty asks for the automatic choice
extern ReceiverState g_snapshot;                  // the window's own copy, replaced on every refresh

extern bool g_pinned;
extern bool g_compact;
extern bool g_dragging;
extern CameraMode g_dragMode;
extern POINT g_lastMouse;

extern HFONT g_uiFont;
extern HFONT g_titleFont;
extern HFONT g_smallFont;
extern Gdiplus::Image* g_icon;

extern HWND g_sourceCombo;
extern HWND g_pinButton;
