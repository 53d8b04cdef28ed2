// What the menu reader's hook and the test that installs it agree on.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Sent to the menu window with the test's process id as wParam.
constexpr wchar_t MENU_READER_MESSAGE[] = L"HoverpaneTests.ReadMenu";
constexpr size_t MENU_READER_BYTES = 64 * 1024;

// The mapping the hook writes the items into: one line an item, "depth\tstate\tid\ttext", submenus after
// their popup item.
inline std::wstring MenuReaderMappingName(DWORD testProcessId) {
    return L"Local\\HoverpaneTests.Menu." + std::to_wstring(testProcessId);
}
