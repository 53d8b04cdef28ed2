// Drives the window's input and command handlers in a real window of the test's own, with a real
// mailslot standing in for the host's camera.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/menu.h"
#include "app/window_globals.h"
#include "camera/camera_command.h"
#include "camera/camera_control.h"
#include "tests/test_support.h"

namespace {

// Must stay above CAMERA_SOURCE: globals of one file are initialised in order of declaration, and
// that name is built from this ID.
const std::string CAMERA_ID = UniqueCameraId();
const std::string CAMERA_SOURCE = "HOST (VANTREL - Viewport 1 [camera:" + CAMERA_ID + "])";
const std::string OTHER_SOURCE = "HOST (VANTREL - Screen)";

std::vector<UINT> g_seen;  // messages the handlers sent back to the window

// Routes capture changes and commands to the handlers under test, so releasing the capture ends a
// drag here too. The tests run no message loop: only messages sent straight to the window are
// recorded.
LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CAPTURECHANGED:
            g_seen.push_back(message);
            return OnCaptureChanged();
        case WM_COMMAND:
            g_seen.push_back(message);
            return OnCommand(hwnd, wParam);
        // A caption press with other parameters is recorded as 0, so a comparison with the
        // expected message list fails.
        case WM_NCLBUTTONDOWN:
            // Not passed on: the system's move loop would wait for a real mouse.
            g_seen.push_back(wParam == HTCAPTION && lParam == 0 ? WM_NCLBUTTONDOWN : 0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The WORD casts keep the low 16 bits of negative coordinates: At(-4, -20) packs 0xFFFC and
// 0xFFEC.
LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// The pixels stay empty; the recent receivedAt is what lets the handlers send camera commands.
std::shared_ptr<const VideoFrame> FreshFrame() {
    auto frame = std::make_shared<VideoFrame>();
    frame->width = 2;
    frame->height = 2;
    frame->receivedAt = SteadyNowNs();
    return frame;
}

// The handlers work on globals, so SetUp puts each one the tests depend on into a known state:
// pinned, not compact, no drag, connected to the camera source with a fresh frame. The mailslot
// then collects what the handlers send.
class WindowInput : public testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = TestWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"HoverpaneInputTest";
        // When several tests share a process, the class is still registered from the first one;
        // the later calls fail harmlessly and the window is created from the existing class.
        RegisterClassW(&windowClass);
        // Created topmost to agree with g_pinned, which is set to true below. The window is never
        // shown.
        hwnd =
            CreateWindowExW(WS_EX_TOPMOST, L"HoverpaneInputTest", L"input test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            80, 400, 720, 460, nullptr, nullptr, windowClass.hInstance, nullptr);
        // Skipping leaves SetUp, but TearDown still runs, which is why it checks both handles.
        if (hwnd == nullptr) {
            GTEST_SKIP() << "no window could be created (no X display?)";
        }
        // For a child window the menu argument is the control's ID, the value OnCommand finds in
        // the low word of wParam.
        g_sourceCombo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 44, 8, 440, 300,
                                        hwnd, reinterpret_cast<HMENU>(IDC_SOURCE_COMBO), nullptr, nullptr);
        g_pinButton = CreateWindowExW(0, L"BUTTON", L"PINNED", WS_CHILD | WS_VISIBLE, 580, 7, 80, 28, hwnd,
                                      reinterpret_cast<HMENU>(IDC_PIN_BUTTON), nullptr, nullptr);
        const std::wstring path = CameraMailslotPath(CAMERA_SOURCE);
        // The zeros mean no limit on message size and no waiting: a read from an empty slot
        // returns at once.
        mailslot = CreateMailslotW(path.c_str(), 0, 0, nullptr);
        ASSERT_NE(mailslot, INVALID_HANDLE_VALUE);

        g_pinned = true;
        g_compact = false;
        g_dragging = false;
        g_dragMode = CameraMode::Look;
        g_lastMouse = {0, 0};
        g_requestedSource.clear();
        // Combo item 0 is the automatic entry, so item n stands for g_listedSources[n - 1]:
        // selecting item 2 requests OTHER_SOURCE.
        g_listedSources = {CAMERA_SOURCE, OTHER_SOURCE};
        for (const wchar_t* item :
             {L"Viewport (automatic)", L"HOST (VANTREL - Viewport 1)", L"HOST (VANTREL - Screen)"}) {
            SendMessageW(g_sourceCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        g_snapshot = ReceiverState();
        g_snapshot.connectedName = CAMERA_SOURCE;
        g_snapshot.connectedUrl = "127.0.0.1:5961";
        g_snapshot.frame = FreshFrame();
        // Cleared last, so that messages from setup or from the previous test's teardown do not
        // count.
        g_seen.clear();
    }

    void TearDown() override {
        if (mailslot != INVALID_HANDLE_VALUE) {
            CloseHandle(mailslot);
        }
        if (hwnd != nullptr) {
            // Done while the window still exists, so a drag that a test left open ends through
            // OnCaptureChanged.
            ReleaseCapture();
            DestroyWindow(hwnd);
        }
        // The controls were destroyed along with their parent, so the globals must not keep their
        // handles.
        g_sourceCombo = nullptr;
        g_pinButton = nullptr;
    }

    // Drains the mailslot, so each call returns only the commands sent since the previous call. A
    // later check for an empty result therefore covers just the steps in between.
    std::vector<CameraCommand> Commands() {
        std::vector<CameraCommand> commands;
        for (;;) {
            DWORD next = 0;
            DWORD count = 0;
            if (!GetMailslotInfo(mailslot, nullptr, &next, &count, nullptr) || next == MAILSLOT_NO_MESSAGE) {
                return commands;
            }
            // Sized for the waiting message, because a mailslot read fails when the buffer is too
            // small for it.
            std::vector<char> bytes(next);
            DWORD read = 0;
            EXPECT_TRUE(ReadFile(mailslot, bytes.data(), next, &read, nullptr));
            EXPECT_EQ(read, sizeof(CameraCommand));
            CameraCommand command = {};
            // With a message of the wrong size the copy stays within both buffers, and missing
            // bytes remain zero.
            std::memcpy(&command, bytes.data(), std::min<size_t>(read, sizeof(command)));
            commands.push_back(command);
        }
    }

    // Exact float comparison works because the expected values, such as -101 and 0.25, have exact
    // binary forms.
    void ExpectCommand(const CameraCommand& command, CameraMode mode, float dx, float dy) {
        EXPECT_EQ(command.version, 1u);
        EXPECT_EQ(command.mode, static_cast<int32_t>(mode));
        EXPECT_EQ(command.dx, dx);
        EXPECT_EQ(command.dy, dy);
    }

    // Calls the handler directly, with flags in the role of the message's wParam.
    void Press(UINT message, WPARAM flags, int x, int y) { OnButtonDown(hwnd, message, flags, At(x, y)); }

    // A drag is the flag, the mode, the last position and the mouse capture together; they are
    // checked as one so that none can get out of step.
    void ExpectDrag(CameraMode mode, LONG x, LONG y) {
        EXPECT_TRUE(g_dragging);
        EXPECT_EQ(g_dragMode, mode);
        EXPECT_EQ(g_lastMouse.x, x);
        EXPECT_EQ(g_lastMouse.y, y);
        EXPECT_EQ(GetCapture(), hwnd);
    }

    void ExpectNoDrag() {
        EXPECT_FALSE(g_dragging);
        EXPECT_NE(GetCapture(), hwnd);
    }

    // Changes only this thread's key table, the one GetKeyState reads; 0x80 is the "down" bit. The
    // key stays down until it is set back, so a test must undo it.
    void SetAlt(bool down) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_MENU] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    // Reads the control's own style bit: IsWindowVisible would also require the parent to be
    // visible, and it is not.
    bool Visible(HWND control) { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Topmost() { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

    HWND hwnd = nullptr;
    HANDLE mailslot = INVALID_HANDLE_VALUE;
};

TEST_F(WindowInput, PressBelowTheBandStartsADragAndEachMoveSendsItsDelta) {
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 43);
    ExpectNoDrag();
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 200);
    ExpectDrag(CameraMode::Look, 100, 200);
    OnMouseMove(At(97, 210));
    OnMouseMove(At(97, 210));
    OnMouseMove(At(-4, -20));  // left of and above the client area, with the capture held
    const std::vector<CameraCommand> commands = Commands();
    // (100, 200) to (97, 210) gives -3, 10; the repeated position gives 0, 0 and is still sent;
    // (97, 210) to (-4, -20) gives -101, -230.
    ASSERT_EQ(commands.size(), 3u);
    ExpectCommand(commands[0], CameraMode::Look, -3.0f, 10.0f);
    ExpectCommand(commands[1], CameraMode::Look, 0.0f, 0.0f);
    ExpectCommand(commands[2], CameraMode::Look, -101.0f, -230.0f);
    ExpectDrag(CameraMode::Look, -4, -20);
    OnButtonUp();
    ExpectNoDrag();
    OnMouseMove(At(50, 50));
    EXPECT_TRUE(Commands().empty()) << "moves without a drag send nothing";
}

TEST_F(WindowInput, SecondPressRestartsTheDragWithItsOwnModeAndEitherReleaseEndsIt) {
    Press(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 300, 300);
    ExpectDrag(CameraMode::Orbit, 300, 300);
    Press(WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, 310, 320);
    ExpectDrag(CameraMode::Pan, 310, 320);
    OnMouseMove(At(311, 321));
    const std::vector<CameraCommand> commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    // The delta counts from the second press at (310, 320); from the first one at (300, 300) it
    // would be 11, 21.
    ExpectCommand(commands[0], CameraMode::Pan, 1.0f, 1.0f);
    OnButtonUp();  // the left button's release ends the middle drag
    ExpectNoDrag();
}

TEST_F(WindowInput, CompactModeHidesTheControlsAndMovesTheBandEdgeToTheTop) {
    OnKeyDown(hwnd, VK_F11);
    EXPECT_TRUE(g_compact);
    EXPECT_FALSE(Visible(g_sourceCombo));
    EXPECT_FALSE(Visible(g_pinButton));
    EXPECT_TRUE(Topmost());
    // In compact mode the band has no height, so even the top row, y = 0, starts a drag.
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 5, 0);
    ExpectDrag(CameraMode::Look, 5, 0);
    OnKeyDown(hwnd, VK_F11);  // F11 leaves the drag alone
    EXPECT_FALSE(g_compact);
    EXPECT_TRUE(Visible(g_sourceCombo));
    EXPECT_TRUE(Visible(g_pinButton));
    ExpectDrag(CameraMode::Look, 5, 0);
    OnKeyDown(hwnd, VK_F11);
    OnKeyDown(hwnd, 'A');
    EXPECT_TRUE(g_compact) << "other keys do nothing";
    ExpectDrag(CameraMode::Look, 5, 0);
    // Unlike F11, Escape also ends the drag.
    OnKeyDown(hwnd, VK_ESCAPE);
    EXPECT_FALSE(g_compact);
    EXPECT_TRUE(Visible(g_sourceCombo));
    ExpectNoDrag();
    OnKeyDown(hwnd, VK_ESCAPE);  // already off: stays off
    EXPECT_FALSE(g_compact);
}

