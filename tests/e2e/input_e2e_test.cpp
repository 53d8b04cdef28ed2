// The viewer steered by real input (SendInput), with the simulated host's command log as the witness:
// drags and the wheel become camera commands on the mailslot or over UDP, and the window's own
// controls (Alt moves, compact mode, the pin, the popup menu, the selector) act as a user expects.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/app/expected_menu.h"
#include "tests/e2e/camera_drags.h"
#include "tests/e2e/input_driver.h"
#include "tests/e2e/menu_readback.h"
#include "tests/e2e/viewer_test.h"
#include "tests/e2e/wine_workarounds.h"

namespace {

constexpr COLORREF FIRST_COLOUR = RGB(0x2A, 0x8C, 0xD2);
constexpr COLORREF SECOND_COLOUR = RGB(0x3C, 0xB4, 0x46);
const std::wstring SOLID_ARG = L"--solid=2A8CD2,3CB446";
constexpr COLORREF UNPINNED_COLOUR = 0xC3B9AA;
// 4:3 in a client area wider than that, so the picture fills the area's height: in compact mode it
// starts at row 0.
constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr DWORD PICTURE_TIMEOUT_MS = 8000;
constexpr DWORD COMMAND_TIMEOUT_MS = 2000;
constexpr DWORD UI_TIMEOUT_MS = 3000;

constexpr int MODE_LOOK = 1;
constexpr int MODE_PAN = 2;
constexpr int MODE_ORBIT = 3;
constexpr int MODE_ZOOM = 4;

// A point on the band's icon, where a press reaches the window itself and no control.
constexpr POINT ICON_POINT = {ICON_RECT.left + 20, ICON_RECT.top + 13};

std::string Number(int value) {
    return std::to_string(value);
}

class ViewerInput : public ViewerTest {
  protected:
    void SetUp() override {
        ViewerTest::SetUp();
        cameraId = UniqueCameraId();
        port = FreeUdpPort();
    }

    void TearDown() override {
        input.ReleaseAll();
        StopBoth();
    }

    void StopBoth() {
        if (app.Process().Running()) {
            DWORD code = 0;
            EXPECT_TRUE(app.Close(3000, code)) << "the viewer did not close";
        }
        host.Kill();
    }

    // The host publishing this run's viewports in FRAME_WIDTH x FRAME_HEIGHT solid colours, and the
    // viewer started beside it.
    bool StartHostAndViewer(const std::vector<std::wstring>& more) {
        std::vector<std::wstring> args = {
            L"--camera=" + WidenAscii(cameraId), L"--port=" + std::to_wstring(port),
            L"--size=" + std::to_wstring(FRAME_WIDTH) + L"x" + std::to_wstring(FRAME_HEIGHT), L"--fps=30", SOLID_ARG};
        args.insert(args.end(), more.begin(), more.end());
        if (!host.Start(args)) {
            ADD_FAILURE() << host.Failure();
            return false;
        }
        if (!app.Start(NormalRuntimeFolder())) {
            ADD_FAILURE() << "no viewer window";
            return false;
        }
        return true;
    }

    // Both started, and the picture shows `colour`: camera control is available from now on.
    bool StartWithPicture(const std::vector<std::wstring>& more, COLORREF colour = FIRST_COLOUR) {
        return StartHostAndViewer(more) && WaitForPicture(colour);
    }

    RECT ClientSize() const {
        RECT client = {};
        GetClientRect(app.Window(), &client);
        return client;
    }

    bool WaitForPicture(COLORREF colour) {
        const bool shown = WaitUntil([&] { return ClientPixel(PictureMiddle()) == colour; }, PICTURE_TIMEOUT_MS);
        EXPECT_TRUE(shown) << "picture middle is " << ColourText(ClientPixel(PictureMiddle())) << ", not "
                           << ColourText(colour);
        return shown;
    }

    POINT PictureMiddle() const {
        const RECT client = ClientSize();
        return POINT{client.right / 2, BAND_HEIGHT + (client.bottom - BAND_HEIGHT) / 2};
    }

