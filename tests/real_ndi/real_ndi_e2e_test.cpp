// The viewer with the real NDI runtime, reached through the bridge, and a real sender in a network of the
// harness's own: the picture, the automatic choice and the labels in the runtime's own naming, camera
// commands by UDP to the URL's host or by mailslot, and a source that leaves and comes back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/camera/camera_test_support.h"
#include "tests/e2e/camera_drags.h"
#include "tests/e2e/input_driver.h"
#include "tests/e2e/viewer_test.h"
#include "tests/real_ndi/real_sender.h"
#include "tests/sim_host/command_decode.h"

namespace {

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int FPS = 30;
constexpr COLORREF PLAIN_COLOUR = RGB(0xC8, 0x3C, 0x3C);
constexpr COLORREF UPPER_COLOUR = RGB(0x2A, 0x8C, 0xD2);
constexpr COLORREF LOWER_COLOUR = RGB(0x3C, 0xB4, 0x46);

const std::string PLAIN_NAME = "VANTREL - Viewport 1";
// Discovery goes through Avahi and the first frame through the runtime's codec.
constexpr DWORD SOURCE_TIMEOUT_MS = 20000;
constexpr DWORD COMMAND_TIMEOUT_MS = 3000;

constexpr int MODE_LOOK = 1;
constexpr int MODE_PAN = 2;
constexpr int MODE_ZOOM = 4;

const std::vector<POINT> STEPS = {{12, 0}, {0, 9}, {-7, 5}, {25, -14}};

// The host's mailslot, each message read as one line of the simulated host's log.
class MailslotReader {
  public:
    explicit MailslotReader(const std::string& cameraId)
        : origin_("mailslot camera=" + cameraId), server_(cameraId, 0) {}

    bool Open() const { return server_.IsOpen(); }

    // Every message so far.
    std::vector<std::string> Lines() {
        Bytes message;
        while (server_.Next(message)) {
            lines_.push_back(CommandLogLine(origin_, message.data(), message.size(),
                                            DecodeMailslotMessage(message.data(), message.size()), false));
        }
        return lines_;
    }

  private:
    std::string origin_;
    MailslotServer server_;
    std::vector<std::string> lines_;
};

class RealNdiViewer : public ViewerTest {
  protected:
    // One sender for the whole program: a source's departure takes a while to reach every finder, so
    // sources made for one case could still be listed in the next.
    static void SetUpTestSuite() {
        if (!RealNdiSkipReason().empty()) {
            return;
        }
        sender_.reset(new RealSender);
        std::string why;
        if (!sender_->Connect(why)) {
            failure_ = why;
            return;
        }
        cameraId_ = UniqueCameraId();
        port_ = FreeUdpPort();
        const std::string requests[] = {
            PublishRequest("plain", FRAME_WIDTH, FRAME_HEIGHT, FPS, PLAIN_COLOUR, PLAIN_COLOUR, 0, PLAIN_NAME),
            PublishRequest("camera", FRAME_WIDTH, FRAME_HEIGHT, FPS, UPPER_COLOUR, LOWER_COLOUR, port_, CameraName()),
        };
        for (const std::string& request : requests) {
            const std::string answer = sender_->Request(request);
            if (answer != "ok") {
                failure_ = "\"" + request + "\": " + (answer.empty() ? "no answer" : answer);
                return;
            }
        }
    }

    static void TearDownTestSuite() { sender_.reset(); }

    static std::string CameraName() {
        return "VANTREL - Viewport [camera:" + cameraId_ + "] [port:" + std::to_string(port_) + "]";
    }

    void SetUp() override {
        const std::string skip = RealNdiSkipReason();
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
        ViewerTest::SetUp();
        ASSERT_EQ(failure_, "");
    }

    void TearDown() override {
        input.ReleaseAll();
        if (app.Process().Running()) {
            DWORD code = 0;
            EXPECT_TRUE(app.Close(3000, code)) << "the viewer did not close";
        }
    }

