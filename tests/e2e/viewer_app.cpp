#include "tests/e2e/viewer_app.h"

namespace {

constexpr DWORD WINDOW_TIMEOUT_MS = 10000;
constexpr DWORD POLL_MS = 20;

struct FindContext {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM param) {
    FindContext* context = reinterpret_cast<FindContext*>(param);
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == context->processId && wcscmp(className, VIEWER_CLASS) == 0 && IsWindowVisible(hwnd)) {
        context->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectViewer(HWND hwnd, LPARAM param) {
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    if (wcscmp(className, VIEWER_CLASS) == 0) {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    }
    return TRUE;
}

RECT ClientSize(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    return client;
}

int PictureHeight(int clientHeight, int band = BAND_HEIGHT) {
    return clientHeight - band > 1 ? clientHeight - band : 1;
}

// Without a window manager (the tests' Xvfb) Wine waits 2 s for one to withdraw every top-level window
// it hides, so a closing viewer would linger. While these tests run, the viewer's windows are not handed
// to a window manager (Wine's per-program "Managed" setting); the setting goes again at exit.
class UnmanagedViewerWindows {
  public:
    void Apply() {
        if (applied || GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
            return;
        }
        applied = true;
        HKEY existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, APP_KEY, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            RegCloseKey(existing);  // someone set this program up on purpose: leave it
            return;
        }
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, DRIVER_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            return;
        }
        created = true;
        const wchar_t no[] = L"N";
        RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof(no));
        RegCloseKey(key);
    }
    ~UnmanagedViewerWindows() {
        if (created) {
            RegDeleteTreeW(HKEY_CURRENT_USER, APP_KEY);
        }
    }

  private:
    static constexpr const wchar_t* APP_KEY = L"Software\\Wine\\AppDefaults\\hoverpane.exe";
    static constexpr const wchar_t* DRIVER_KEY = L"Software\\Wine\\AppDefaults\\hoverpane.exe\\X11 Driver";
    bool applied = false;
    bool created = false;
};

UnmanagedViewerWindows g_unmanaged;

}  // namespace

std::wstring NormalRuntimeFolder() {
    return BinFolder() + L"ndi\\normal";
}

EmptyFolder::EmptyFolder() : path(UniqueTempPath(L"hoverpane-no-runtime", L"")) {
    CreateDirectoryW(path.c_str(), nullptr);
}

EmptyFolder::~EmptyFolder() {
    RemoveDirectoryW(path.c_str());
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(POLL_MS);
    }
}

std::vector<HWND> ViewerWindows() {
    std::vector<HWND> windows;
    EnumWindows(CollectViewer, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool ViewerApp::Start(const std::wstring& runtimeFolder) {
    // Only the folder under test may offer a runtime.
    const EnvironmentChanges environment = {
        {L"NDI_RUNTIME_DIR_V6", runtimeFolder}, {L"NDI_RUNTIME_DIR_V5", L""}, {L"ProgramFiles", L"C:\\nowhere"}};
    window = nullptr;
    g_unmanaged.Apply();
    if (!process.Start(BinFolder() + L"hoverpane.exe", {}, environment)) {
        return false;
    }
    return WaitUntil(
               [&] {
                   FindContext context{process.Id(), nullptr};
                   EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&context));
                   window = context.found;
                   return window != nullptr || !process.Running();
               },
               WINDOW_TIMEOUT_MS) &&
           window != nullptr;
}

HWND ViewerApp::Selector() const {
    return FindWindowExW(window, nullptr, L"ComboBox", nullptr);
}

HWND ViewerApp::PinButton() const {
    return FindWindowExW(window, nullptr, L"Button", nullptr);
}

RECT ViewerApp::ClientOnScreen() const {
    RECT client = ClientSize(window);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

Pixels ViewerApp::CaptureClient() const {
    return CaptureScreen(ClientOnScreen());
}

Pixels ViewerApp::CaptureClientRect(const RECT& clientRect) const {
    const RECT client = ClientOnScreen();
    RECT rect = clientRect;
    OffsetRect(&rect, client.left, client.top);
    return CaptureScreen(rect);
}

std::vector<std::wstring> ViewerApp::SelectorItems() const {
    std::vector<std::wstring> items;
    const HWND selector = Selector();
    const LRESULT count = SendMessageW(selector, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(selector, CB_GETLBTEXTLEN, i, 0);
        std::wstring item(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        SendMessageW(selector, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&item[0]));
        item.resize(wcslen(item.c_str()));
        items.push_back(item);
    }
    return items;
}

int ViewerApp::SelectedItem() const {
    return static_cast<int>(SendMessageW(Selector(), CB_GETCURSEL, 0, 0));
}

RECT ViewerApp::TitleLine() const {
    const RECT client = ClientSize(window);
    const int cy = BAND_HEIGHT + PictureHeight(client.bottom) / 2;
    return RECT{20, cy - 30, client.right - 20, cy};
}

RECT ViewerApp::StatusLine() const {
    const RECT client = ClientSize(window);
    const int cy = BAND_HEIGHT + PictureHeight(client.bottom) / 2;
    return RECT{20, cy + 5, client.right - 20, cy + 30};
}

bool ViewerApp::ShowsWaitingStatus(const std::wstring& status) const {
    std::string ignored;
    return WaitForWaitingStatus(status, 0, ignored);
}

bool ViewerApp::WaitForWaitingStatus(const std::wstring& status, DWORD timeoutMs, std::string& why) const {
    const RECT title = TitleLine();
    const RECT line = StatusLine();
    const int width = title.right - title.left;
    const Pixels wantedTitle =
        RenderTextLine(L"WAITING FOR SIGNAL", -23, 600, TITLE_COLOUR, BLACK, width, 30, TITLE_FORMAT);
    const Pixels wantedStatus = RenderTextLine(status, -16, 400, STATUS_COLOUR, BLACK, width, 25, STATUS_FORMAT);
    size_t titleDifferences = 0;
    size_t statusDifferences = 0;
    const bool shown = WaitUntil(
        [&] {
            titleDifferences = CountDifferences(CaptureClientRect(title), wantedTitle);
            statusDifferences = CountDifferences(CaptureClientRect(line), wantedStatus);
            return titleDifferences == 0 && statusDifferences == 0;
        },
        timeoutMs);
    why = "title line: " + std::to_string(titleDifferences) +
          " pixels differ, status line: " + std::to_string(statusDifferences) + " pixels differ";
    return shown;
}

bool ViewerApp::Close(DWORD timeoutMs, DWORD& exitCode) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return process.WaitExit(timeoutMs, exitCode);
}

RECT FitRectangle(int clientWidth, int clientHeight, int frameWidth, int frameHeight, float aspect, int band) {
    const int vh = PictureHeight(clientHeight, band);
    const float a = aspect > 0.0f ? aspect : static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
    int dw = clientWidth;
    int dh = static_cast<int>(static_cast<float>(clientWidth) / a);
    if (dh > vh) {
        dh = vh;
        dw = static_cast<int>(static_cast<float>(vh) * a);
    }
    const int x = (clientWidth - dw) / 2;
    const int y = band + (vh - dh) / 2;
    return RECT{x, y, x + dw, y + dh};
}