    POINT OnScreen(POINT client) const {
        ClientToScreen(app.Window(), &client);
        return client;
    }

    COLORREF ClientPixel(POINT p) const {
        const RECT one = {p.x, p.y, p.x + 1, p.y + 1};
        return app.CaptureClientRect(one).At(0, 0);
    }

    bool MoveToClient(POINT client) { return input.MoveTo(OnScreen(client)); }

    std::vector<std::string> SettledLog() {
        return ::SettledLog([&] { return host.LogLines(); }, COMMAND_TIMEOUT_MS);
    }

    // A drag from the picture's middle, waiting after each step for the command it must bring.
    std::vector<POINT> DragSteps(DWORD button, const std::vector<WORD>& keys, const std::vector<POINT>& steps) {
        return ::DragSteps(
            input, OnScreen(PictureMiddle()), button, keys, steps, [&] { return host.LogLines(); }, COMMAND_TIMEOUT_MS);
    }

    HWND OpenMenu() {
        input.Click(MOUSEEVENTF_RIGHTDOWN);
        HWND menu = nullptr;
        WaitUntil([&] { return (menu = app.MenuWindow()) != nullptr; }, UI_TIMEOUT_MS);
        return menu;
    }

    bool MenuOpen() const { return app.MenuWindow() != nullptr; }

    GUITHREADINFO ViewerThreadInfo() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetWindowThreadProcessId(app.Window(), nullptr), &info);
        return info;
    }

    DWORD ViewerThreadFlags() const { return ViewerThreadInfo().flags; }

    // The window of the viewer's thread that has the keyboard focus.
    HWND FocusOfViewer() const { return ViewerThreadInfo().hwndFocus; }

    bool WaitForCompact(bool compact) {
        return WaitUntil(
            [&] {
                return (IsWindowVisible(app.Selector()) == 0) == compact &&
                       (IsWindowVisible(app.PinButton()) == 0) == compact;
            },
            UI_TIMEOUT_MS);
    }

    // What is wrong with the client area when the picture should fill the fit for a band `band` high;
    // "" when nothing is.
    std::string PictureFaults(int band) const {
        const Pixels client = app.CaptureClient();
        const RECT fit = FitRectangle(client.width, client.height, FRAME_WIDTH, FRAME_HEIGHT, 0.0f, band);
        return ::PictureFaults(client, fit, band, FIRST_COLOUR, FIRST_COLOUR);
    }

    bool WaitForPictureLayout(int band, std::string& why) const {
        return WaitUntil([&] { return (why = PictureFaults(band)).empty(); }, UI_TIMEOUT_MS);
    }

    std::string MailslotOrigin() const { return "mailslot camera=" + cameraId; }

    std::string cameraId;
    uint16_t port = 0;
    SimHost host;
    InputDriver input;
};

const std::vector<POINT> STEPS = {{12, 0}, {0, 9}, {-7, 5}, {25, -14}, {-3, -3}};

struct DragCase {
    const char* what;
    std::vector<WORD> keys;
    DWORD button;
    int mode;
};

TEST_F(ViewerInput, DragsOverThePictureSendTheMovedPixelsInTheirMode) {
    ASSERT_TRUE(StartWithPicture({}));
    const DragCase cases[] = {
        {"left drag looks", {}, MOUSEEVENTF_LEFTDOWN, MODE_LOOK},
        {"Shift with left pans", {VK_SHIFT}, MOUSEEVENTF_LEFTDOWN, MODE_PAN},
        {"middle drag pans", {}, MOUSEEVENTF_MIDDLEDOWN, MODE_PAN},
        {"Ctrl with left orbits", {VK_CONTROL}, MOUSEEVENTF_LEFTDOWN, MODE_ORBIT},
        {"Shift and Ctrl with left pan", {VK_SHIFT, VK_CONTROL}, MOUSEEVENTF_LEFTDOWN, MODE_PAN},
        {"Ctrl with middle pans", {VK_CONTROL}, MOUSEEVENTF_MIDDLEDOWN, MODE_PAN},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = SettledLog().size();
        const std::vector<POINT> visited = DragSteps(c.button, c.keys, STEPS);
        // Moves after the release belong to no drag.
        EXPECT_TRUE(input.MoveBy(5, 5));
        const std::vector<std::string> log = SettledLog();
        ExpectDragCommands(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()), visited,
                           c.mode, MailslotOrigin());
    }
}

