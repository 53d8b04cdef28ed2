// The popup menu's fixed lines written out as a user reads them, with Windows' own menu flags: what the
// test of the item list and the read-back of the open menu both expect.
#pragma once

#include <windows.h>

#include <vector>

#include "app/menu_items.h"

constexpr wchar_t EXPECTED_CONTROL_LINE[] = L"Viewport camera controls (local / LAN)";
constexpr wchar_t EXPECTED_VIDEO_ONLY_LINE[] = L"Video only - select a controllable viewport";
constexpr wchar_t EXPECTED_HIDE_SELECTOR[] = L"Hide source selector";
constexpr wchar_t EXPECTED_SHOW_SELECTOR[] = L"Show source selector";

// The top menu under the "View source" submenu, for its control line and its selector line.
inline std::vector<MenuEntry> ExpectedTopMenu(const wchar_t* controlLine, const wchar_t* selectorLine) {
    return {{L"View source", 0, MF_POPUP},
            {L"", 0, MF_SEPARATOR},
            {controlLine, 0, MF_DISABLED},
            {L"Drag: look | Shift / middle drag: pan", 0, MF_DISABLED},
            {L"Ctrl + drag: orbit selection | Wheel: zoom", 0, MF_DISABLED},
            {L"Alt + drag / title bar: move window", 0, MF_DISABLED},
            {L"", 0, MF_SEPARATOR},
            {selectorLine, 10, 0}};
}
