/*
 * Launches the viewer against a chosen runtime folder, finds its window by class and process id,
 * then drives and reads it from outside through window messages and screen captures. Start has to
 * succeed first, since the later calls work on the process and window handle it stores. What the
 * screen should show is worked out independently of the viewer: the text lines are rendered again
 * and compared pixel for pixel, and FitRectangle gives the area that PictureFaults checks. Waits
 * for the window and the text go through WaitUntil, which polls.
 */
#include "tests/e2e/viewer_app.h"

#include <cstdlib>

#include "tests/e2e/wine_workarounds.h"
#include "tests/ndi_double/listed_names.h"

namespace {

constexpr DWORD WINDOW_TIMEOUT_MS = 10000;
constexpr DWORD POLL_MS = 20;
constexpr UINT ANSWER_TIMEOUT_MS = 2000;
constexpr int BLEND_ROWS = 2;

// Travels through EnumWindows as its LPARAM: the process and class go in, and `found` comes back,
// still null when no window matched.
struct FindContext {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match. Visibility is part of the match, so a
// window created but not yet shown is passed over until a later poll.
BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM param) {
    FindContext* context = reinterpret_cast<FindContext*>(param);
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == context->processId && wcscmp(className, context->className) == 0 && IsWindowVisible(hwnd)) {
        context->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The first visible top-level window of that class and process, or null.
HWND VisibleWindowOf(DWORD processId, const wchar_t* className) {
    FindContext context{processId, className, nullptr};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

// Takes hidden windows too and does not stop at a match, because a leftover viewer counts whether
// or not it is shown.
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

// Compares the three low bytes one by one and ignores the top byte. With a tolerance of 3,
// 0x102030 and 0x102333 are close (differences 0, 3, 3), while 0x102034 is not (4). The casts to
// int come before the subtraction, which would wrap around in unsigned arithmetic.
bool ColoursClose(COLORREF a, COLORREF b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

// Never less than 1, so a client area no taller than the band still gives a usable height: 300
// gives 256, 40 gives 1.
int PictureHeight(int clientHeight, int band = BAND_HEIGHT) {
    return clientHeight - band > 1 ? clientHeight - band : 1;
}

}  // namespace

std::wstring NormalRuntimeFolder() {
    return NdiDoubleFolder(L"normal");
}

std::wstring ListedLabel(const std::string& sentLabel) {
    return WidenAscii(ListedSourceName(ThisMachineName(), sentLabel));
}

EmptyFolder::EmptyFolder(const wchar_t* stem) : path_(UniqueTempPath(stem, L"")) {
    CreateDirectoryW(path_.c_str(), nullptr);
}

EmptyFolder::~EmptyFolder() {
    RemoveDirectoryW(path_.c_str());
}

// The condition is tested before the clock, so a timeout of 0 still tests it once, and it gets one
// more look after the last sleep.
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

bool ViewerApp::Start(const std::wstring& runtimeFolder, const std::wstring& exe) {
    // Only the folder under test may offer a runtime.
    const EnvironmentChanges environment = {
        {L"NDI_RUNTIME_DIR_V6", runtimeFolder}, {L"NDI_RUNTIME_DIR_V5", L""}, {L"ProgramFiles", L"C:\\nowhere"}};
    // Cleared first so that a failed start does not leave the handle of an earlier window behind.
    window_ = nullptr;
    LetViewerWindowsCloseAtOnce();
    if (!process_.Start(exe.empty() ? ExecutableFolder() + L"hoverpane.exe" : exe, {}, environment)) {
        return false;
    }
    // The poll also ends when the process dies, which saves waiting out the timeout. The check of
    // `window_` after it then tells a shown window from an early exit.
    return WaitUntil(
               [&] {
                   window_ = VisibleWindowOf(process_.Id(), VIEWER_CLASS);
                   return window_ != nullptr || !process_.Running();
               },
               WINDOW_TIMEOUT_MS) &&
           window_ != nullptr;
}

HWND ViewerApp::Selector() const {
    return FindWindowExW(window_, nullptr, L"ComboBox", nullptr);
}

HWND ViewerApp::PinButton() const {
    return FindWindowExW(window_, nullptr, L"Button", nullptr);
}

// A popup menu is a top-level window of its own, so it is looked up by process and not among the
// children of `window_`.
HWND ViewerApp::MenuWindow() const {
    return VisibleWindowOf(process_.Id(), L"#32768");
}

bool ViewerApp::Topmost() const {
    return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool ViewerApp::SelectorDropped() const {
    return SendMessageW(Selector(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

RECT ViewerApp::ChildInClient(HWND child) const {
    RECT rect = {};
    GetWindowRect(child, &rect);
    // The count of 2 makes the call treat the RECT as two points, its top-left and bottom-right
    // corners; the null source window stands for screen coordinates.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT ViewerApp::ClientOnScreen() const {
    RECT client = ClientSize(window_);
    POINT origin = {0, 0};
    ClientToScreen(window_, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

Pixels ViewerApp::CaptureClient() const {
    return CaptureScreen(ClientOnScreen());
}

// The window's position is read again at each call, so a capture stays right after the window has
// moved.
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
        // One more character than the text, for the terminator. An error length of -1 counts as 0,
        // which leaves an empty item.
        std::wstring item(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        // The selector belongs to another process, but the system itself carries the text across
        // for standard control messages, so a pointer into this process works.
        SendMessageW(selector, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&item[0]));
        item.resize(wcslen(item.c_str()));
        items.push_back(item);
    }
    return items;
}

int ViewerApp::SelectedItem() const {
    return static_cast<int>(SendMessageW(Selector(), CB_GETCURSEL, 0, 0));
}

bool ViewerApp::ChooseSelectorItem(int item) const {
    const HWND selector = Selector();
    DWORD_PTR result = 0;
    // CB_SETCURSEL sends no notification: the user's choice brings the one the window acts on.
    SendMessageTimeoutW(selector, CB_SETCURSEL, static_cast<WPARAM>(item), 0, SMTO_ABORTIFHUNG, ANSWER_TIMEOUT_MS,
                        &result);
    // WM_COMMAND from a control carries its id in the low word, the notification code in the high
    // word and the control's handle in the LPARAM.
    const WPARAM command = MAKEWPARAM(GetDlgCtrlID(selector), CBN_SELCHANGE);
    return SendMessageTimeoutW(window_, WM_COMMAND, command, reinterpret_cast<LPARAM>(selector), SMTO_ABORTIFHUNG,
                               ANSWER_TIMEOUT_MS, &result) != 0;
}

// For a client area of 640 x 300 the picture is 256 high and its middle is at 44 + 128 = 172,
// giving {20, 142, 620, 172} here and {20, 177, 620, 202} for the status line. The heights, 30 and
// 25, must match those rendered in WaitForWaitingStatus.
RECT ViewerApp::TitleLine() const {
    const RECT client = ClientSize(window_);
    const int cy = BAND_HEIGHT + PictureHeight(client.bottom) / 2;
    return RECT{20, cy - 30, client.right - 20, cy};
}

RECT ViewerApp::StatusLine() const {
    const RECT client = ClientSize(window_);
    const int cy = BAND_HEIGHT + PictureHeight(client.bottom) / 2;
    return RECT{20, cy + 5, client.right - 20, cy + 30};
}

bool ViewerApp::ShowsWaitingStatus(const std::wstring& status) const {
    std::string ignored;
    return WaitForWaitingStatus(status, 0, ignored);
}

// The rectangles and the wanted pixels are made once, before the wait, so the window must keep its
// size until this returns. `why` is filled on success too, with the counts of the last comparison.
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
    // Posted, not sent, so a viewer that is slow to handle it cannot block this call beyond
    // `timeoutMs`.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return process_.WaitExit(timeoutMs, exitCode);
}

// Tries the full width first and falls back to the full height when that is too tall. A 1920 x
// 1080 frame without a ratio in 640 x 300 below a band of 44 would be 360 high, but only 256 fit;
// the width becomes 455 and the result {92, 44, 547, 300}. Fractions are cut off, so an odd spare
// pixel ends up on the right or at the bottom.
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

std::string PictureFaults(const Pixels& client,
                          const RECT& fit,
                          int band,
                          COLORREF upper,
                          COLORREF lower,
                          int tolerance) {
    std::string faults;
    size_t count = 0;
    // Counts every fault but spells out only the first five, which keeps the message short and its
    // total complete.
    auto fault = [&](int x, int y, COLORREF wanted) {
        if (++count <= 5) {
            faults += "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + ColourText(client.At(x, y)) +
                      " not " + ColourText(wanted) + "; ";
        }
    };
    // In compact mode the band is 0 and there is no separator; without the test on `band` the loop
    // would read row -1.
    for (int x = 0; band > 0 && x < client.width; ++x) {
        if (client.At(x, band - 1) != SEPARATOR_COLOUR) {
            fault(x, band - 1, SEPARATOR_COLOUR);
        }
    }
    // With a fit from 44 to 300 the middle is 172, and rows 170 to 174 are skipped when the two
    // halves differ in colour.
    const int middle = fit.top + (fit.bottom - fit.top) / 2;
    for (int y = band; y < client.height; ++y) {
        for (int x = 0; x < client.width; ++x) {
            const bool inside = x >= fit.left && x < fit.right && y >= fit.top && y < fit.bottom;
            // Rows this close to the middle of a two-coloured frame may blend the halves when scaled.
            if (inside && upper != lower && std::abs(y - middle) <= BLEND_ROWS) {
                continue;
            }
            const COLORREF wanted = !inside ? BLACK : y < middle ? upper : lower;
            // The tolerance covers the frame's own pixels only; the black around it must match
            // exactly.
            if (!ColoursClose(client.At(x, y), wanted, inside ? tolerance : 0)) {
                fault(x, y, wanted);
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels wrong: " + faults;
}