TEST_F(ViewerInput, WheelZoomsByNotchesOverThePictureOnly) {
    ASSERT_TRUE(StartWithPicture({}));
    const RECT client = ClientSize();
    // Over the band where no control is: the icon, and the gap between the selector and the pin button.
    for (const POINT band : {ICON_POINT, POINT{client.right - 94, 20}}) {
        SCOPED_TRACE("band at " + Number(band.x) + "," + Number(band.y));
        ASSERT_TRUE(MoveToClient(band));
        input.Wheel(WHEEL_DELTA);
        input.Press(MOUSEEVENTF_LEFTDOWN);
        EXPECT_TRUE(input.MoveBy(0, 40));  // down into the picture: still no drag
        EXPECT_TRUE(input.MoveBy(10, 0));
        input.Release(MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(MoveToClient(band));
        input.Press(MOUSEEVENTF_MIDDLEDOWN);
        EXPECT_TRUE(input.MoveBy(0, 40));
        input.Release(MOUSEEVENTF_MIDDLEDOWN);
    }
    EXPECT_TRUE(SettledLog().empty()) << "the band sent " << host.LogLines().front();

    struct WheelCase {
        int delta;
        const char* notches;
    };
    const WheelCase turns[] = {{WHEEL_DELTA, "1"}, {-WHEEL_DELTA, "-1"}, {2 * WHEEL_DELTA, "2"}};
    ASSERT_TRUE(MoveToClient(PictureMiddle()));
    for (const WheelCase& turn : turns) {
        input.Wheel(turn.delta);
    }
    const std::vector<std::string> lines = host.WaitForLogLines(3, COMMAND_TIMEOUT_MS);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(CommandOrigin(lines[i]), MailslotOrigin());
        EXPECT_EQ(LogField(lines[i], "mode"), Number(MODE_ZOOM));
        EXPECT_EQ(LogField(lines[i], "dx"), turns[i].notches);
        EXPECT_EQ(LogField(lines[i], "dy"), "0");
    }
    EXPECT_EQ(SettledLog().size(), 3u);
}

TEST_F(ViewerInput, WithoutMailslotTheCommandsGoOverUdpNumberedFrom1) {
    ASSERT_TRUE(StartWithPicture({L"--no-mailslot"}));
    const std::vector<POINT> visited = DragSteps(MOUSEEVENTF_LEFTDOWN, {}, STEPS);
    input.Wheel(-WHEEL_DELTA);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> sofar = host.LogLines();
            return !sofar.empty() && LogField(sofar.back(), "mode") == Number(MODE_ZOOM);
        },
        COMMAND_TIMEOUT_MS))
        << "no zoom";
    const std::vector<std::string> lines = SettledLog();
    const std::string origin = "udp port=" + Number(port);
    ExpectDragCommands(std::vector<std::string>(lines.begin(), lines.end() - 1), visited, MODE_LOOK, origin);
    EXPECT_EQ(CommandOrigin(lines.back()), origin);
    EXPECT_EQ(LogField(lines.back(), "mode"), Number(MODE_ZOOM));
    EXPECT_EQ(LogField(lines.back(), "dx"), "-1");
    EXPECT_EQ(LogField(lines.back(), "dy"), "0");
    // Every datagram of the run counts, the zero moves' too.
    const std::string senderId = LogField(lines[0], "senderId");
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(LogField(lines[i], "bytes"), "72");
        EXPECT_EQ(LogField(lines[i], "cameraId"), cameraId);
        EXPECT_EQ(LogField(lines[i], "sequence"), Number(static_cast<int>(i) + 1));
        EXPECT_EQ(LogField(lines[i], "senderId"), senderId);
    }
}