TEST_F(WindowInput, WithoutControlPressesAreRefusedAndMovesOnlyFollowTheCursor) {
    g_snapshot.frame.reset();
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    ExpectNoDrag();

    g_snapshot.frame = FreshFrame();
    Press(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 100, 100);
    ExpectDrag(CameraMode::Pan, 100, 100);
    g_snapshot.frame.reset();
    Press(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 200, 200);  // refused: the drag keeps its mode and position
    ExpectDrag(CameraMode::Pan, 100, 100);
    OnMouseMove(At(150, 150));
    EXPECT_TRUE(Commands().empty());
    ExpectDrag(CameraMode::Pan, 150, 150);
    g_snapshot.frame = FreshFrame();
    OnMouseMove(At(152, 149));
    const std::vector<CameraCommand> commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    // The move without control still updated the last position, so the delta runs from (150, 150)
    // to (152, 149). Had it stayed at (100, 100), the camera would jump by 52, 49.
    ExpectCommand(commands[0], CameraMode::Pan, 2.0f, -1.0f);

    // A frame exactly 2 s old is stale.
    auto stale = std::make_shared<VideoFrame>();
    // The handler reads the clock a little later, so by then the age is the limit or slightly
    // more.
    stale->receivedAt = SteadyNowNs() - FRESH_FRAME_NS;
    g_snapshot.frame = stale;
    OnMouseMove(At(160, 160));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(WindowInput, AltWithAPressBelowTheBandMovesTheWindowAndEndsTheDrag) {
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    ExpectDrag(CameraMode::Look, 100, 100);
    SetAlt(true);
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 20);  // on the band: nothing
    EXPECT_TRUE(g_seen.empty());
    ExpectDrag(CameraMode::Look, 100, 100);
    g_snapshot.frame.reset();  // with or without control
    Press(WM_MBUTTONDOWN, MK_MBUTTON, 100, 100);
    SetAlt(false);
    ExpectNoDrag();
    // The order matters: the drag gives up the capture before the caption press hands the mouse to
    // the system's move loop.
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CAPTURECHANGED, WM_NCLBUTTONDOWN}));
}