    bool StartViewer() { return StartOnRealRuntime(app); }

    std::vector<std::wstring> ExpectedItems(bool withCamera) const {
        std::vector<std::wstring> items = {L"Viewport (automatic)", WidenAscii(ListedName(PLAIN_NAME))};
        if (withCamera) {
            // The label drops both tags, in the form the runtime lists them.
            items.push_back(WidenAscii(ListedName("VANTREL - Viewport")));
        }
        return items;
    }

    std::string PictureFaults(COLORREF upper, COLORREF lower) const {
        const Pixels client = app.CaptureClient();
        const RECT fit = FitRectangle(client.width, client.height, FRAME_WIDTH, FRAME_HEIGHT, 0.0f);
        return ::PictureFaults(client, fit, BAND_HEIGHT, upper, lower, COMPRESSED_TOLERANCE);
    }

    // Waits for the source's picture to fill the fitted rectangle; on failure says what is wrong.
    void ExpectPicture(COLORREF upper, COLORREF lower) const {
        std::string why;
        EXPECT_TRUE(WaitUntil([&] { return (why = PictureFaults(upper, lower)).empty(); }, SOURCE_TIMEOUT_MS)) << why;
    }

    void ExpectCameraPicture() const { ExpectPicture(UPPER_COLOUR, LOWER_COLOUR); }

    bool WaitForItems(bool withCamera) const {
        const bool listed =
            WaitUntil([&] { return app.SelectorItems() == ExpectedItems(withCamera); }, SOURCE_TIMEOUT_MS);
        std::wstring seen;
        for (const std::wstring& item : app.SelectorItems()) {
            seen += L"\n  " + item;
        }
        EXPECT_TRUE(listed) << "the selector lists:" << std::string(seen.begin(), seen.end());
        return listed;
    }

    // Started, with the camera viewport's picture shown: camera control is available from now on.
    bool StartWithCameraPicture() {
        if (!StartViewer()) {
            ADD_FAILURE() << "no viewer window";
            return false;
        }
        ExpectCameraPicture();
        return !HasFailure();
    }

    POINT PictureMiddleOnScreen() const {
        RECT client = {};
        GetClientRect(app.Window(), &client);
        POINT middle = {client.right / 2, BAND_HEIGHT + (client.bottom - BAND_HEIGHT) / 2};
        ClientToScreen(app.Window(), &middle);
        return middle;
    }

    std::vector<POINT> Drag(DWORD button, const LogReader& log) {
        return DragSteps(input, PictureMiddleOnScreen(), button, {}, STEPS, log, COMMAND_TIMEOUT_MS);
    }

    std::vector<std::string> SenderLog() const { return sender_->LogLines(); }
    std::vector<std::string> SettledSenderLog() const {
        return SettledLog([&] { return SenderLog(); }, COMMAND_TIMEOUT_MS);
    }