struct NoFrameCase {
    const char* what;
    std::vector<std::wstring> args;
    std::wstring status;  // the waiting status to wait for; empty: the source's "Receiving: " line
    bool controlFirst;    // a zoom sent while the picture was still fresh
};

TEST_F(ViewerInput, WithoutAFreshFrameNeitherDragNorWheelSendsAnything) {
    const NoFrameCase cases[] = {
        {"frames it refuses", {L"--format=UYVY"}, L"", false},
        {"frames that stopped 2 s ago", {L"--stop-after=4"}, L"No recent video frames", true},
    };
    for (const NoFrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartHostAndViewer(c.args));
        if (c.controlFirst) {
            ASSERT_TRUE(WaitForPicture(FIRST_COLOUR));
            ASSERT_TRUE(MoveToClient(PictureMiddle()));
            input.Wheel(WHEEL_DELTA);
            ASSERT_EQ(host.WaitForLogLines(1, COMMAND_TIMEOUT_MS).size(), 1u) << "no zoom while the frame was fresh";
        }
        const std::wstring status =
            c.status.empty() ? L"Receiving: " + WidenAscii(host.Sources().at(0).first) : c.status;
        std::string why;
        ASSERT_TRUE(app.WaitForWaitingStatus(status, PICTURE_TIMEOUT_MS, why)) << why;
        const size_t before = host.LogLines().size();
        for (DWORD button : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_MIDDLEDOWN}) {
            ASSERT_TRUE(MoveToClient(PictureMiddle()));
            input.Press(button);
            EXPECT_TRUE(input.MoveBy(15, 10));
            EXPECT_TRUE(input.MoveBy(-6, 4));
            input.Release(button);
        }
        input.Wheel(WHEEL_DELTA);
        const std::vector<std::string> lines = SettledLog();
        EXPECT_EQ(lines.size(), before) << lines.back();
        StopBoth();
    }
}

TEST_F(ViewerInput, AltWithAPressMovesTheWindowAndSendsNothing) {
    ASSERT_TRUE(StartWithPicture({}));
    RECT before = {};
    GetWindowRect(app.Window(), &before);
    // Keys go to the foreground window, which a newly shown viewer is. No press to make it so: under
    // Wine the activation a press brings was seen to drop a modifier held soon after.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == app.Window(); }, UI_TIMEOUT_MS));
    ASSERT_TRUE(MoveToClient(PictureMiddle()));
    input.KeyDown(VK_LMENU);
    ASSERT_EQ(FocusOfViewer(), app.Window()) << "Alt went elsewhere";
    input.Press(MOUSEEVENTF_LEFTDOWN);
    // The system's move loop takes its starting point when it begins; moves sent before would be lost.
    ASSERT_TRUE(WaitUntil([&] { return (ViewerThreadFlags() & GUI_INMOVESIZE) != 0; }, UI_TIMEOUT_MS))
        << "the press with Alt started no window move";
    const POINT from = input.Cursor();
    for (const POINT step : STEPS) {
        EXPECT_TRUE(input.MoveBy(step.x * 2, step.y * 2));
    }
    const POINT to = input.Cursor();
    RECT after = {};
    EXPECT_TRUE(WaitUntil(
        [&] {
            GetWindowRect(app.Window(), &after);
            return after.left - before.left == to.x - from.x && after.top - before.top == to.y - from.y;
        },
        UI_TIMEOUT_MS))
        << "window moved by " << after.left - before.left << "," << after.top - before.top << ", cursor by "
        << to.x - from.x << "," << to.y - from.y;
    input.Release(MOUSEEVENTF_LEFTDOWN);
    input.KeyUp(VK_LMENU);
    // Alt let go after a press: the default processing puts the window into the system menu's keyboard
    // mode, which would swallow the wheel below. Leaving it is what a user would do, with Esc.
    if (WaitUntil([&] { return (ViewerThreadFlags() & GUI_INMENUMODE) != 0; }, 500)) {
        input.Tap(VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return (ViewerThreadFlags() & GUI_INMENUMODE) == 0; }, UI_TIMEOUT_MS));
    }
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_TRUE(SettledLog().empty()) << host.LogLines().front();

    // The viewer still takes commands where it now stands.
    ASSERT_TRUE(MoveToClient(PictureMiddle()));
    input.Wheel(WHEEL_DELTA);
    EXPECT_EQ(host.WaitForLogLines(1, COMMAND_TIMEOUT_MS).size(), 1u);
}

