// The window as a user meets it, without a host: its look, the waiting status, a missing runtime,
// single instance and closing.
#include <gtest/gtest.h>

#include "tests/e2e/viewer_test.h"

namespace {

using ViewerWindow = ViewerTest;

// Every value is read from the test's own process through Win32 calls and compared exactly, so the
// starting place and size are part of what is tested.
TEST_F(ViewerWindow, IsATopmostWindowWithItsTitleSelectorAndPinButton) {
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    const HWND window = app.Window();
    // Holds 63 characters and the terminator; a longer title would be cut off and fail the
    // comparison.
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, VIEWER_TITLE);
    EXPECT_TRUE(app.Topmost());
    RECT frame = {};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 80);
    EXPECT_EQ(frame.top, 400);
    // GetWindowRect gives the outer size, title bar and borders included, so the client area is
    // smaller than 720x460.
    EXPECT_EQ(frame.right - frame.left, 720);
    EXPECT_EQ(frame.bottom - frame.top, 460);

    ASSERT_NE(app.Selector(), nullptr);
    EXPECT_TRUE(IsWindowVisible(app.Selector()));
    // With no source and no host only the automatic entry is listed, and it is the one selected.
    EXPECT_EQ(app.SelectorItems(), std::vector<std::wstring>{L"Viewport (automatic)"});
    EXPECT_EQ(app.SelectedItem(), 0);

    const HWND pin = app.PinButton();
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(IsWindowVisible(pin));
    // Button types are values in the low style bits, not separate flags, so they are masked out
    // before comparing; other bits such as WS_VISIBLE would spoil the equality.
    EXPECT_EQ(GetWindowLongPtrW(pin, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    // Its face: "PINNED" in the pinned colour on the control colour, 8 px from the right edge.
    RECT pinRect = {};
    GetWindowRect(pin, &pinRect);
    const RECT client = app.ClientOnScreen();
    EXPECT_EQ(pinRect.right, client.right - 8);
    EXPECT_EQ(pinRect.top, client.top + 7);
    const Pixels wanted = RenderTextLine(L"PINNED", -12, 400, PINNED_COLOUR, CONTROL_COLOUR,
                                         pinRect.right - pinRect.left, pinRect.bottom - pinRect.top, TITLE_FORMAT);
    // The lambda leaves its latest count here, so the failure message reports the last try. The
    // viewer paints in its own process, so the screen is captured anew on each try.
    size_t differences = 0;
    EXPECT_TRUE(WaitUntil([&] { return (differences = CountDifferences(CaptureScreen(pinRect), wanted)) == 0; }, 3000))
        << differences << " pixels of the pin button differ";
}

TEST_F(ViewerWindow, WithoutASourceShowsTheWaitingStatusUnderTheBand) {
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    std::string why;
    EXPECT_TRUE(app.WaitForWaitingStatus(L"Waiting for VANTREL NDI source", 5000, why)) << why;

    // One capture taken after the status has appeared, so all the checks below look at the same
    // picture.
    const Pixels client = app.CaptureClient();
    // Band background left of the icon and between the selector and the pin button; the separator row;
    // the picture area black below it, apart from the two text lines.
    for (const POINT p : {POINT{2, 2}, POINT{3, 40}, POINT{client.width - 96, 20}, POINT{client.width - 3, 40}}) {
        EXPECT_EQ(ColourText(client.At(p.x, p.y)), ColourText(BACKGROUND_COLOUR)) << p.x << "," << p.y;
    }
    // ASSERT stops at the first wrong column; EXPECT would report one failure for each column of
    // the row.
    for (int x = 0; x < client.width; ++x) {
        ASSERT_EQ(ColourText(client.At(x, 43)), ColourText(SEPARATOR_COLOUR)) << "separator at x " << x;
    }
    const RECT title = app.TitleLine();
    const RECT status = app.StatusLine();
    for (int y = BAND_HEIGHT; y < client.height; ++y) {
        // Rows that carry text are left out over their whole width, through the inner loop's
        // condition. The bottom of a RECT is exclusive: a line from 100 to 120 covers rows 100 to
        // 119.
        const bool textRow = (y >= title.top && y < title.bottom) || (y >= status.top && y < status.bottom);
        for (int x = 0; x < client.width && !textRow; ++x) {
            ASSERT_EQ(client.At(x, y), BLACK) << "picture area at " << x << "," << y;
        }
    }
    // Counts the pixels in the icon's place that still show plain background. An icon may leave
    // some of them uncovered, so the check below asks only that at least one differs.
    const size_t iconBackground = [&] {
        size_t n = 0;
        for (int y = ICON_RECT.top; y < ICON_RECT.bottom; ++y) {
            for (int x = ICON_RECT.left; x < ICON_RECT.right; ++x) {
                n += client.At(x, y) == BACKGROUND_COLOUR ? 1 : 0;
            }
        }
        return n;
    }();
    const size_t iconPixels =
        static_cast<size_t>(ICON_RECT.right - ICON_RECT.left) * static_cast<size_t>(ICON_RECT.bottom - ICON_RECT.top);
    EXPECT_LT(iconBackground, iconPixels) << "no icon in the band";
}

TEST_F(ViewerWindow, WithoutARuntimeAsksToInstallIt) {
    // An empty folder stands in for the runtime's, so there is nothing in it to load.
    EmptyFolder noRuntime;
    ASSERT_TRUE(app.Start(noRuntime.Path()));
    std::string why;
    EXPECT_TRUE(app.WaitForWaitingStatus(L"Install NDI 6 Runtime and restart Hoverpane", 5000, why)) << why;
    // It keeps running: the window still answers.
    DWORD_PTR result = 0;
    // WM_NULL has no effect but has to be answered by the window's own thread. The call returns 0
    // if that thread hangs or does not answer within 2000 ms.
    EXPECT_NE(SendMessageTimeoutW(app.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result), 0);
    EXPECT_TRUE(app.Process().Running());
}

TEST_F(ViewerWindow, CannotBeSizedBelow360x220) {
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    // The system carries this message's record across processes, so its answer can be read here.
    MINMAXINFO info{};
    // The maximum gets recognisable values and the minimum starts at 0. So 360 and 220 must have
    // been written while the message was handled, and an unchanged 4000 and 3000 show that the
    // maximum was left alone.
    info.ptMaxTrackSize = POINT{4000, 3000};
    EXPECT_EQ(SendMessageW(app.Window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, 360);
    EXPECT_EQ(info.ptMinTrackSize.y, 220);
    EXPECT_EQ(info.ptMaxTrackSize.x, 4000);
    EXPECT_EQ(info.ptMaxTrackSize.y, 3000);
}

TEST_F(ViewerWindow, SecondStartRestoresTheMinimisedWindowAndExitsWith0) {
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    ShowWindow(app.Window(), SW_MINIMIZE);
    // The window must really be minimised before the second start; otherwise the later check that
    // it is restored could pass without anything having been restored.
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(app.Window()) != 0; }, 3000));

    ChildProcess second;
    ASSERT_TRUE(
        second.Start(ExecutableFolder() + L"hoverpane.exe", {}, {{L"NDI_RUNTIME_DIR_V6", NormalRuntimeFolder()}}));
    // Starts at a value other than 0, so a code that was never filled in cannot pass as success.
    DWORD code = 1234;
    ASSERT_TRUE(second.WaitExit(10000, code));
    EXPECT_EQ(code, 0u);
    // The window belongs to the first process, which may restore it only after the second has
    // exited, so this is polled too.
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(app.Window()) == 0; }, 3000)) << "the first window stays minimised";
    EXPECT_TRUE(IsWindowVisible(app.Window()));
    EXPECT_EQ(ViewerWindows().size(), 1u);
    EXPECT_TRUE(app.Process().Running());
}

