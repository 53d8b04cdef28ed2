// The main window's procedure, its child controls, layout, refresh and teardown.
#include "app/window_proc.h"

#include <string>
#include <utility>
#include <vector>

#include "app/input.h"
#include "app/menu.h"
#include "app/paint.h"
#include "app/selector_list.h"
#include "app/window_globals.h"
#include "app/window_layout.h"
#include "common/source_names.h"

namespace {

constexpr LONG MIN_TRACK_WIDTH = 360;
constexpr LONG MIN_TRACK_HEIGHT = 220;

HWND CreateChild(HWND parent, const wchar_t* className, DWORD style, const wchar_t* text, const PixelRect& at, int id) {
    return CreateWindowExW(0, className, text, style, at.x, at.y, at.width, at.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void AddSelectorItem(const wchar_t* text) {
    SendMessageW(g_sourceCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

LRESULT OnCreate(HWND hwnd) {
    const BandControls controls = BandControlsAtCreation();
    // No CBS_SORT: item i + 1 must stay the name at index i of g_listedSources.
    g_sourceCombo = CreateChild(hwnd, L"COMBOBOX", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, L"",
                                controls.selector, IDC_SOURCE_COMBO);
    AddSelectorItem(AUTOMATIC_SOURCE_TEXT);
    SendMessageW(g_sourceCombo, CB_SETCURSEL, 0, 0);
    g_pinButton = CreateChild(hwnd, L"BUTTON", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, L"PINNED", controls.pinButton,
                              IDC_PIN_BUTTON);
    SendMessageW(g_sourceCombo, WM_SETFONT, reinterpret_cast<WPARAM>(g_uiFont), TRUE);
    // The worker starts while the window is still hidden; the first refresh comes one period later.
    g_receiver.Start();
    SetTimer(hwnd, IDT_REFRESH, REFRESH_INTERVAL_MS, nullptr);
    return 0;
}

LRESULT OnSize(LPARAM lParam) {
    const int32_t clientWidth = LOWORD(lParam);
    // Moved also while compact mode hides them, so they reappear where the last resize put them.
    const BandControls controls = BandControlsFor(clientWidth);
    MoveWindow(g_sourceCombo, controls.selector.x, controls.selector.y, controls.selector.width,
               controls.selector.height, TRUE);
    MoveWindow(g_pinButton, controls.pinButton.x, controls.pinButton.y, controls.pinButton.width,
               controls.pinButton.height, TRUE);
    return 0;
}

LRESULT OnGetMinMaxInfo(LPARAM lParam) {
    MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = MIN_TRACK_WIDTH;
    info->ptMinTrackSize.y = MIN_TRACK_HEIGHT;
    return 0;
}

void RebuildSourceSelector(std::vector<std::string> wanted) {
    g_listedSources = std::move(wanted);
    SendMessageW(g_sourceCombo, CB_RESETCONTENT, 0, 0);
    AddSelectorItem(AUTOMATIC_SOURCE_TEXT);
    for (const std::string& name : g_listedSources) {
        AddSelectorItem(SourceLabel(name).c_str());
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE: the selector shows the request and never repeats it.
    SendMessageW(g_sourceCombo, CB_SETCURSEL, SelectorIndexOf(g_listedSources, g_requestedSource), 0);
}

LRESULT OnTimer(HWND hwnd) {
    // Replaces all five members; the previous frame may be freed here, on this thread.
    g_snapshot = g_receiver.Snapshot();
    std::vector<std::string> wanted = WantedSourceList(g_snapshot.sources, g_requestedSource);
    // An open drop-down is never rebuilt under the user; the next tick after it closes does it.
    if (!SourceListsEqual(wanted, g_listedSources) && SendMessageW(g_sourceCombo, CB_GETDROPPEDSTATE, 0, 0) == 0) {
        RebuildSourceSelector(std::move(wanted));
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

LRESULT OnDestroy(HWND hwnd) {
    // No refresh may run against a stopped receiver; WM_QUIT only after the worker is joined.
    KillTimer(hwnd, IDT_REFRESH);
    g_receiver.Stop();
    PostQuitMessage(0);
    return 0;
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_CREATE:
            return OnCreate(hwnd);
        case WM_DESTROY:
            return OnDestroy(hwnd);
        case WM_SIZE:
            return OnSize(lParam);
        case WM_PAINT:
            return OnPaint(hwnd);
        case WM_ERASEBKGND:
            return OnEraseBkgnd();
        case WM_GETMINMAXINFO:
            return OnGetMinMaxInfo(lParam);
        case WM_DRAWITEM:
            return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        case WM_TIMER:
            return OnTimer(hwnd);
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
            return OnCtlColor(reinterpret_cast<HDC>(wParam));
        case WM_ACTIVATEAPP:
            return OnActivateApp(wParam);
        case WM_KEYDOWN:
            return OnKeyDown(hwnd, wParam);
        case WM_COMMAND:
            return OnCommand(hwnd, wParam);
        case WM_MOUSEMOVE:
            return OnMouseMove(lParam);
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
            return OnButtonDown(hwnd, message, wParam, lParam);
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
            return OnButtonUp();
        case WM_RBUTTONUP:
            return OnRButtonUp(hwnd);
        case WM_MOUSEWHEEL:
            return OnMouseWheel(hwnd, wParam, lParam);
        case WM_CAPTURECHANGED:
            return OnCaptureChanged();
        // WM_SYSKEYDOWN (keys with Alt, and F10), WM_RBUTTONDOWN and WM_CONTEXTMENU among them; the
        // WM_NCLBUTTONDOWN that an Alt press sends lands here and starts the system's move.
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