TEST_F(ViewerInput, F11EscAndTheMenusLastItemToggleCompactMode) {
    ASSERT_TRUE(StartWithPicture({}));
    std::string why;
    ASSERT_TRUE(WaitForPictureLayout(BAND_HEIGHT, why)) << why;
    // A press on the icon gives the window the keyboard focus and nothing else.
    ASSERT_TRUE(MoveToClient(ICON_POINT));
    input.Click(MOUSEEVENTF_LEFTDOWN);

    input.Tap(VK_F11);
    EXPECT_TRUE(WaitForCompact(true)) << "F11 left the controls shown";
    EXPECT_TRUE(WaitForPictureLayout(0, why)) << "F11: " << why;
    EXPECT_EQ(ColourText(ClientPixel(POINT{ClientSize().right / 2, 0})), ColourText(FIRST_COLOUR));

    input.Tap(VK_ESCAPE);
    EXPECT_TRUE(WaitForCompact(false)) << "Esc left the controls hidden";
    EXPECT_TRUE(WaitForPictureLayout(BAND_HEIGHT, why)) << "Esc: " << why;

    // The menu's last item, "Hide source selector" and then "Show source selector", reached from below.
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "hide" : "show");
        ASSERT_TRUE(MoveToClient(PictureMiddle()));
        ASSERT_NE(OpenMenu(), nullptr);
        input.Tap(VK_UP);
        input.Tap(VK_RETURN);
        EXPECT_TRUE(WaitUntil([&] { return !MenuOpen(); }, UI_TIMEOUT_MS));
        EXPECT_TRUE(WaitForCompact(compact));
        EXPECT_TRUE(WaitForPictureLayout(compact ? 0 : BAND_HEIGHT, why)) << why;
    }
    EXPECT_TRUE(SettledLog().empty()) << host.LogLines().front();
}

TEST_F(ViewerInput, PinButtonTurnsTopmostOffAndOnAndShowsIt) {
    // Once a frame is shown the window has been laid out and the button stands where it stays.
    ASSERT_TRUE(StartWithPicture({}));
    const HWND pin = app.PinButton();
    RECT face = {};
    GetWindowRect(pin, &face);
    const int width = face.right - face.left;
    const int height = face.bottom - face.top;
    struct PinState {
        const wchar_t* text;
        COLORREF colour;
        bool topmost;
    };
    const PinState states[] = {{L"PIN", UNPINNED_COLOUR, false}, {L"PINNED", PINNED_COLOUR, true}};
    for (const PinState& state : states) {
        SCOPED_TRACE(state.text);
        ASSERT_TRUE(input.MoveTo(POINT{(face.left + face.right) / 2, (face.top + face.bottom) / 2}));
        input.Click(MOUSEEVENTF_LEFTDOWN);
        EXPECT_TRUE(WaitUntil([&] { return app.Topmost() == state.topmost; }, UI_TIMEOUT_MS));
        const Pixels wanted =
            RenderTextLine(state.text, -12, 400, state.colour, CONTROL_COLOUR, width, height, TITLE_FORMAT);
        size_t differences = 0;
        EXPECT_TRUE(WaitUntil([&] { return (differences = CountDifferences(CaptureScreen(face), wanted)) == 0; },
                              UI_TIMEOUT_MS))
            << differences << " pixels of the face differ";
    }
}