TEST_F(ViewerWindow, ClosingEndsTheProcessWithin1sWithCode0) {
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    // Let the receiver's worker get going, so closing has to stop it.
    std::string why;
    ASSERT_TRUE(app.WaitForWaitingStatus(L"Waiting for VANTREL NDI source", 5000, why)) << why;
    DWORD code = 1234;
    // The time limit is the point of this test, so it is tighter than the 3000 used where closing
    // is only a step.
    ASSERT_TRUE(app.Close(1000, code)) << "still running 1 s after WM_CLOSE";
    EXPECT_EQ(code, 0u);
    // The fixture's SetUp demands the same before the next test may start.
    EXPECT_TRUE(ViewerWindows().empty());
}

// hoverpane.exe copied alone into a folder of its own, removed again at the end of its scope.
class ViewerWithoutIcon {
  public:
    ViewerWithoutIcon() : folder(L"hoverpane-no-icon"), exe(folder.Path() + L"\\hoverpane.exe") {
        // TRUE makes the copy fail if the file already exists, so an older executable is not
        // silently used or overwritten.
        copied = CopyFileW((ExecutableFolder() + L"hoverpane.exe").c_str(), exe.c_str(), TRUE) != 0;
    }
    // The folder can only go once it is empty again.
    ~ViewerWithoutIcon() { DeleteFileW(exe.c_str()); }
    // A second object would delete the same file in its destructor.
    ViewerWithoutIcon(const ViewerWithoutIcon&) = delete;
    ViewerWithoutIcon& operator=(const ViewerWithoutIcon&) = delete;

