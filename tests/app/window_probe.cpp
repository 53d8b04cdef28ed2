// Looks at a running Hoverpane window from another process, for the window check script.
// Usage: window_probe wait | describe | pixels X Y [X Y ...] | minimize | state | count | close
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// CountWindow compares this name case for case, so it has to match the registered class name
// exactly.
constexpr wchar_t WINDOW_CLASS_NAME[] = L"VantrelHoverpane";

// Returns a visible window as soon as one is found. At the deadline it returns the last lookup as
// it is, which may be null or a window still hidden. A wait of 0 means one lookup without
// sleeping.
HWND FindMainWindow(DWORD waitMs) {
    const ULONGLONG end = GetTickCount64() + waitMs;
    for (;;) {
        HWND hwnd = FindWindowW(WINDOW_CLASS_NAME, nullptr);
        if ((hwnd != nullptr && IsWindowVisible(hwnd)) || GetTickCount64() >= end) {
            return hwnd;
        }
        Sleep(50);
    }
}

std::wstring TextOf(HWND hwnd) {
    // Zero-filled so that a failed read yields an empty string. Longer text is cut to 511
    // characters.
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM parentParam) {
    const HWND parent = reinterpret_cast<HWND>(parentParam);
    wchar_t className[128] = {};
    GetClassNameW(child, className, 128);
    RECT rect = {};
    GetWindowRect(child, &rect);
    // GetWindowRect reports screen coordinates. The null source window means the screen, and the
    // RECT is converted as its two corner points, so children are printed relative to the main
    // window's client area.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    wprintf(L"child class=%ls id=%d text=\"%ls\" visible=%d rect=%ld,%ld,%ldx%ld\n", className, GetDlgCtrlID(child),
            TextOf(child).c_str(), IsWindowVisible(child) ? 1 : 0, rect.left, rect.top, rect.right - rect.left,
            rect.bottom - rect.top);
    if (wcscmp(className, L"ComboBox") == 0 || _wcsicmp(className, L"COMBOBOX") == 0) {
        // Combo box messages belong to the system range, so Windows carries their data between
        // processes. An error count of -1 makes the loop below run zero times.
        const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
        wprintf(L"combo count=%ld selected=%ld\n", static_cast<long>(count),
                static_cast<long>(SendMessageW(child, CB_GETCURSEL, 0, 0)));
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t item[512] = {};
            SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
            wprintf(L"combo item %ld \"%ls\"\n", static_cast<long>(i), item);
        }
    }
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}

void Describe(HWND hwnd) {
    RECT client = {};
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    GetClientRect(hwnd, &client);
    RECT window = {};
    GetWindowRect(hwnd, &window);
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    wprintf(L"title=\"%ls\" topmost=%d style=0x%lx window=%ld,%ld,%ldx%ld client=%ldx%ld iconic=%d\n",
            TextOf(hwnd).c_str(), (exStyle & WS_EX_TOPMOST) ? 1 : 0, static_cast<unsigned long>(style), window.left,
            window.top, window.right - window.left, window.bottom - window.top, client.right, client.bottom,
            IsIconic(hwnd) ? 1 : 0);
    EnumChildWindows(hwnd, PrintChild, reinterpret_cast<LPARAM>(hwnd));
}

// Hidden windows count too, as visibility is not tested.
BOOL CALLBACK CountWindow(HWND hwnd, LPARAM countParam) {
    wchar_t className[128] = {};
    GetClassNameW(hwnd, className, 128);
    if (wcscmp(className, WINDOW_CLASS_NAME) == 0) {
        ++*reinterpret_cast<int*>(countParam);
    }
    return TRUE;
}

}  // namespace

// Exit codes: 0 for success, 2 for no window, 3 for a window still there after close, 64 for a
// missing or unknown command.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 64;
    }
    const std::wstring command = argv[1];
    // Handled before the search, so that no windows is a valid result of 0 and not exit code 2.
    if (command == L"count") {
        int count = 0;
        EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&count));
        wprintf(L"windows=%d\n", count);
        return 0;
    }
    HWND hwnd = FindMainWindow(command == L"wait" ? 15000 : 0);
    if (hwnd == nullptr) {
        wprintf(L"no window\n");
        return 2;
    }
    if (command == L"wait" || command == L"describe") {
        Describe(hwnd);
    } else if (command == L"pixels") {
        HDC screen = GetDC(nullptr);
        // Takes whole pairs; a last X without a Y is ignored.
        for (int i = 2; i + 1 < argc; i += 2) {
            POINT p = {_wtoi(argv[i]), _wtoi(argv[i + 1])};
            // The pixel is read from the screen, so whatever covers the window there is what gets
            // printed. COLORREF prints as blue, green, red.
            ClientToScreen(hwnd, &p);
            const COLORREF c = GetPixel(screen, p.x, p.y);
            wprintf(L"pixel %ls,%ls = 0x%06lX\n", argv[i], argv[i + 1], static_cast<unsigned long>(c));
        }
        ReleaseDC(nullptr, screen);
    } else if (command == L"minimize") {
        ShowWindow(hwnd, SW_MINIMIZE);
        Sleep(500);
        wprintf(L"iconic=%d\n", IsIconic(hwnd) ? 1 : 0);
    } else if (command == L"state") {
        wprintf(L"iconic=%d zoomed=%d foreground=%d\n", IsIconic(hwnd) ? 1 : 0, IsZoomed(hwnd) ? 1 : 0,
                GetForegroundWindow() == hwnd ? 1 : 0);
    } else if (command == L"close") {
        // Posting returns at once, so the loop then waits up to ten seconds for the window to be
        // destroyed.
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        const ULONGLONG end = GetTickCount64() + 10000;
        while (IsWindow(hwnd) && GetTickCount64() < end) {
            Sleep(50);
        }
        wprintf(L"closed=%d\n", IsWindow(hwnd) ? 0 : 1);
        return IsWindow(hwnd) ? 3 : 0;
    } else {
        return 64;
    }
    return 0;
}
