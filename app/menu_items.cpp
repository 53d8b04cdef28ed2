#include "app/menu_items.h"

#include "app/selector_list.h"
#include "common/source_names.h"

namespace {

constexpr wchar_t NO_SOURCES_HINT[] = L"Enable sources in VANTREL > Live NDI Output";
constexpr wchar_t VIEW_SOURCE_TEXT[] = L"View source";
constexpr wchar_t CONTROL_AVAILABLE_TEXT[] = L"Viewport camera controls (local / LAN)";
constexpr wchar_t VIDEO_ONLY_TEXT[] = L"Video only - select a controllable viewport";
constexpr wchar_t DRAG_HINT[] = L"Drag: look | Shift / middle drag: pan";
constexpr wchar_t ORBIT_ZOOM_HINT[] = L"Ctrl + drag: orbit selection | Wheel: zoom";
constexpr wchar_t MOVE_HINT[] = L"Alt + drag / title bar: move window";
constexpr wchar_t SHOW_SELECTOR_TEXT[] = L"Show source selector";
constexpr wchar_t HIDE_SELECTOR_TEXT[] = L"Hide source selector";

uint32_t CheckedIf(bool checked) {
    return checked ? MENU_FLAG_CHECKED : MENU_FLAG_NONE;
}

MenuEntry Separator() {
    return {L"", IDM_NONE, MENU_FLAG_SEPARATOR};
}

// Disabled alone, not grayed: the line reads as information, and cannot be chosen.
MenuEntry InformationLine(const wchar_t* text) {
    return {text, IDM_NONE, MENU_FLAG_DISABLED};
}

}  // namespace

PopupMenuItems BuildPopupMenuItems(const std::vector<std::string>& listed,
                                   const std::string& requested,
                                   bool controlAvailable,
                                   bool compact) {
    PopupMenuItems menu;
    menu.sources.push_back({AUTOMATIC_SOURCE_TEXT, IDM_SOURCE_AUTOMATIC, CheckedIf(requested.empty())});
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // Full names decide the check mark: two names may share a label and differ only in their tags.
        menu.sources.push_back(
            {SourceLabel(listed[i]), IDM_SOURCE_FIRST + static_cast<uint32_t>(i), CheckedIf(listed[i] == requested)});
    }
    if (listed.empty()) {
        menu.sources.push_back(InformationLine(NO_SOURCES_HINT));
    }

    menu.top.push_back({VIEW_SOURCE_TEXT, IDM_NONE, MENU_FLAG_POPUP});
    menu.top.push_back(Separator());
    menu.top.push_back(InformationLine(controlAvailable ? CONTROL_AVAILABLE_TEXT : VIDEO_ONLY_TEXT));
    menu.top.push_back(InformationLine(DRAG_HINT));
    menu.top.push_back(InformationLine(ORBIT_ZOOM_HINT));
    menu.top.push_back(InformationLine(MOVE_HINT));
    menu.top.push_back(Separator());
    menu.top.push_back({compact ? SHOW_SELECTOR_TEXT : HIDE_SELECTOR_TEXT, IDM_TOGGLE_SELECTOR, MENU_FLAG_NONE});
    return menu;
}

int MenuChoiceToSelectorIndex(int32_t cmd, std::size_t listedCount) {
    // Both bounds included; the list may have changed while the menu was open, and the id is mapped
    // through what it holds now.
    const int64_t first = IDM_SOURCE_AUTOMATIC;
    const int64_t last = first + static_cast<int64_t>(listedCount);
    if (cmd < first || cmd > last) {
        return -1;
    }
    return static_cast<int>(cmd - first);
}
