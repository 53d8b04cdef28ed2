// The window with the simulated host publishing: the picture where and how it must be, refused frames,
// the selector following the host's sources, and a host that stops sending.
#include <gtest/gtest.h>

#include "tests/e2e/viewer_test.h"

namespace {

// Each test starts a simulated host first and the viewer after it, then polls the viewer's window
// with WaitUntil, because sources, frames and layout reach the window some time after the call
// that causes them. Colours sampled from the window, the selector's items and the status text are
// compared with what FitRectangle, PictureFaults and ListedLabel give as expected. Tests that loop
// over host settings close the viewer and kill the host at the end of each pass, so the next case
// begins with a new pair.
constexpr COLORREF UPPER = RGB(0x2A, 0x8C, 0xD2);
constexpr COLORREF LOWER = RGB(0xD2, 0x60, 0x2A);
// The same two colours as UPPER and LOWER, written as RRGGBB for the host's command line; change
// them together. A COLORREF holds the bytes the other way round, so a failure message prints UPPER
// as 0xD28C2A.
const std::wstring UPPER_ARG = L"--solid=2A8CD2";
const std::wstring LOWER_ARG = L"--lower=D2602A";
constexpr DWORD PICTURE_TIMEOUT_MS = 8000;

// Takes `args` by value, so the shared arguments are extended in a copy, with the case's own
// arguments last.
std::vector<std::wstring> With(std::vector<std::wstring> args, const std::vector<std::wstring>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class ViewerWithHost : public ViewerTest {
  protected:
    // RECT's right and bottom edges are exclusive, so x + 1 and y + 1 make a 1 x 1 capture whose
    // only pixel is At(0, 0).
    COLORREF ClientPixel(int x, int y) const {
        const RECT one = {x, y, x + 1, y + 1};
        return app.CaptureClientRect(one).At(0, 0);
    }

    // GoogleTest builds a new fixture for each TEST_F, so no host carries over from one test to
    // another.
    SimHost host;
};

// `width`, `height` and `aspect` go only to FitRectangle and must repeat what `args` asks of the
// host. `aspect` is 0 where no --aspect is passed.
struct FitCase {
    const char* what;
    std::vector<std::wstring> args;
    int width;
    int height;
    float aspect;
};

TEST_F(ViewerWithHost, FrameFillsTheFitRectangleUprightWithBlackBars) {
    const FitCase cases[] = {
        {"16:9 BGRX fills the width", {L"--size=1280x720"}, 1280, 720, 0.0f},
        {"4:3 BGRA stands between bars", {L"--size=640x480", L"--format=BGRA"}, 640, 480, 0.0f},
        {"the declared ratio wins over the pixel counts", {L"--size=1280x720", L"--aspect=1"}, 1280, 720, 1.0f},
        {"padded rows", {L"--size=1280x720", L"--pad=12"}, 1280, 720, 0.0f},
        {"portrait", {L"--size=360x640", L"--aspect=0.5625"}, 360, 640, 0.5625f},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(host.Start(With({L"--no-camera", L"--port=0", L"--fps=30", UPPER_ARG, LOWER_ARG}, c.args)))
            << host.Failure();
        ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
        RECT client = {};
        GetClientRect(app.Window(), &client);
        // GetClientRect puts left and top at 0, so right and bottom are the client area's width
        // and height.
        const RECT fit = FitRectangle(client.right, client.bottom, c.width, c.height, c.aspect);
        const int centreX = (fit.left + fit.right) / 2;
        // Waits for the first picture by sampling 2 px below the fit rectangle's top edge, at its
        // horizontal centre. An upside-down picture would show LOWER there and time out.
        ASSERT_TRUE(WaitUntil([&] { return ClientPixel(centreX, fit.top + 2) == UPPER; }, PICTURE_TIMEOUT_MS))
            << "no picture; top centre is " << ColourText(ClientPixel(centreX, fit.top + 2));
        // PictureFaults returns its findings as text, so comparing with an empty string prints
        // them when the check fails.
        EXPECT_EQ(PictureFaults(app.CaptureClient(), fit, BAND_HEIGHT, UPPER, LOWER), "")
            << "fit " << fit.left << "," << fit.top << " " << fit.right - fit.left << "x" << fit.bottom - fit.top;
        DWORD code = 0;
        EXPECT_TRUE(app.Close(2000, code));
        host.Kill();
    }
}

// The arguments are added to a 640x360 picture. A row of 640 four-byte pixels takes 2560 bytes, so
// a stride of 2556 is one pixel short, and -2560 is a full row with the sign reversed.
struct RefusedCase {
    const char* what;
    std::vector<std::wstring> args;
};

TEST_F(ViewerWithHost, FramesItCannotShowLeaveTheWaitingStatus) {
    const RefusedCase cases[] = {
        {"a pixel format other than BGRX and BGRA", {L"--format=UYVY"}},
        {"rows shorter than the picture", {L"--stride=2556"}},
        {"rows stored bottom-up", {L"--stride=-2560"}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(host.Start(
            With({L"--no-camera", L"--port=0", L"--fps=30", L"--size=640x360", UPPER_ARG, LOWER_ARG}, c.args)))
            << host.Failure();
        ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
        // Connected, yet no frame: the status names the source it receives from.
        const std::wstring status = L"Receiving: " + WidenAscii(host.Sources().at(0).first);
        std::string why;
        EXPECT_TRUE(app.WaitForWaitingStatus(status, 5000, why)) << why;
        Sleep(300);  // some more frames arrive meanwhile, 30 a second
        // Checked again after about nine more frames, so a status that appeared briefly and then
        // gave way to a picture fails here.
        EXPECT_TRUE(app.ShowsWaitingStatus(status));
        const Pixels client = app.CaptureClient();
        // Counts both colours over the whole client area, so even a partly drawn frame is noticed.
        EXPECT_EQ(CountColour(client, UPPER) + CountColour(client, LOWER), 0u);
        DWORD code = 0;
        EXPECT_TRUE(app.Close(2000, code));
        host.Kill();
    }
}

// The tags start with 0, 8 and f for the labels b, c and a, so the expected order b, c, a can't
// come from sorting the labels. "Studio Camera" is published too but is expected to stay out of
// the list.
TEST_F(ViewerWithHost, SelectorListsTheHostsSourcesByNameAndFollowsThem) {
    const std::string low(32, '0');
    const std::string high(32, 'f');
    const std::string middle(32, '8');
    // Given out of order; sorted by their whole names, the camera tags decide before the labels would.
    SimHost second;
    ASSERT_TRUE(host.Start({L"--source=VANTREL - Viewport [camera:" + WidenAscii(high) + L"] a",
                            L"--source=VANTREL - Viewport [camera:" + WidenAscii(low) + L"] b [port:47100]",
                            L"--source=VANTREL Preview", L"--source=Studio Camera", L"--no-mailslot", L"--no-udp",
                            L"--size=320x180", L"--fps=15"}))
        << host.Failure();
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    const std::vector<std::wstring> first = {L"Viewport (automatic)", ListedLabel("VANTREL - Viewport b"),
                                             ListedLabel("VANTREL - Viewport a"), ListedLabel("VANTREL Preview")};
    EXPECT_TRUE(WaitUntil([&] { return app.SelectorItems() == first; }, 5000))
        << "items: " << app.SelectorItems().size();
    EXPECT_EQ(app.SelectedItem(), 0);

    // This host withdraws its source on its own timer, so the list with both hosts and the list
    // after the first is killed must each be seen before that happens.
    ASSERT_TRUE(second.Start({L"--source=VANTREL - Viewport [camera:" + WidenAscii(middle) + L"] c", L"--no-mailslot",
                              L"--no-udp", L"--size=320x180", L"--fps=15", L"--unpublish-after=4"}))
        << second.Failure();
    const std::vector<std::wstring> both = {L"Viewport (automatic)", ListedLabel("VANTREL - Viewport b"),
                                            ListedLabel("VANTREL - Viewport c"), ListedLabel("VANTREL - Viewport a"),
                                            ListedLabel("VANTREL Preview")};
    EXPECT_TRUE(WaitUntil([&] { return app.SelectorItems() == both; }, 5000));

    // A host that ends takes its sources with it.
    host.Kill();
    const std::vector<std::wstring> remaining = {L"Viewport (automatic)", ListedLabel("VANTREL - Viewport c")};
    EXPECT_TRUE(WaitUntil([&] { return app.SelectorItems() == remaining; }, 5000));
    // One that withdraws its source while it keeps running, too.
    EXPECT_TRUE(
        WaitUntil([&] { return app.SelectorItems() == std::vector<std::wstring>{L"Viewport (automatic)"}; }, 6000));
    // Shows that the entry went because the source was withdrawn, not because the process ended.
    EXPECT_TRUE(second.Process().Running());
    EXPECT_EQ(app.SelectedItem(), 0);
}

TEST_F(ViewerWithHost, HostThatStopsSendingTurnsIntoNoRecentVideoFramesAfter2s) {
    // Must equal the --stop-after value given to the host, 1.5 s.
    constexpr ULONGLONG STOP_MS = 1500;
    ASSERT_TRUE(
        host.Start({L"--no-camera", L"--port=0", L"--fps=30", L"--size=640x360", UPPER_ARG, L"--stop-after=1.5"}));
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    RECT client = {};
    GetClientRect(app.Window(), &client);
    const RECT fit = FitRectangle(client.right, client.bottom, 640, 360, 0.0f);
    const POINT centre = {(fit.left + fit.right) / 2, (fit.top + fit.bottom) / 2};
    ASSERT_TRUE(WaitUntil([&] { return ClientPixel(centre.x, centre.y) == UPPER; }, PICTURE_TIMEOUT_MS));

    // Counted from the host's start rather than from the first picture seen, so the viewer's
    // start-up time doesn't shift the limits below.
    const ULONGLONG stopped = host.StartTick() + STOP_MS;
    // The last frame is still fresh a while after the host stopped.
    while (GetTickCount64() < stopped + 1200) {
        Sleep(20);
    }
    EXPECT_EQ(ColourText(ClientPixel(centre.x, centre.y)), ColourText(UPPER)) << "picture gone too early";
    std::string why;
    // The wait begins about 1200 ms after the stop and may run to about 5200 ms, past the 3500 ms
    // limit below, so a somewhat late status is reported with its time instead of as a timeout.
    EXPECT_TRUE(app.WaitForWaitingStatus(L"No recent video frames", 4000, why)) << why;
    const ULONGLONG shown = GetTickCount64();
    // Not before the last frame, sent at most one period (33 ms) before the stop, was 2 s old.
    EXPECT_GE(shown, stopped + 2000 - 100);
    EXPECT_LE(shown, stopped + 2000 + 1500);
    EXPECT_EQ(CountColour(app.CaptureClient(), UPPER), 0u);
    // Still published: the source stays listed and chosen.
    EXPECT_EQ(app.SelectorItems().size(), 2u);
}

// Checks the two cases in which the list must be left alone: while it is dropped down although a
// source was added, and while it is closed with nothing changed.
TEST_F(ViewerWithHost, OpenDropDownIsNotRebuiltAndAnUnchangedListIsNeverRebuilt) {
    ASSERT_TRUE(
        host.Start({L"--source=VANTREL - Viewport a", L"--no-mailslot", L"--no-udp", L"--size=320x180", L"--fps=15"}))
        << host.Failure();
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    const std::vector<std::wstring> one = {L"Viewport (automatic)", ListedLabel("VANTREL - Viewport a")};
    ASSERT_TRUE(WaitUntil([&] { return app.SelectorItems() == one; }, 5000));
    SendMessageW(app.Selector(), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(WaitUntil([&] { return app.SelectorDropped(); }, 2000)) << "the list did not drop down";

    SimHost second;
    ASSERT_TRUE(
        second.Start({L"--source=VANTREL - Viewport b", L"--no-mailslot", L"--no-udp", L"--size=320x180", L"--fps=15"}))
        << second.Failure();
    // The receiver lists sources once a second: in 3 s the new name reaches the window, which must leave
    // the open list alone on every tick.
    const ULONGLONG until = GetTickCount64() + 3000;
    std::vector<std::wstring> items = one;
    // Ends early once the items change or the list closes, keeping the last items read for the
    // checks that follow.
    while (GetTickCount64() < until && items == one && app.SelectorDropped()) {
        Sleep(20);
        items = app.SelectorItems();
    }
    EXPECT_EQ(items, one) << "rebuilt while dropped down";
    EXPECT_TRUE(app.SelectorDropped()) << "the list closed by itself";

    SendMessageW(app.Selector(), CB_SHOWDROPDOWN, FALSE, 0);
    const std::vector<std::wstring> two = {L"Viewport (automatic)", ListedLabel("VANTREL - Viewport a"),
                                           ListedLabel("VANTREL - Viewport b")};
    // 500 ms is 15 ticks, and less than the receiver's second between two listings.
    EXPECT_TRUE(WaitUntil([&] { return app.SelectorItems() == two; }, 500))
        << "not rebuilt within 500 ms of closing; " << app.SelectorItems().size() << " items";

    // Chosen without a notification, so the request stays automatic: only a rebuild would select item 0.
    SendMessageW(app.Selector(), CB_SETCURSEL, 2, 0);
    // Success here means the wait runs out. 1500 ms is longer than the receiver's one second
    // between listings, so a listing falls within it.
    const bool moved = WaitUntil([&] { return app.SelectedItem() != 2; }, 1500);
    EXPECT_FALSE(moved) << "an unchanged list was rebuilt: item " << app.SelectedItem() << " selected";
    EXPECT_EQ(app.SelectorItems(), two);
}

struct SizeCase {
    const char* what;
    int width;  // the window's outer size
    int height;
};

// One host and one viewer serve all cases, so each size is reached by resizing from the one
// before.
TEST_F(ViewerWithHost, AfterAResizeTheControlsStandByTheLayoutAndThePictureFits) {
    ASSERT_TRUE(host.Start({L"--no-camera", L"--port=0", L"--fps=30", L"--size=1280x720", UPPER_ARG, LOWER_ARG}))
        << host.Failure();
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    const SizeCase cases[] = {
        {"wider and taller", 1000, 640},
        {"narrow and tall", 480, 700},
        {"the smallest size", 360, 220},
        {"back to the first size", 720, 460},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SWP_NOMOVE makes the two zeros for the position ignored. The size given includes the
        // frame, so the expected places are worked out from the client area read afterwards.
        ASSERT_TRUE(
            SetWindowPos(app.Window(), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
        RECT client = {};
        GetClientRect(app.Window(), &client);
        const int w = client.right;
        // The selector from x 44 to 100 px short of the right edge, the pin button 80 x 28 at 8 px from it:
        // every width here is above the 268 px under which both keep a least size.
        const RECT pin = {w - 88, 7, w - 8, 35};
        RECT selector = {};
        RECT pinSeen = {};
        // Both rectangles are read anew in each poll and declared outside the lambda, so a failure
        // message shows the last places seen.
        EXPECT_TRUE(WaitUntil(
            [&] {
                selector = app.ChildInClient(app.Selector());
                pinSeen = app.ChildInClient(app.PinButton());
                return selector.left == 44 && selector.top == 8 && selector.right == w - 100 &&
                       EqualRect(&pinSeen, &pin);
            },
            3000))
            << "client width " << w << ": selector " << selector.left << "," << selector.top << " to " << selector.right
            << ", pin button " << pinSeen.left << "," << pinSeen.top << " to " << pinSeen.right << ","
            << pinSeen.bottom;
        const RECT fit = FitRectangle(w, client.bottom, 1280, 720, 0.0f);
        std::string faults;
        // The picture is captured again until it fits, since repainting follows the resize;
        // `faults` keeps the last capture's findings for the message.
        EXPECT_TRUE(WaitUntil(
            [&] { return (faults = PictureFaults(app.CaptureClient(), fit, BAND_HEIGHT, UPPER, LOWER)).empty(); },
            3000))
            << "client " << w << "x" << client.bottom << ": " << faults;
    }
}

}  // namespace
