// The popup menu's fixed lines written out as a user reads them, with the menu's flags: what the test of the
// item list and the read-back of the open menu both expect.
#pragma once

#include <vector>

#include "app/menu_items.h"

constexpr wchar_t EXPECTED_CONTROL_LINE[] = L"Viewport camera controls (local / LAN)";
constexpr wchar_t EXPECTED_VIDEO_ONLY_LINE[] = L"Video only - select a controllable viewport";
constexpr wchar_t EXPECTED_HIDE_SELECTOR[] = L"Hide source selector";
constexpr wchar_t EXPECTED_SHOW_SELECTOR[] = L"Show source selector";

// The top menu under the "View source" submenu, for its control line and its selector line.
inline std::vector<MenuEntry> ExpectedTopMenu(const wchar_t* controlLine, const wchar_t* selectorLine) {
    return {{L"View source", 0, MENU_FLAG_POPUP},
            {L"", 0, MENU_FLAG_SEPARATOR},
            {controlLine, 0, MENU_FLAG_DISABLED},
            {L"Drag: look | Shift / middle drag: pan", 0, MENU_FLAG_DISABLED},
            {L"Ctrl + drag: orbit selection | Wheel: zoom", 0, MENU_FLAG_DISABLED},
            {L"Alt + drag / title bar: move window", 0, MENU_FLAG_DISABLED},
            {L"", 0, MENU_FLAG_SEPARATOR},
            {selectorLine, 10, 0}};
}
