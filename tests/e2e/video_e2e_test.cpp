// The window with the simulated host publishing: the picture where and how it must be, refused frames,
// the selector following the host's sources, and a host that stops sending.
#include <gtest/gtest.h>

#include "tests/e2e/viewer_app.h"

namespace {

constexpr COLORREF UPPER = RGB(0x2A, 0x8C, 0xD2);
constexpr COLORREF LOWER = RGB(0xD2, 0x60, 0x2A);
const std::wstring UPPER_ARG = L"--solid=2A8CD2";
const std::wstring LOWER_ARG = L"--lower=D2602A";
// Rows this close to the frame's middle may blend the two halves when scaled.
constexpr int BLEND_ROWS = 2;
constexpr DWORD PICTURE_TIMEOUT_MS = 8000;

std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::vector<std::wstring> With(std::vector<std::wstring> args, const std::vector<std::wstring>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class ViewerWithHost : public ::testing::Test {
  protected:
    void SetUp() override {
        SetProcessDPIAware();
        ASSERT_TRUE(ViewerWindows().empty()) << "a viewer from an earlier test still runs";
    }

    COLORREF ClientPixel(int x, int y) const {
        const RECT one = {x, y, x + 1, y + 1};
        return app.CaptureClientRect(one).At(0, 0);
    }

    SimHost host;
    ViewerApp app;
};

// What is wrong with the client area when the frame should fill `fit`, upper half UPPER and lower half
// LOWER, on black, under the band with its separator; "" when nothing is.
std::string PictureFaults(const Pixels& client, const RECT& fit) {
    std::string faults;
    size_t count = 0;
    auto fault = [&](int x, int y, COLORREF wanted) {
        if (++count <= 5) {
            faults += "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + ColourText(client.At(x, y)) +
                      " not " + ColourText(wanted) + "; ";
        }
    };
    for (int x = 0; x < client.width; ++x) {
        if (client.At(x, 43) != SEPARATOR_COLOUR) {
            fault(x, 43, SEPARATOR_COLOUR);
        }
    }
    const int middle = fit.top + (fit.bottom - fit.top) / 2;
    for (int y = BAND_HEIGHT; y < client.height; ++y) {
        for (int x = 0; x < client.width; ++x) {
            const bool inside = x >= fit.left && x < fit.right && y >= fit.top && y < fit.bottom;
            if (inside && std::abs(y - middle) <= BLEND_ROWS) {
                continue;
            }
            const COLORREF wanted = !inside ? BLACK : y < middle ? UPPER : LOWER;
            if (client.At(x, y) != wanted) {
                fault(x, y, wanted);
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels wrong: " + faults;
}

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
        const RECT fit = FitRectangle(client.right, client.bottom, c.width, c.height, c.aspect);
        const int centreX = (fit.left + fit.right) / 2;
        ASSERT_TRUE(WaitUntil([&] { return ClientPixel(centreX, fit.top + 2) == UPPER; }, PICTURE_TIMEOUT_MS))
            << "no picture; top centre is " << ColourText(ClientPixel(centreX, fit.top + 2));
        EXPECT_EQ(PictureFaults(app.CaptureClient(), fit), "")
            << "fit " << fit.left << "," << fit.top << " " << fit.right - fit.left << "x" << fit.bottom - fit.top;
        DWORD code = 0;
        EXPECT_TRUE(app.Close(2000, code));
        host.Kill();
    }
}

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
        const std::wstring status = L"Receiving: " + Widen(host.Sources().at(0).first);
        std::string why;
        EXPECT_TRUE(app.WaitForWaitingStatus(status, 5000, why)) << why;
        Sleep(300);  // some more frames arrive meanwhile, 30 a second
        EXPECT_TRUE(app.ShowsWaitingStatus(status));
        const Pixels client = app.CaptureClient();
        EXPECT_EQ(CountColour(client, UPPER) + CountColour(client, LOWER), 0u);
        DWORD code = 0;
        EXPECT_TRUE(app.Close(2000, code));
        host.Kill();
    }
}

TEST_F(ViewerWithHost, SelectorListsTheHostsSourcesByNameAndFollowsThem) {
    const std::string low(32, '0');
    const std::string high(32, 'f');
    const std::string middle(32, '8');
    // Given out of order; sorted by their whole names, the camera tags decide before the labels would.
    SimHost second;
    ASSERT_TRUE(host.Start({L"--source=VANTREL - Viewport [camera:" + Widen(high) + L"] a",
                            L"--source=VANTREL - Viewport [camera:" + Widen(low) + L"] b [port:47100]",
                            L"--source=VANTREL Preview", L"--source=Studio Camera", L"--no-mailslot", L"--no-udp",
                            L"--size=320x180", L"--fps=15"}))
        << host.Failure();
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    const std::vector<std::wstring> first = {L"Viewport (automatic)", L"VANTREL - Viewport b", L"VANTREL - Viewport a",
                                             L"VANTREL Preview"};
    EXPECT_TRUE(WaitUntil([&] { return app.SelectorItems() == first; }, 5000))
        << "items: " << app.SelectorItems().size();
    EXPECT_EQ(app.SelectedItem(), 0);

    ASSERT_TRUE(second.Start({L"--source=VANTREL - Viewport [camera:" + Widen(middle) + L"] c", L"--no-mailslot",
                              L"--no-udp", L"--size=320x180", L"--fps=15", L"--unpublish-after=4"}))
        << second.Failure();
    const std::vector<std::wstring> both = {L"Viewport (automatic)", L"VANTREL - Viewport b", L"VANTREL - Viewport c",
                                            L"VANTREL - Viewport a", L"VANTREL Preview"};
    EXPECT_TRUE(WaitUntil([&] { return app.SelectorItems() == both; }, 5000));

    // A host that ends takes its sources with it.
    host.Kill();
    const std::vector<std::wstring> remaining = {L"Viewport (automatic)", L"VANTREL - Viewport c"};
    EXPECT_TRUE(WaitUntil([&] { return app.SelectorItems() == remaining; }, 5000));
    // One that withdraws its source while it keeps running, too.
    EXPECT_TRUE(
        WaitUntil([&] { return app.SelectorItems() == std::vector<std::wstring>{L"Viewport (automatic)"}; }, 6000));
    EXPECT_TRUE(second.Process().Running());
    EXPECT_EQ(app.SelectedItem(), 0);
}

TEST_F(ViewerWithHost, HostThatStopsSendingTurnsIntoNoRecentVideoFramesAfter2s) {
    constexpr ULONGLONG STOP_MS = 1500;
    ASSERT_TRUE(
        host.Start({L"--no-camera", L"--port=0", L"--fps=30", L"--size=640x360", UPPER_ARG, L"--stop-after=1.5"}));
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    RECT client = {};
    GetClientRect(app.Window(), &client);
    const RECT fit = FitRectangle(client.right, client.bottom, 640, 360, 0.0f);
    const POINT centre = {(fit.left + fit.right) / 2, (fit.top + fit.bottom) / 2};
    ASSERT_TRUE(WaitUntil([&] { return ClientPixel(centre.x, centre.y) == UPPER; }, PICTURE_TIMEOUT_MS));

    const ULONGLONG stopped = host.StartTick() + STOP_MS;
    // The last frame is still fresh a while after the host stopped.
    while (GetTickCount64() < stopped + 1200) {
        Sleep(20);
    }
    EXPECT_EQ(ColourText(ClientPixel(centre.x, centre.y)), ColourText(UPPER)) << "picture gone too early";
    std::string why;
    EXPECT_TRUE(app.WaitForWaitingStatus(L"No recent video frames", 4000, why)) << why;
    const ULONGLONG shown = GetTickCount64();
    // Not before the last frame, sent at most one period (33 ms) before the stop, was 2 s old.
    EXPECT_GE(shown, stopped + 2000 - 100);
    EXPECT_LE(shown, stopped + 2000 + 1500);
    EXPECT_EQ(CountColour(app.CaptureClient(), UPPER), 0u);
    // Still published: the source stays listed and chosen.
    EXPECT_EQ(app.SelectorItems().size(), 2u);
}

}  // namespace
