// The real hoverpane.exe under test: started with a chosen runtime folder and looked at from outside,
// as a user would see it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/screen_check.h"
#include "tests/sim_host/sim_host_launch.h"

constexpr wchar_t VIEWER_CLASS[] = L"VantrelHoverpane";
constexpr wchar_t VIEWER_TITLE[] = L"VANTREL Hoverpane";
constexpr int BAND_HEIGHT = 44;

// The viewer's palette, as COLORREF values.
constexpr COLORREF BACKGROUND_COLOUR = 0x201912;
constexpr COLORREF CONTROL_COLOUR = 0x30261B;
constexpr COLORREF TITLE_COLOUR = 0xEEE9E6;
constexpr COLORREF STATUS_COLOUR = 0xAB9B85;
constexpr COLORREF SEPARATOR_COLOUR = 0x857300;
constexpr COLORREF PINNED_COLOUR = 0xFFE500;
constexpr COLORREF BLACK = 0x000000;

// Where the band's icon is drawn, 28 x 28, in client coordinates.
constexpr RECT ICON_RECT = {8, 7, 36, 35};

constexpr UINT TITLE_FORMAT = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr UINT STATUS_FORMAT = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// <bin>\ndi\normal: the working runtime double.
std::wstring NormalRuntimeFolder();

// What the viewer shows for a source that a host on this machine sends as `sentLabel`, a name without tags.
std::wstring ListedLabel(const std::string& sentLabel);

// An empty folder in the temporary folder, named after `stem`, removed again at the end of its scope.
class EmptyFolder {
  public:
    explicit EmptyFolder(const wchar_t* stem = L"hoverpane-no-runtime");
    ~EmptyFolder();
    EmptyFolder(const EmptyFolder&) = delete;
    EmptyFolder& operator=(const EmptyFolder&) = delete;
    const std::wstring& Path() const { return path_; }

  private:
    std::wstring path_;
};

// Polls `condition` every 20 ms until it holds or `timeoutMs` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

class ViewerApp {
  public:
    // Starts hoverpane.exe (the built one, or `exe`) looking for the runtime only in `runtimeFolder` and
    // waits up to 10 s for its window to be shown. False when the process did not start or showed no window.
    bool Start(const std::wstring& runtimeFolder, const std::wstring& exe = std::wstring());

    HWND Window() const { return window_; }
    HWND Selector() const;
    HWND PinButton() const;
    // The popup menu's window (class "#32768") while one is shown, else null.
    HWND MenuWindow() const;
    // Whether the window is topmost now.
    bool Topmost() const;
    // Whether the selector's list is dropped down now.
    bool SelectorDropped() const;
    // A child control's rectangle in the window's client coordinates.
    RECT ChildInClient(HWND child) const;
    ChildProcess& Process() { return process_; }

    // The client area in screen coordinates.
    RECT ClientOnScreen() const;
    // The client area's pixels, top-left first.
    Pixels CaptureClient() const;
    // A rectangle in client coordinates, read from the screen.
    Pixels CaptureClientRect(const RECT& clientRect) const;

    std::vector<std::wstring> SelectorItems() const;
    int SelectedItem() const;
    // What a user does in the selector: choose item `item` of whatever it lists now. False when the window
    // did not answer the selector's notification within 2 s.
    bool ChooseSelectorItem(int item) const;

    // The status lines as drawn while no fresh frame is held.
    RECT TitleLine() const;
    RECT StatusLine() const;
    // Whether the title line shows "WAITING FOR SIGNAL" and the status line `status`, pixel for pixel.
    bool ShowsWaitingStatus(const std::wstring& status) const;
    // Waits up to `timeoutMs` for that; on failure the numbers of differing pixels are in `why`.
    bool WaitForWaitingStatus(const std::wstring& status, DWORD timeoutMs, std::string& why) const;

    // Sends WM_CLOSE and waits up to `timeoutMs` for the process to end.
    bool Close(DWORD timeoutMs, DWORD& exitCode);

  private:
    ChildProcess process_;
    HWND window_ = nullptr;
};

// The viewer windows of class VIEWER_CLASS that exist now, of any process.
std::vector<HWND> ViewerWindows();

// Where the viewer draws a frame in a client area of W x H below a band `band` high (0 in compact mode):
// the fit with the frame's declared ratio, or width / height when that is not positive.
RECT FitRectangle(int clientWidth,
                  int clientHeight,
                  int frameWidth,
                  int frameHeight,
                  float aspect,
                  int band = BAND_HEIGHT);

// What is wrong with the client area when the frame should fill `fit` below a band `band` high (0 in
// compact mode): its upper half `upper` and lower half `lower` (the same for a solid frame), black around
// it, the band's separator in its last row; "" when nothing is. The frame's pixels may be off by
// `tolerance` in each channel, for a source whose runtime compresses the picture.
std::string PictureFaults(const Pixels& client,
                          const RECT& fit,
                          int band,
                          COLORREF upper,
                          COLORREF lower,
                          int tolerance = 0);