TEST_F(WindowInput, CaptureLossAndSwitchingToAnotherApplicationEndTheDrag) {
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    OnActivateApp(TRUE);
    ExpectDrag(CameraMode::Look, 100, 100);
    OnActivateApp(FALSE);
    ExpectNoDrag();

    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    // The window belongs to the same thread, so SetCapture notifies the old capture holder before
    // it returns.
    HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetCapture(other);
    EXPECT_FALSE(g_dragging);
    DestroyWindow(other);
}

TEST_F(WindowInput, WheelBelowTheBandZoomsInNotchesAndLeavesTheDragAlone) {
    // Wheel messages carry screen coordinates, unlike button and move messages, hence the
    // conversions. Row 44 is the first below the band and row 43 the last on it.
    POINT below = {400, 44};
    ClientToScreen(hwnd, &below);
    POINT on = {400, 43};
    ClientToScreen(hwnd, &on);
    POINT outside = {5000, 5000};  // right of and below the client area
    ClientToScreen(hwnd, &outside);
    Press(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 100, 100);
    OnMouseWheel(hwnd, MAKEWPARAM(MK_SHIFT, 120), At(below.x, below.y));
    OnMouseWheel(hwnd, MAKEWPARAM(0, static_cast<WORD>(-240)), At(outside.x, outside.y));
    OnMouseWheel(hwnd, MAKEWPARAM(0, 30), At(on.x, on.y));
    std::vector<CameraCommand> commands = Commands();
    // The third turn was on the band and sent nothing. The others give 120 / 120 = 1 and -240 /
    // 120 = -2, and the position outside the client area does not matter.
    ASSERT_EQ(commands.size(), 2u);
    ExpectCommand(commands[0], CameraMode::Zoom, 1.0f, 0.0f);
    ExpectCommand(commands[1], CameraMode::Zoom, -2.0f, 0.0f);
    ExpectDrag(CameraMode::Orbit, 100, 100);

    g_snapshot.frame.reset();
    OnMouseWheel(hwnd, MAKEWPARAM(0, 30), At(below.x, below.y));
    EXPECT_TRUE(Commands().empty());
    g_snapshot.frame = FreshFrame();
    OnKeyDown(hwnd, VK_F11);  // compact: the whole client area zooms
    // The same point was refused above; without the band it zooms, by 30 / 120 = 0.25.
    OnMouseWheel(hwnd, MAKEWPARAM(0, 30), At(on.x, on.y));
    commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    ExpectCommand(commands[0], CameraMode::Zoom, 0.25f, 0.0f);
}

