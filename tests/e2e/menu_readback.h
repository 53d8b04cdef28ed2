// The viewer's open popup menu read back from its menu handle, item by item.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct MenuItemSeen {
    std::wstring text;
    UINT id = 0;
    UINT state = 0;  // GetMenuState: MF_DISABLED, MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    std::vector<MenuItemSeen> submenu;
};

// The items of the menu shown by `menuWindow` (class "#32768"), submenus included. False with the reason
// in `why` when they could not be read.
bool ReadOpenMenu(HWND menuWindow, std::vector<MenuItemSeen>& items, std::string& why);
