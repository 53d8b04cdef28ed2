// Process entry: single instance, GDI+, icon, fonts, the main window and its message loop, teardown.
#include <windows.h>

#include <dwmapi.h>
// WIN32_LEAN_AND_MEAN leaves out the COM types that the GDI+ headers use.
#include <objidl.h>

#include <gdiplus.h>

#include <cwchar>
#include <new>
#include <string>

#include "app/icon_path.h"
#include "app/window_globals.h"
#include "app/window_proc.h"

namespace {

constexpr wchar_t INSTANCE_MUTEX_NAME[] = L"Local\\VANTREL.Hoverpane";
constexpr wchar_t WINDOW_CLASS_NAME[] = L"VantrelHoverpane";
constexpr wchar_t WINDOW_TITLE[] = L"VANTREL Hoverpane";
constexpr wchar_t FONT_FACE[] = L"Segoe UI";

// Older SDK headers lack these two window attributes.
constexpr DWORD IMMERSIVE_DARK_MODE_ATTRIBUTE = 20;
constexpr DWORD CAPTION_COLOR_ATTRIBUTE = 35;

constexpr DWORD MODULE_PATH_CHARS = 260;

// Another instance owns the session: bring its window forward. True when this start must end.
bool AnotherInstanceRuns() {
    // Not owned: the mutex's existence is the guard, and its handle stays open until the process ends.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, INSTANCE_MUTEX_NAME);
    if (mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    HWND running = FindWindowW(WINDOW_CLASS_NAME, nullptr);
    if (running != nullptr) {
        ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(running);
    }
    CloseHandle(mutex);
    return true;
}

void LoadBandIcon() {
    wchar_t modulePath[MODULE_PATH_CHARS] = {};
    // Without our own path there is no folder to look in; reading from the current directory
    // instead would read a file that is not ours.
    if (GetModuleFileNameW(nullptr, modulePath, MODULE_PATH_CHARS) == 0) {
        return;
    }
    // A cut path may come back without its terminator.
    const std::wstring iconPath = IconPathBeside(std::wstring(modulePath, wcsnlen(modulePath, MODULE_PATH_CHARS)));
    // Made in GDI+'s own allocator, which GdiplusBase's delete returns it to. Allocated by hand
    // because its operator new may return null, which a new-expression must never see.
    void* memory = Gdiplus::DllExports::GdipAlloc(sizeof(Gdiplus::Image));
    if (memory != nullptr) {
        // Kept even when the load fails: an image object without an image draws nothing.
        g_icon = ::new (memory) Gdiplus::Image(iconPath.c_str(), FALSE);
    }
}

HFONT CreateUiFont(int height, int weight) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, FONT_FACE);
}

void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.style = 0;  // no redraw on resize, and no double clicks: a double click is two presses
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WINDOW_CLASS_NAME;
    RegisterClassW(&windowClass);
}

void SetDarkTitleBar(HWND hwnd) {
    const BOOL dark = TRUE;
    DwmSetWindowAttribute(hwnd, IMMERSIVE_DARK_MODE_ATTRIBUTE, &dark, sizeof(dark));
    const COLORREF caption = BACKGROUND_COLOR;
    DwmSetWindowAttribute(hwnd, CAPTION_COLOR_ATTRIBUTE, &caption, sizeof(caption));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    if (AnotherInstanceRuns()) {
        return 0;
    }

    const Gdiplus::GdiplusStartupInput startupInput;  // version 1, GDI+ runs its own background thread
    ULONG_PTR gdiplusToken = 0;
    const bool gdiplusStarted = Gdiplus::GdiplusStartup(&gdiplusToken, &startupInput, nullptr) == Gdiplus::Ok;

    LoadBandIcon();
    g_uiFont = CreateUiFont(-16, FW_NORMAL);
    g_titleFont = CreateUiFont(-23, FW_SEMIBOLD);
    g_smallFont = CreateUiFont(-12, FW_NORMAL);

    // Before any window exists: every size and font height is then in physical pixels.
    SetProcessDPIAware();
    RegisterWindowClass(instance);

    // WM_CREATE, handled inside this call, makes the controls, starts the receiver and arms the refresh.
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, WINDOW_CLASS_NAME, WINDOW_TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                80, 400, 720, 460, nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) {
        return 1;  // what was made so far is left to process exit
    }
    SetDarkTitleBar(hwnd);
    ShowWindow(hwnd, SW_SHOW);

    MSG message;
    // -1 (error) ends the loop like WM_QUIT.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // The icon goes before GDI+ shuts down.
    delete g_icon;
    g_icon = nullptr;
    // The token means nothing after a failed start-up.
    if (gdiplusStarted) {
        Gdiplus::GdiplusShutdown(gdiplusToken);
    }
    DeleteObject(g_uiFont);
    DeleteObject(g_titleFont);
    DeleteObject(g_smallFont);
    DeleteObject(g_backgroundBrush);
    DeleteObject(g_controlBrush);
    return 0;
}