TEST_F(WindowInput, SelectionChangeRequestsTheSourceDropsTheFrameAndEndsTheDrag) {
    Press(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notification is passed to
    // OnCommand by hand.
    SendMessageW(g_sourceCombo, CB_SETCURSEL, 2, 0);
    OnCommand(hwnd, MAKEWPARAM(IDC_SOURCE_COMBO, CBN_SELCHANGE));
    EXPECT_EQ(g_requestedSource, OTHER_SOURCE);
    EXPECT_EQ(g_receiver.requestedSource, OTHER_SOURCE);
    EXPECT_EQ(g_snapshot.frame, nullptr);
    EXPECT_EQ(g_snapshot.connectedName, CAMERA_SOURCE) << "the rest waits for the next refresh";
    ExpectNoDrag();

    g_snapshot.frame = FreshFrame();
    SendMessageW(g_sourceCombo, CB_SETCURSEL, 1, 0);
    OnCommand(hwnd, MAKEWPARAM(IDC_SOURCE_COMBO, CBN_DROPDOWN));  // another notification: nothing
    EXPECT_EQ(g_requestedSource, OTHER_SOURCE);
    EXPECT_NE(g_snapshot.frame, nullptr);
    OnCommand(hwnd, MAKEWPARAM(7, CBN_SELCHANGE));  // another control: nothing
    EXPECT_EQ(g_requestedSource, OTHER_SOURCE);

    SendMessageW(g_sourceCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);  // no selection: automatic
    OnCommand(hwnd, MAKEWPARAM(IDC_SOURCE_COMBO, CBN_SELCHANGE));
    EXPECT_EQ(g_requestedSource, "");
    EXPECT_EQ(g_receiver.requestedSource, "");
    EXPECT_EQ(g_snapshot.frame, nullptr);
}

TEST_F(WindowInput, PinButtonTogglesTopmostWhateverItsNotification) {
    OnCommand(hwnd, MAKEWPARAM(IDC_PIN_BUTTON, BN_CLICKED));
    EXPECT_FALSE(g_pinned);
    EXPECT_FALSE(Topmost());
    // Makes the window topmost behind the handlers' back while g_pinned is false, so the Escape
    // below has a difference to correct.
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    OnKeyDown(hwnd, VK_ESCAPE);  // compact mode applies the pin state again
    EXPECT_FALSE(Topmost());
    // A second toggle through a different notification code shows that only the control ID counts.
    OnCommand(hwnd, MAKEWPARAM(IDC_PIN_BUTTON, BN_SETFOCUS));
    EXPECT_TRUE(g_pinned);
    EXPECT_TRUE(Topmost());
}

}  // namespace
