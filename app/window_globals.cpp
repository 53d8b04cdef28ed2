#include "app/window_globals.h"

// Defined in this one file so that their construction follows this order, and their destruction
// at exit the reverse: the window's copies first, the receiver (whose destructor joins the worker) last.
// The brushes register no destruction; the entry deletes them after its loop.
HBRUSH g_backgroundBrush = CreateSolidBrush(BACKGROUND_COLOR);
HBRUSH g_controlBrush = CreateSolidBrush(CONTROL_COLOR);
Receiver g_receiver;
std::vector<std::string> g_listedSources;
std::string g_requestedSource;
ReceiverState g_snapshot;

bool g_pinned = true;  // the window is created topmost
bool g_compact = false;
bool g_dragging = false;
CameraMode g_dragMode = CameraMode::Look;
POINT g_lastMouse = {0, 0};

HFONT g_uiFont = nullptr;
HFONT g_titleFont = nullptr;
HFONT g_smallFont = nullptr;
Gdiplus::Image* g_icon = nullptr;

HWND g_sourceCombo = nullptr;
HWND g_pinButton = nullptr;
