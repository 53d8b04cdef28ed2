// What the selector, the pin button and the popup menu do to the request, the pin and compact mode.
#include "app/menu.h"

#include <string>

#include "app/menu_items.h"
#include "app/selector_list.h"
#include "app/window_globals.h"
#include "app/window_modes.h"
#include "camera/camera_control.h"

static_assert(MENU_FLAG_NONE == MF_STRING, "menu flags");
static_assert(MENU_FLAG_DISABLED == MF_DISABLED, "menu flags");
static_assert(MENU_FLAG_CHECKED == MF_CHECKED, "menu flags");
static_assert(MENU_FLAG_POPUP == MF_POPUP, "menu flags");
static_assert(MENU_FLAG_SEPARATOR == MF_SEPARATOR, "menu flags");

namespace {

void OnSourceSelected(HWND hwnd) {
    EndDrag();
    const auto item = static_cast<int32_t>(SendMessageW(g_sourceCombo, CB_GETCURSEL, 0, 0));
    g_requestedSource = SourceForSelectorItem(g_listedSources, item);
    // Every time, also for the same name: the receiver ignores an unchanged request.
    g_receiver.Select(g_requestedSource);
    // Until the next refresh brings a frame of the chosen source, no camera drag can start on the old one.
    g_snapshot.frame.reset();
    SetFocus(hwnd);
}

void OnPinToggled(HWND hwnd) {
    g_pinned = !g_pinned;
    InvalidateRect(g_pinButton, nullptr, TRUE);
    ApplyPinnedZOrder(hwnd, 0);
    SetFocus(hwnd);
}

void AppendItems(HMENU menu, const std::vector<MenuEntry>& items, HMENU submenu) {
    for (const MenuEntry& item : items) {
        const UINT_PTR id = (item.flags & MF_POPUP) != 0 ? reinterpret_cast<UINT_PTR>(submenu) : item.id;
        // Texts go in unchanged; a separator takes no text.
        AppendMenuW(menu, item.flags, id, (item.flags & MF_SEPARATOR) != 0 ? nullptr : item.text.c_str());
    }
}

}  // namespace

LRESULT OnCommand(HWND hwnd, WPARAM wParam) {
    const WORD controlId = LOWORD(wParam);
    const WORD notification = HIWORD(wParam);
    if (controlId == IDC_SOURCE_COMBO && notification == CBN_SELCHANGE) {
        OnSourceSelected(hwnd);
    } else if (controlId == IDC_PIN_BUTTON) {
        // Whatever the notification: every command from the button toggles.
        OnPinToggled(hwnd);
    }
    return 0;
}

LRESULT OnRButtonUp(HWND hwnd) {
    // Built anew on every release, so texts and check marks are those of this moment.
    const PopupMenuItems items =
        BuildPopupMenuItems(g_listedSources, g_requestedSource, CameraControlAvailable(g_snapshot), g_compact);
    HMENU top = CreatePopupMenu();
    HMENU sources = CreatePopupMenu();
    AppendItems(sources, items.sources, nullptr);
    AppendItems(top, items.top, sources);

    // The cursor now, not the point the message carries.
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    // Our own loop runs meanwhile: the refresh may rebuild the list and the selector while the menu is open.
    const int32_t cmd = TrackPopupMenu(top, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, hwnd, nullptr);
    // The submenu goes with it, before anything is acted upon.
    DestroyMenu(top);

    if (cmd == static_cast<int32_t>(IDM_TOGGLE_SELECTOR)) {
        SetCompactMode(hwnd, !g_compact);
        return 0;
    }
    const int item = MenuChoiceToSelectorIndex(cmd, g_listedSources.size());
    if (item >= 0) {
        // CB_SETCURSEL notifies nobody, so the selection change is sent by hand and runs to its end here.
        SendMessageW(g_sourceCombo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_SOURCE_COMBO, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(g_sourceCombo));
    }
    return 0;
}
