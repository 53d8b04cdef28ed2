// Drives a running Hoverpane window with real input from another process, for checks by hand.
// Usage: input_probe press|release|click left|middle|right X Y [shift|ctrl|alt] | move X Y
//        | key VK [alt] | keydown VK | keyup VK | wheel X Y DELTA | menu | screenmove|screenclick SX SY
// X and Y are client coordinates of the main window.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND MainWindow() {
    return FindWindowW(L"VantrelHoverpane", nullptr);
}

POINT ToScreen(HWND hwnd, const wchar_t* x, const wchar_t* y) {
    POINT p = {_wtoi(x), _wtoi(y)};
    ClientToScreen(hwnd, &p);
    return p;
}

void Send(INPUT input) {
    SendInput(1, &input, sizeof(input));
    Sleep(60);
}

void MoveTo(POINT p) {
    // SetCursorPos lands on the exact pixel; the zero relative move makes it a mouse-move input as well.
    SetCursorPos(p.x, p.y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    Send(input);
}

void Button(const std::wstring& button, bool down) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    if (button == L"middle") {
        input.mi.dwFlags = down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    } else if (button == L"right") {
        input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    } else {
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    Send(input);
}

void Key(WORD vk, bool down);

// A modifier named on the command line, held around the button press.
WORD ModifierKey(int argc, wchar_t** argv) {
    const std::wstring name = argc >= 6 ? argv[5] : L"";
    return name == L"shift" ? VK_SHIFT : name == L"ctrl" ? VK_CONTROL : name == L"alt" ? VK_MENU : 0;
}

void Key(WORD vk, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    Send(input);
}

// Lists the items of the open popup menu (the topmost one), read through the menu window.
int DescribeMenu() {
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (menuWindow == nullptr) {
        wprintf(L"no menu\n");
        return 2;
    }
    RECT rect = {};
    GetWindowRect(menuWindow, &rect);
    wprintf(L"menu window at %ld,%ld size %ldx%ld\n", rect.left, rect.top, rect.right - rect.left,
            rect.bottom - rect.top);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    const int count = GetMenuItemCount(menu);
    wprintf(L"items=%d\n", count);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, i, text, 256, MF_BYPOSITION);
        wprintf(L"item %d id=%u state=0x%x \"%ls\"\n", i, GetMenuItemID(menu, i), GetMenuState(menu, i, MF_BYPOSITION),
                text);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 64;
    }
    const std::wstring command = argv[1];
    if (command == L"menu") {
        return DescribeMenu();
    }
    // Screen coordinates, for the popup menu, which lies outside the client area.
    if ((command == L"screenmove" || command == L"screenclick") && argc >= 4) {
        MoveTo({_wtoi(argv[2]), _wtoi(argv[3])});
        if (command == L"screenclick") {
            Button(L"left", true);
            Button(L"left", false);
        }
        return 0;
    }
    if (command == L"key" && argc >= 3) {
        const bool alt = argc >= 4 && std::wstring(argv[3]) == L"alt";
        if (alt) {
            Key(VK_MENU, true);
        }
        Key(static_cast<WORD>(_wtoi(argv[2])), true);
        Key(static_cast<WORD>(_wtoi(argv[2])), false);
        if (alt) {
            Key(VK_MENU, false);
        }
        return 0;
    }
    if (command == L"keydown" && argc >= 3) {
        Key(static_cast<WORD>(_wtoi(argv[2])), true);
        return 0;
    }
    if (command == L"keyup" && argc >= 3) {
        Key(static_cast<WORD>(_wtoi(argv[2])), false);
        return 0;
    }
    HWND hwnd = MainWindow();
    if (hwnd == nullptr) {
        wprintf(L"no window\n");
        return 2;
    }
    if (command == L"move" && argc >= 4) {
        MoveTo(ToScreen(hwnd, argv[2], argv[3]));
    } else if ((command == L"press" || command == L"release" || command == L"click") && argc >= 5) {
        MoveTo(ToScreen(hwnd, argv[3], argv[4]));
        const WORD modifier = ModifierKey(argc, argv);
        if (modifier != 0) {
            Key(modifier, true);
        }
        if (command != L"release") {
            Button(argv[2], true);
        }
        if (modifier != 0) {
            Key(modifier, false);
        }
        if (command != L"press") {
            Button(argv[2], false);
        }
    } else if (command == L"wheel" && argc >= 5) {
        MoveTo(ToScreen(hwnd, argv[2], argv[3]));
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        input.mi.mouseData = static_cast<DWORD>(_wtoi(argv[4]));
        Send(input);
    } else {
        return 64;
    }
    return 0;
}
