/*
 * Reads another process's popup menu by having code run inside that process. A shared memory block
 * is created, the DLL's hook is set on the menu window's thread, and a registered message carrying
 * this process's id makes the hook write the items there as text. The text is then parsed into a
 * tree. The block must exist before the message goes out, because the hook only opens it by name.
 */
#include "tests/e2e/menu_readback.h"

#include <sstream>

#include "tests/e2e/menu_reader_hook.h"
#include "tests/test_support.h"

namespace {

constexpr UINT READ_TIMEOUT_MS = 3000;

class Mapping {
  public:
    Mapping()
        : handle_(CreateFileMappingW(INVALID_HANDLE_VALUE,
                                     nullptr,
                                     PAGE_READWRITE,
                                     0,
                                     MENU_READER_BYTES,
                                     MenuReaderMappingName(GetCurrentProcessId()).c_str())) {}
    ~Mapping() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    // Fresh pages are zero-filled, so if the hook wrote nothing this gives an empty string.
    std::wstring Text() const {
        const wchar_t* view = static_cast<const wchar_t*>(MapViewOfFile(handle_, FILE_MAP_READ, 0, 0, 0));
        if (view == nullptr) {
            return std::wstring();
        }
        std::wstring text(view);
        UnmapViewOfFile(view);
        return text;
    }

  private:
    HANDLE handle_;
};

// Lines "depth\tstate\tid\ttext" into a tree; a line one deeper belongs to the last item above it.
std::vector<MenuItemSeen> ParseItems(const std::wstring& text) {
    std::vector<MenuItemSeen> top;
    std::wistringstream lines(text);
    std::wstring line;
    while (std::getline(lines, line)) {
        std::wistringstream fields(line);
        int depth = 0;
        MenuItemSeen item;
        wchar_t tab = 0;
        fields >> depth >> item.state >> item.id;
        // Eats the tab after the id, so the rest of the line, including further tabs, becomes the
        // text.
        fields.get(tab);
        std::getline(fields, item.text);
        std::vector<MenuItemSeen>* level = &top;
        // With depths 0, 1, 0, 1 the last line goes under the second top item. The empty check
        // keeps a line without a parent at the deepest level reached.
        for (int d = 0; d < depth && !level->empty(); ++d) {
            level = &level->back().submenu;
        }
        level->push_back(item);
    }
    return top;
}

}  // namespace

bool ReadOpenMenu(HWND menuWindow, std::vector<MenuItemSeen>& items, std::string& why) {
    items.clear();
    const HMODULE reader = LoadLibraryW((ExecutableFolder() + L"menu_reader_hook.dll").c_str());
    const HOOKPROC hook =
        reader ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(reader, "MenuReaderHook")))
               : nullptr;
    if (hook == nullptr) {
        why = "menu_reader_hook.dll or its hook is missing";
        return false;
    }
    Mapping mapping;
    // A hook on the viewer's thread: the system loads the module into the viewer to call it there.
    const HHOOK installed =
        SetWindowsHookExW(WH_CALLWNDPROC, hook, reader, GetWindowThreadProcessId(menuWindow, nullptr));
    DWORD_PTR ignored = 0;
    // The hook runs before the window procedure gets the message, so a reply means the text is
    // already written.
    const bool answered =
        installed != nullptr &&
        SendMessageTimeoutW(menuWindow, RegisterWindowMessageW(MENU_READER_MESSAGE), GetCurrentProcessId(), 0,
                            SMTO_ABORTIFHUNG, READ_TIMEOUT_MS, &ignored) != 0;
    if (installed != nullptr) {
        UnhookWindowsHookEx(installed);
    }
    if (!answered) {
        why = installed == nullptr ? "no hook on the viewer's thread" : "the menu window did not answer";
        return false;
    }
    items = ParseItems(mapping.Text());
    // A block left empty also ends here.
    if (items.empty()) {
        why = "the hook wrote no item";
        return false;
    }
    return true;
}