TEST_F(ViewerInput, PopupMenuOpensAtTheCursorAndChoosesASource) {
    ASSERT_TRUE(StartWithPicture({L"--viewports=2"}, FIRST_COLOUR));
    ASSERT_TRUE(WaitUntil([&] { return app.SelectorItems().size() == 3; }, UI_TIMEOUT_MS));
    const int automatic = app.SelectedItem();

    const POINT at = {PictureMiddle().x - 150, PictureMiddle().y - 60};
    ASSERT_TRUE(MoveToClient(at));
    const HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "no menu window";
    RECT menuRect = {};
    GetWindowRect(menu, &menuRect);
    const POINT cursor = input.Cursor();
    EXPECT_EQ(menuRect.left, cursor.x);
    EXPECT_EQ(menuRect.top, cursor.y);
    // "View source", into its submenu at "Viewport (automatic)", then down to the second viewport.
    for (WORD key : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}) {
        input.Tap(key);
    }
    EXPECT_TRUE(WaitUntil([&] { return !MenuOpen(); }, UI_TIMEOUT_MS));
    EXPECT_TRUE(WaitUntil([&] { return app.SelectedItem() == 2; }, UI_TIMEOUT_MS))
        << "selected item " << app.SelectedItem() << ", automatic was " << automatic;
    EXPECT_TRUE(WaitForPicture(SECOND_COLOUR));

    // Dismissed with Esc, in compact mode so that an Esc reaching the window would show: nothing changes.
    input.Tap(VK_F11);
    ASSERT_TRUE(WaitForCompact(true));
    ASSERT_NE(OpenMenu(), nullptr);
    input.Tap(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return !MenuOpen(); }, UI_TIMEOUT_MS));
    EXPECT_TRUE(SettledLog().empty()) << host.LogLines().front();
    EXPECT_FALSE(IsWindowVisible(app.Selector()));
    EXPECT_EQ(app.SelectedItem(), 2);
    EXPECT_EQ(ColourText(ClientPixel(PictureMiddle())), ColourText(SECOND_COLOUR));
}

