// Loaded into the viewer by a window hook, so the open popup menu can be read where its handle is valid:
// Wine keeps a menu's items in the process that made it, and GetMenuItemInfoW on it fails elsewhere.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/e2e/menu_reader_hook.h"

namespace {

void AppendItems(HMENU menu, int depth, std::wstring& out) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        const HMENU submenu = GetSubMenu(menu, i);
        // A popup item's state carries its item count in the high byte.
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (submenu ? 0xFFu : 0xFFFFu);
        const UINT id = submenu ? 0u : GetMenuItemID(menu, i);
        wchar_t head[64];
        std::swprintf(head, 64, L"%d\t%u\t%u\t", depth, state, id);
        out += head;
        out += text;
        out += L'\n';
        if (submenu) {
            AppendItems(submenu, depth + 1, out);
        }
    }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK MenuReaderHook(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == RegisterWindowMessageW(MENU_READER_MESSAGE)) {
        const HMENU menu = reinterpret_cast<HMENU>(SendMessageW(call->hwnd, MN_GETHMENU, 0, 0));
        std::wstring out;
        if (menu != nullptr) {
            AppendItems(menu, 0, out);
        }
        const std::wstring name = MenuReaderMappingName(static_cast<DWORD>(call->wParam));
        HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str());
        if (mapping != nullptr) {
            wchar_t* view = static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, MENU_READER_BYTES));
            if (view != nullptr) {
                const size_t chars = std::min(out.size(), MENU_READER_BYTES / sizeof(wchar_t) - 1);
                out.copy(view, chars);
                view[chars] = L'\0';
                UnmapViewOfFile(view);
            }
            CloseHandle(mapping);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