    static std::unique_ptr<RealSender> sender_;
    static std::string failure_;
    static std::string cameraId_;
    static uint16_t port_;
    InputDriver input;
};

std::unique_ptr<RealSender> RealNdiViewer::sender_;
std::string RealNdiViewer::failure_;
std::string RealNdiViewer::cameraId_;
uint16_t RealNdiViewer::port_ = 0;

std::vector<std::string> After(const std::vector<std::string>& lines, size_t count) {
    return std::vector<std::string>(lines.begin() + static_cast<long>(count), lines.end());
}

TEST_F(RealNdiViewer, ChoosesTheCameraViewportOverAPlainOneListedFirstAndShowsItsPicture) {
    ASSERT_TRUE(StartViewer());
    // The plain viewport sorts first ('1' before '['): only the camera tag makes the other one the choice.
    WaitForItems(true);
    EXPECT_EQ(app.SelectedItem(), 0) << "the choice is automatic";
    ExpectCameraPicture();
}

TEST_F(RealNdiViewer, DragsAndTheWheelReachTheAnnouncedPortAtTheUrlsHostWithoutAMailslot) {
    ASSERT_TRUE(StartWithCameraPicture());
    const std::string origin = "udp port=" + std::to_string(port_) + " to=" + HarnessVariable("REAL_NDI_ADDRESS");
    struct DragCase {
        const char* what;
        DWORD button;
        int mode;
    };
    const DragCase cases[] = {{"left drag looks", MOUSEEVENTF_LEFTDOWN, MODE_LOOK},
                              {"middle drag pans", MOUSEEVENTF_MIDDLEDOWN, MODE_PAN}};
    const size_t first = SettledSenderLog().size();
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = SettledSenderLog().size();
        const std::vector<POINT> visited = Drag(c.button, [&] { return SenderLog(); });
        ExpectDragCommands(After(SettledSenderLog(), before), visited, c.mode, origin);
    }
    const size_t beforeWheel = SettledSenderLog().size();
    input.Wheel(-WHEEL_DELTA);
    const std::vector<std::string> wheel = After(SettledSenderLog(), beforeWheel);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(CommandOrigin(wheel[0]), origin);
    EXPECT_EQ(LogField(wheel[0], "mode"), std::to_string(MODE_ZOOM));
    EXPECT_EQ(LogField(wheel[0], "dx"), "-1");
    EXPECT_EQ(LogField(wheel[0], "dy"), "0");

    // Whole datagrams for this run's camera, numbered on from one run of the viewer.
    const std::vector<std::string> all = After(SettledSenderLog(), first);
    ASSERT_FALSE(all.empty());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]);
        EXPECT_EQ(LogField(all[i], "bytes"), std::to_string(DATAGRAM_BYTES));
        EXPECT_EQ(LogField(all[i], "cameraId"), cameraId_);
        EXPECT_EQ(LogField(all[i], "senderId"), LogField(all[0], "senderId"));
        EXPECT_EQ(LogField(all[i], "sequence"), std::to_string(i + 1));
    }
}

TEST_F(RealNdiViewer, DragsGoToTheHostsMailslotWhenItHasOne) {
    MailslotReader mailslot(cameraId_);
    ASSERT_TRUE(mailslot.Open()) << "mailslot not created, error " << GetLastError();
    ASSERT_TRUE(StartWithCameraPicture());
    const size_t datagrams = SettledSenderLog().size();
    const std::vector<POINT> visited = Drag(MOUSEEVENTF_LEFTDOWN, [&] { return mailslot.Lines(); });
    const std::vector<std::string> lines = SettledLog([&] { return mailslot.Lines(); }, COMMAND_TIMEOUT_MS);
    ExpectDragCommands(lines, visited, MODE_LOOK, "mailslot camera=" + cameraId_);
    for (const std::string& line : lines) {
        EXPECT_EQ(LogField(line, "bytes"), std::to_string(COMMAND_BYTES)) << line;
    }
    const std::vector<std::string> log = SettledSenderLog();
    EXPECT_EQ(log.size(), datagrams) << "a datagram as well: " << log.back();
}

TEST_F(RealNdiViewer, WhenTheCameraViewportLeavesThePlainOneIsShownUntilItComesBack) {
    ASSERT_TRUE(StartWithCameraPicture());
    ASSERT_EQ(sender_->Request("leave camera"), "ok");
    // Brought back however the case ends: the other cases need it.
    bool away = true;
    struct ComeBack {
        bool& away;
        ~ComeBack() {
            if (away) {
                sender_->Request("return camera");
            }
        }
    } comeBack{away};
    WaitForItems(false);
    ExpectPicture(PLAIN_COLOUR, PLAIN_COLOUR);
    EXPECT_EQ(app.SelectedItem(), 0);
    ASSERT_EQ(sender_->Request("return camera"), "ok");
    away = false;
    WaitForItems(true);
    ExpectCameraPicture();
    EXPECT_EQ(app.SelectedItem(), 0);
}

}  // namespace