TEST_F(ViewerInput, ChoosingASourceDuringADragEndsIt) {
    ASSERT_TRUE(StartWithPicture({L"--viewports=2"}, FIRST_COLOUR));
    ASSERT_TRUE(WaitUntil([&] { return app.SelectorItems().size() == 3; }, UI_TIMEOUT_MS));
    ASSERT_TRUE(MoveToClient(PictureMiddle()));
    input.Press(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(input.MoveBy(10, 4));
    ASSERT_TRUE(WaitUntil([&] { return WithoutZeroMoves(host.LogLines()).size() == 1; }, COMMAND_TIMEOUT_MS))
        << "the drag did not start";
    const size_t during = host.LogLines().size();

    // The second viewport, as the selector would choose it; its own colour on the screen means its frame
    // is the window's and camera control is available again.
    app.ChooseSelectorItem(2);
    EXPECT_EQ(app.SelectedItem(), 2);
    ASSERT_TRUE(WaitForPicture(SECOND_COLOUR));
    // The button is still down and control is back, yet the drag is over.
    for (const POINT step : STEPS) {
        EXPECT_TRUE(input.MoveBy(step.x, step.y));
    }
    const std::vector<std::string> lines = SettledLog();
    EXPECT_EQ(lines.size(), during) << lines.back();
    input.Release(MOUSEEVENTF_LEFTDOWN);

    // A new press starts a new drag.
    ASSERT_TRUE(MoveToClient(PictureMiddle()));
    input.Press(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(input.MoveBy(-8, 3));
    input.Release(MOUSEEVENTF_LEFTDOWN);
    host.WaitForLogLines(during + 1, COMMAND_TIMEOUT_MS);
    const std::vector<std::string> after = WithoutZeroMoves(SettledLog());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(LogField(after[1], "dx"), "-8");
    EXPECT_EQ(LogField(after[1], "dy"), "3");
}

POINT Middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

struct FocusCase {
    const char* what;
    std::function<void()> act;  // ends where the window must have taken the keyboard focus back
};

TEST_F(ViewerInput, KeyboardFocusComesBackAfterThePinTheSelectorAndTheBandSoF11Works) {
    ASSERT_TRUE(StartWithPicture({L"--viewports=2"}));
    ASSERT_TRUE(WaitUntil([&] { return app.SelectorItems().size() == 3; }, UI_TIMEOUT_MS));
    const RECT selector = app.ChildInClient(app.Selector());
    const RECT pin = app.ChildInClient(app.PinButton());
    // A click on the selector drops its list down and gives it the focus.
    auto dropDown = [&] {
        ASSERT_TRUE(MoveToClient(Middle(selector)));
        input.Click(MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(WaitUntil([&] { return app.SelectorDropped(); }, UI_TIMEOUT_MS))
            << "the selector's list did not drop down";
        ASSERT_EQ(FocusOfViewer(), app.Selector());
    };
    const FocusCase cases[] = {
        {"a click on the pin button",
         [&] {
             const bool before = app.Topmost();
             ASSERT_TRUE(MoveToClient(Middle(pin)));
             input.Click(MOUSEEVENTF_LEFTDOWN);
             ASSERT_TRUE(WaitUntil([&] { return app.Topmost() != before; }, UI_TIMEOUT_MS)) << "the pin did not toggle";
         }},
        {"a choice in the selector's list",
         [&] {
             dropDown();
             // The list hangs below the field, one item a row: the third row is the second viewport.
             const int row = static_cast<int>(SendMessageW(app.Selector(), CB_GETITEMHEIGHT, 0, 0));
             ASSERT_TRUE(MoveToClient(POINT{Middle(selector).x, selector.bottom + 1 + 2 * row + row / 2}));
             input.Click(MOUSEEVENTF_LEFTDOWN);
             ASSERT_TRUE(WaitUntil([&] { return !app.SelectorDropped() && app.SelectedItem() == 2; }, UI_TIMEOUT_MS))
                 << "selected item " << app.SelectedItem();
         }},
        {"a press on the band where no control is, after the selector had the focus",
         [&] {
             dropDown();
             input.Tap(VK_ESCAPE);
             ASSERT_TRUE(WaitUntil([&] { return !app.SelectorDropped(); }, UI_TIMEOUT_MS));
             ASSERT_EQ(FocusOfViewer(), app.Selector());
             ASSERT_TRUE(MoveToClient(ICON_POINT));
             input.Click(MOUSEEVENTF_LEFTDOWN);
         }},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_TRUE(WaitUntil([&] { return FocusOfViewer() == app.Window(); }, UI_TIMEOUT_MS))
            << "the focus stays on " << FocusOfViewer() << ", not the window " << app.Window();
        input.Tap(VK_F11);
        EXPECT_TRUE(WaitForCompact(true)) << "F11 right after it did not switch compact mode on";
        input.Tap(VK_F11);
        EXPECT_TRUE(WaitForCompact(false)) << "the second F11 did not switch it off";
    }
}

// Six hexadecimal digits at least, upper case, after "0x".
std::string Hex(UINT value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%06X", value);
    return text;
}

std::string Describe(const std::wstring& text, UINT id, UINT state) {
    return "\"" + std::string(text.begin(), text.end()) + "\" id " + Number(static_cast<int>(id)) + " state " +
           Hex(state);
}

// The flags that the program set: highlighting follows the cursor, and the system marks every separator
// disabled and grayed itself.
UINT ProgramFlags(UINT state) {
    return (state & MF_SEPARATOR) != 0 ? static_cast<UINT>(MF_SEPARATOR) : state & ~static_cast<UINT>(MF_HILITE);
}

void ExpectMenuItems(const std::vector<MenuItemSeen>& seen, const std::vector<MenuEntry>& wanted) {
    std::string all;
    for (const MenuItemSeen& item : seen) {
        all += "\n  " + Describe(item.text, item.id, item.state);
    }
    ASSERT_EQ(seen.size(), wanted.size()) << "items:" << all;
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(Describe(seen[i].text, seen[i].id, ProgramFlags(seen[i].state)),
                  Describe(wanted[i].text, wanted[i].id, wanted[i].flags))
            << "item " << i;
    }
}

struct MenuCase {
    const char* what;
    bool host;
    std::vector<std::wstring> hostArgs;
    int chosenItem;  // selector item chosen before the menu opens; -1: none
    bool compact;
    std::vector<MenuEntry> top;
    std::vector<MenuEntry> sources;
};

TEST_F(ViewerInput, PopupMenuListsItsItemsInOrderWithChecksAndDisabledLines) {
    const MenuCase cases[] = {
        {"no source listed",
         false,
         {},
         -1,
         false,
         ExpectedTopMenu(EXPECTED_VIDEO_ONLY_LINE, EXPECTED_HIDE_SELECTOR),
         {{L"Viewport (automatic)", 100, MENU_FLAG_CHECKED},
          {L"Enable sources in VANTREL > Live NDI Output", 0, MENU_FLAG_DISABLED}}},
        {"a controllable viewport chosen automatically, in compact mode",
         true,
         {},
         -1,
         true,
         ExpectedTopMenu(EXPECTED_CONTROL_LINE, EXPECTED_SHOW_SELECTOR),
         {{L"Viewport (automatic)", 100, MENU_FLAG_CHECKED}, {ListedLabel("VANTREL - Viewport"), 101, 0}}},
        // A name that reaches the viewer as the host wrote it, tags with their colons, is controllable too.
        {"a controllable viewport listed verbatim, chosen automatically",
         true,
         {L"--verbatim"},
         -1,
         false,
         ExpectedTopMenu(EXPECTED_CONTROL_LINE, EXPECTED_HIDE_SELECTOR),
         {{L"Viewport (automatic)", 100, MENU_FLAG_CHECKED}, {L"VANTREL - Viewport", 101, 0}}},
        // Without camera tags "Viewport 2" sorts before "Viewport [port ...]".
        {"the second of two viewports without camera control, chosen",
         true,
         {L"--no-camera", L"--viewports=2"},
         2,
         false,
         ExpectedTopMenu(EXPECTED_VIDEO_ONLY_LINE, EXPECTED_HIDE_SELECTOR),
         {{L"Viewport (automatic)", 100, 0},
          {ListedLabel("VANTREL - Viewport 2"), 101, 0},
          {ListedLabel("VANTREL - Viewport"), 102, MENU_FLAG_CHECKED}}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.host) {
            ASSERT_TRUE(StartHostAndViewer(c.hostArgs));
            ASSERT_TRUE(WaitUntil([&] { return app.SelectorItems().size() == c.sources.size(); }, UI_TIMEOUT_MS));
        } else {
            ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
            std::string why;
            ASSERT_TRUE(app.WaitForWaitingStatus(L"Waiting for VANTREL NDI source", PICTURE_TIMEOUT_MS, why)) << why;
        }
        if (c.chosenItem >= 0) {
            app.ChooseSelectorItem(c.chosenItem);
        }
        if (c.compact) {
            input.Tap(VK_F11);
            ASSERT_TRUE(WaitForCompact(true));
        }
        // The chosen source's frame is the window's: the availability line is settled.
        if (c.host) {
            ASSERT_TRUE(WaitForPicture(FIRST_COLOUR));
        }
        ASSERT_TRUE(MoveToClient(PictureMiddle()));
        const HWND menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << "no menu window";
        std::vector<MenuItemSeen> top;
        std::string why;
        const bool read = ReadOpenMenu(menu, top, why);
        input.Tap(VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return !MenuOpen(); }, UI_TIMEOUT_MS));
        ASSERT_TRUE(read) << why;
        ExpectMenuItems(top, c.top);
        ASSERT_FALSE(top.empty());
        ExpectMenuItems(top[0].submenu, c.sources);
        StopBoth();
    }
}

}  // namespace
