// The popup menu's items as data, and how a menu choice maps onto the source selector. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t IDM_TOGGLE_SELECTOR = 10;
constexpr uint32_t IDM_SOURCE_AUTOMATIC = 100;
constexpr uint32_t IDM_SOURCE_FIRST = 101;
// Information lines and the hint carry no command.
constexpr uint32_t IDM_NONE = 0;

// The AppendMenuW flags the menu uses (MF_STRING, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR).
constexpr uint32_t MENU_FLAG_NONE = 0x0000;
constexpr uint32_t MENU_FLAG_DISABLED = 0x0002;
constexpr uint32_t MENU_FLAG_CHECKED = 0x0008;
constexpr uint32_t MENU_FLAG_POPUP = 0x0010;
constexpr uint32_t MENU_FLAG_SEPARATOR = 0x0800;

struct MenuEntry {
    std::wstring text;  // empty for a separator
    uint32_t id;        // for the MENU_FLAG_POPUP item the submenu takes its place
    uint32_t flags;
};

struct PopupMenuItems {
    std::vector<MenuEntry> sources;  // the "View source" submenu
    std::vector<MenuEntry> top;
};

// Both menus, in order, for the names behind the selector, the window's request, whether camera control
// is available now, and compact mode.
PopupMenuItems BuildPopupMenuItems(const std::vector<std::string>& listed,
                                   const std::string& requested,
                                   bool controlAvailable,
                                   bool compact);

// The selector item a menu result stands for, tested against the n names listed once the menu has
// closed; -1 for a dismissed menu, the toggle item or an id past the list.
int MenuChoiceToSelectorIndex(int32_t cmd, std::size_t listedCount);