    // Must stay declared before exe: members are initialised in order of declaration, and exe is
    // built from this folder's path. It is also destroyed after the destructor body has deleted
    // the copy, which leaves the folder empty.
    const EmptyFolder folder;
    const std::wstring exe;
    // ASSERT cannot be used in a constructor, so the result is kept for the test to check.
    bool copied = false;
};

// PtInRect counts the left and top edges as inside and the right and bottom edges as outside, the
// same bounds as the icon loops above.
bool InsideIcon(int x, int y) {
    return PtInRect(&ICON_RECT, POINT{x, y}) != 0;
}

TEST_F(ViewerWindow, StartedWithoutItsIconShowsTheBandWithoutItAndWorksOtherwise) {
    const std::wstring waiting = L"Waiting for VANTREL NDI source";
    std::string why;
    // The reference: the band as the viewer beside its icon draws it.
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    ASSERT_TRUE(app.WaitForWaitingStatus(waiting, 5000, why)) << why;
    RECT client = {};
    GetClientRect(app.Window(), &client);
    const RECT band = {0, 0, client.right, BAND_HEIGHT};
    const Pixels withIcon = app.CaptureClientRect(band);
    DWORD code = 1234;
    // The first viewer has to be gone before the copy starts, since only one instance runs at a
    // time.
    ASSERT_TRUE(app.Close(3000, code));

    ViewerWithoutIcon copy;
    ASSERT_TRUE(copy.copied) << "hoverpane.exe could not be copied";
    // Declared after copy and so destroyed before it: Windows does not delete the file of a
    // program that is still running.
    ViewerApp bare;
    ASSERT_TRUE(bare.Start(NormalRuntimeFolder(), copy.exe));
    EXPECT_TRUE(bare.WaitForWaitingStatus(waiting, 5000, why)) << why;
    const Pixels without = bare.CaptureClientRect(band);
    // The loops use the same coordinates in both captures, so the widths have to agree first.
    ASSERT_EQ(without.width, withIcon.width);
    size_t iconPixels = 0;
    size_t notBackground = 0;
    size_t otherDifferences = 0;
    for (int y = 0; y < without.height; ++y) {
        for (int x = 0; x < without.width; ++x) {
            if (InsideIcon(x, y)) {
                iconPixels += withIcon.At(x, y) != BACKGROUND_COLOUR ? 1 : 0;
                notBackground += without.At(x, y) != BACKGROUND_COLOUR ? 1 : 0;
            } else {
                otherDifferences += without.At(x, y) != withIcon.At(x, y) ? 1 : 0;
            }
        }
    }
    // Gives the next check its meaning: if the reference had no icon either, an empty place in the
    // copy would prove nothing.
    EXPECT_GT(iconPixels, 0u) << "the reference shows no icon";
    EXPECT_EQ(notBackground, 0u) << "pixels drawn where the icon would be";
    EXPECT_EQ(otherDifferences, 0u) << "band pixels that differ from the reference outside the icon";
    EXPECT_EQ(bare.SelectorItems(), std::vector<std::wstring>{L"Viewport (automatic)"});
    ASSERT_TRUE(bare.Close(3000, code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
