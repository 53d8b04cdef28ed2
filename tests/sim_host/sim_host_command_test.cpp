// The viewer's camera link sends to a running sim_host, which must log exactly what was sent.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "camera/camera_transport.h"
#include "tests/ndi_double/listed_names.h"
#include "tests/sim_host/sim_host_launch.h"

namespace {

// The name offers both a mailslot id and a UDP port, and the host listens on both. The "mailslot
// camera=" start of each logged line shows which way the commands went.
TEST(SimHostCommands, MailslotCommandsAreLoggedWithTheirFields) {
    const std::string id = UniqueCameraId();
    const std::string name = "VANTREL - Viewport [camera:" + id + "] [port:" + std::to_string(FreeUdpPort()) + "]";
    SimHost host;
    ASSERT_TRUE(host.Start({L"--source=" + WidenAscii(name), L"--size=64x36", L"--fps=10"})) << host.Failure();
    ASSERT_EQ(host.Sources().size(), 1u);
    // The host reports the name as the viewer gets it, and the viewer's link reaches the host by that.
    const std::string listed = host.Sources()[0].first;
    EXPECT_EQ(listed, ListedSourceName(ThisMachineName(), name));
    // No --url was passed, so this is the address the host gives a source by itself.
    const std::string url = host.Sources()[0].second;
    EXPECT_EQ(url, "127.0.0.1:5961");

    // Each row holds the numbers to send and the text the log must show. The values are exact in
    // binary, such as 0.125 = 1/8, so no rounding can blur the comparison.
    struct Sent {
        CameraMode mode;
        float dx;
        float dy;
        const char* loggedDx;
        const char* loggedDy;
    };
    const Sent sent[] = {
        {CameraMode::Look, 3.0f, -2.0f, "3", "-2"},
        {CameraMode::Pan, 0.5f, 4.0f, "0.5", "4"},
        {CameraMode::Orbit, -7.0f, 0.125f, "-7", "0.125"},
        {CameraMode::Zoom, -1.0f, 0.0f, "-1", "0"},
    };
    // The tick count in each message must lie between the two readings taken around the sends.
    const uint64_t before = GetTickCount64();
    for (const Sent& s : sent) {
        EXPECT_TRUE(SendCameraCommand(listed, s.mode, s.dx, s.dy, url));
    }
    const uint64_t after = GetTickCount64();
    // A message of the wrong size reaches the log too, marked.
    HANDLE slot = CreateFileW((L"\\\\.\\mailslot\\VANTREL.Camera." + WidenAscii(id)).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(slot, "\x01\x02\x03", 3, &written, nullptr));
    CloseHandle(slot);

    // Five lines are due: the four commands and the 3-byte message.
    const std::vector<std::string> lines = host.WaitForLogLines(5, 5000);
    // Must stop the test on a mismatch, because the code below indexes the lines.
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i]);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(lines[i].rfind("mailslot camera=" + id + " bytes=24 hex=", 0), 0u);
        EXPECT_EQ(LogField(lines[i], "version"), "1");
        EXPECT_EQ(LogField(lines[i], "mode"), std::to_string(static_cast<int>(sent[i].mode)));
        EXPECT_EQ(LogField(lines[i], "dx"), sent[i].loggedDx);
        EXPECT_EQ(LogField(lines[i], "dy"), sent[i].loggedDy);
        const uint64_t tick = std::stoull(LogField(lines[i], "tickCount"));
        EXPECT_GE(tick, before);
        EXPECT_LE(tick, after);
        EXPECT_EQ(lines[i].find("cameraId="), std::string::npos);
    }
    // The whole line is compared, which also shows that no decoded fields follow the bytes of a
    // malformed message.
    EXPECT_EQ(lines[4], "mailslot camera=" + id + " bytes=3 hex=010203 malformed");
}

// With --no-mailslot the host opens no slot for this fresh id, so the same SendCameraCommand has
// to arrive as a datagram on the port given in the name.
TEST(SimHostCommands, DatagramsAreLoggedWhenTheHostHasNoMailslot) {
    const std::string id = UniqueCameraId();
    const uint16_t port = FreeUdpPort();
    const std::string name = "VANTREL - Viewport [camera:" + id + "] [port:" + std::to_string(port) + "]";
    SimHost host;
    ASSERT_TRUE(host.Start({L"--source=" + WidenAscii(name), L"--url=127.0.0.1:5970", L"--verbatim", L"--no-mailslot",
                            L"--size=64x36", L"--fps=10"}))
        << host.Failure();
    ASSERT_EQ(host.Sources().size(), 1u);
    EXPECT_EQ(host.Sources()[0].first, name) << "listed verbatim";
    EXPECT_TRUE(SendCameraCommand(name, CameraMode::Orbit, 1.5f, -0.5f, "127.0.0.1:5970"));
    EXPECT_TRUE(SendCameraCommand(name, CameraMode::Zoom, 2.0f, 0.0f, "127.0.0.1:5970"));

    const std::vector<std::string> lines = host.WaitForLogLines(2, 5000);
    ASSERT_EQ(lines.size(), 2u);
    // The size of 72 bytes marks the datagram layout, which carries the camera id, sender and
    // sequence that the 24-byte mailslot message lacks.
    const std::string origin = "udp port=" + std::to_string(port) + " bytes=72 hex=";
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind(origin, 0), 0u);
        EXPECT_EQ(LogField(line, "version"), "1");
        EXPECT_EQ(LogField(line, "cameraId"), id);
    }
    // Written as plain numbers, 3 for Orbit and 4 for Zoom, these checks also pin the values on
    // the wire; the mailslot test compares with the enum and would follow a change to it.
    EXPECT_EQ(LogField(lines[0], "mode"), "3");
    EXPECT_EQ(LogField(lines[0], "dx"), "1.5");
    EXPECT_EQ(LogField(lines[0], "dy"), "-0.5");
    EXPECT_EQ(LogField(lines[1], "mode"), "4");
    EXPECT_EQ(LogField(lines[1], "dx"), "2");
    // This process's first datagrams: numbered from 1, one sender.
    EXPECT_EQ(LogField(lines[0], "sequence"), "1");
    EXPECT_EQ(LogField(lines[1], "sequence"), "2");
    EXPECT_EQ(LogField(lines[0], "senderId"), LogField(lines[1], "senderId"));
    EXPECT_NE(LogField(lines[0], "senderId"), "0");
}

TEST(SimHostCommands, EndsByItselfAfterItsDuration) {
    SimHost host;
    ASSERT_TRUE(host.Start({L"--no-camera", L"--size=64x36", L"--duration=0.5"})) << host.Failure();
    // A start value that the host does not return, so the 0 checked below must have come from
    // WaitExit. Bad options would give 2, a failed set-up 3 and a kill 99.
    DWORD code = 1234;
    ASSERT_TRUE(host.Process().WaitExit(5000, code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
