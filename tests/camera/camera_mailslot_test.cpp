// This executable never starts Winsock itself: a socket set-up by the camera link would show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera/camera_control.h"
#include "camera/camera_transport.h"
#include "camera_test_support.h"

namespace {

// A port tag and an IPv4 URL: a wrongful fall-back to UDP would have everything it needs.
std::string ViewportName(const std::string& identifier) {
    return "HOST (VANTREL - Viewport [camera:" + identifier + "] [port:45123])";
}
const std::string URL = "127.0.0.1:5960";

// Windows refuses a message above the mailslot's size limit; Wine (8) does not enforce the limit.
bool PlatformAcceptsOversizedMessage(const std::string& identifier) {
    // Must be the same path MailslotServer builds from the identifier, or the probe would find no
    // server and report a refusal.
    const std::wstring path = CAMERA_MAILSLOT_PREFIX + WidenAscii(identifier);
    const HANDLE client = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        return false;
    }
    // As long as a real command, so the probe meets the same size limit.
    const uint8_t probe[24] = {};
    DWORD written = 0;
    const BOOL ok = WriteFile(client, probe, sizeof(probe), &written, nullptr);
    CloseHandle(client);
    // On true the probe message is left waiting in the mailslot; the caller has to drain it.
    return ok != 0 && written == sizeof(probe);
}

struct SentCommand {
    CameraMode mode;
    float dx;
    float dy;
};

TEST(CameraMailslotTransport, EachCommandArrivesAsOneMessageAndNoSocketIsSetUp) {
    const std::string identifier = UniqueCameraId();
    MailslotServer host(identifier, 0);
    ASSERT_TRUE(host.IsOpen());

    // Covers the four modes, both zoom directions, and negative, zero, fractional and large
    // values, so a swapped or truncated field shows in the byte comparison.
    const SentCommand commands[] = {
        {CameraMode::Look, 3.0f, -4.0f}, {CameraMode::Pan, 0.5f, 1.0e6f}, {CameraMode::Orbit, -7.25f, 0.0f},
        {CameraMode::Zoom, 1.0f, 0.0f},  {CameraMode::Zoom, -1.0f, 0.0f},
    };
    for (const SentCommand& c : commands) {
        // The tick inside the message cannot be predicted, so it is bracketed: read before and
        // after the send, it must lie between the two, both included.
        const uint64_t before = GetTickCount64();
        EXPECT_TRUE(SendCameraCommand(ViewportName(identifier), c.mode, c.dx, c.dy, URL));
        const uint64_t after = GetTickCount64();

        Bytes message;
        ASSERT_TRUE(host.Next(message)) << "mode " << static_cast<int>(c.mode);
        ASSERT_EQ(message.size(), 24u);
        const uint64_t tick = ReadLe64(message, 8);
        EXPECT_GE(tick, before);
        EXPECT_LE(tick, after);
        // The tick just checked is put back into the expected bytes, which lets the other 16 bytes
        // be compared exactly in the same step.
        EXPECT_EQ(message, ExpectedCommandBytes(c.mode, tick, c.dx, c.dy)) << "mode " << static_cast<int>(c.mode);
        // Next does not wait, so this second call only finds a duplicate that is already in the
        // mailslot.
        EXPECT_FALSE(host.Next(message)) << "one message per command";
    }
    EXPECT_EQ(WinsockState(), "stopped");
}

TEST(CameraMailslotTransport, NameWithoutViewportMarkerReachesNeitherTransport) {
    const std::string identifier = UniqueCameraId();
    MailslotServer host(identifier, 0);
    ASSERT_TRUE(host.IsOpen());

    // The server is open and the port tag and URL are valid, so the word Output in place of
    // Viewport is the one thing that can stop the command.
    EXPECT_FALSE(SendCameraCommand("VANTREL - Output [camera:" + identifier + "] [port:45123]", CameraMode::Look, 1.0f,
                                   1.0f, URL));
    Bytes message;
    EXPECT_FALSE(host.Next(message));
    EXPECT_EQ(WinsockState(), "stopped");
}

TEST(CameraMailslotTransport, RefusedWriteIsFalseAndDoesNotFallBackToUdp) {
    const std::string identifier = UniqueCameraId();
    // The open succeeds, but a 24-byte message is larger than this mailslot takes.
    MailslotServer host(identifier, 8);
    ASSERT_TRUE(host.IsOpen());
    Bytes message;
    if (PlatformAcceptsOversizedMessage(identifier)) {
        // Takes out the probe message, and whatever else waits, before the test is skipped.
        while (host.Next(message)) {
        }
        GTEST_SKIP() << "this platform writes a 24-byte message into an 8-byte mailslot; no refused write to test";
    }

    // ViewportName and URL offer all that UDP needs, so a false here together with stopped Winsock
    // below shows that the refused write was final.
    EXPECT_FALSE(SendCameraCommand(ViewportName(identifier), CameraMode::Pan, 2.0f, 2.0f, URL));
    EXPECT_FALSE(host.Next(message));
    EXPECT_EQ(WinsockState(), "stopped");
}

}  // namespace
