// The sequence counter lives for the whole process, so one test walks the UDP transport in order.
#include <gtest/gtest.h>

#include <string>

#include "camera/camera_transport.h"
#include "camera_test_support.h"

namespace {

struct Step {
    const char* what;
    const std::string& name;
    std::string url;
    // 0: nothing may go out; else the sequence number the datagram must carry.
    uint64_t sequence;
};

TEST(CameraUdpTransport, SendsNumberedDatagramsOnlyToIpv4Hosts) {
    UdpListener host;
    ASSERT_TRUE(host.IsOpen());
    // No mailslot is ever created for this identifier, so every command takes the UDP transport.
    const std::string identifier = UniqueCameraId();
    const std::string port = std::to_string(host.Port());
    const std::string withPort = "VANTREL - Viewport [camera:" + identifier + "] [port:" + port + "] (remote)";
    const std::string withoutPort = "VANTREL - Viewport [camera:" + identifier + "] (remote)";
    const std::string notViewport = "VANTREL - Output [camera:" + identifier + "] [port:" + port + "]";

    const Step steps[] = {
        // The first of them sets up the socket although its host is no address.
        {"machine name", withPort, "studio-pc:5960", 0},
        {"IPv6 form", withPort, "[::1]:5960", 0},
        {"IPv6 form after a scheme", withPort, "udp://[fe80::1]:5960", 0},
        {"empty host", withPort, ":5960", 0},
        {"address and port", withPort, "127.0.0.1:5960", 1},
        {"empty URL", withPort, "", 0},
        {"no port tag", withoutPort, "127.0.0.1:5960", 0},
        {"no viewport marker", notViewport, "127.0.0.1:5960", 0},
        {"scheme, port and path", withPort, "ndi://127.0.0.1:5961/stream", 2},
        {"name lookup is never made", withPort, "localhost", 0},
        {"first of two addresses", withPort, "127.0.0.1,10.0.0.6", 3},
        {"bare address", withPort, "127.0.0.1", 4},
    };

    uint64_t firstSenderId = 0;
    uint64_t setUpBefore = 0;
    uint64_t setUpAfter = 0;
    float dx = 0.0f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        dx += 1.0f;  // a datagram that belongs to another step would show by its dx
        const uint64_t before = GetTickCount64();
        const bool sent = SendCameraCommand(step.name, CameraMode::Orbit, dx, -0.5f, step.url);
        const uint64_t after = GetTickCount64();
        if (setUpBefore == 0) {
            setUpBefore = before;
            setUpAfter = after;
        }

        Bytes datagram;
        if (step.sequence == 0) {
            EXPECT_FALSE(sent);
            EXPECT_FALSE(host.Next(datagram, 100)) << "nothing may go out";
            continue;
        }
        EXPECT_TRUE(sent);
        ASSERT_TRUE(host.Next(datagram, 2000));
        ASSERT_EQ(datagram.size(), 72u);

        const uint64_t tick = ReadLe64(datagram, 8);
        EXPECT_GE(tick, before);
        EXPECT_LE(tick, after);
        EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 24),
                  ExpectedCommandBytes(CameraMode::Orbit, tick, dx, -0.5f));
        EXPECT_EQ(std::string(datagram.begin() + 24, datagram.begin() + 56), identifier);

        const uint64_t senderId = ReadLe64(datagram, 56);
        if (firstSenderId == 0) {
            firstSenderId = senderId;
        }
        EXPECT_EQ(senderId, firstSenderId);
        EXPECT_EQ(ReadLe64(datagram, 64), step.sequence);
    }

    // The sender id was fixed at the set-up, during the very first command of the run.
    const uint64_t shiftedTick = firstSenderId ^ GetCurrentProcessId();
    EXPECT_EQ(shiftedTick & 0xfffffu, 0u);
    EXPECT_GE(shiftedTick >> 20, setUpBefore);
    EXPECT_LE(shiftedTick >> 20, setUpAfter);
}

// Runs after the walk above in the same process, so it counts from whatever sequence number it finds.
TEST(CameraUdpTransport, RefusedSendStillUsesUpASequenceNumber) {
    UdpListener host;
    ASSERT_TRUE(host.IsOpen());
    const std::string name =
        "VANTREL - Viewport [camera:" + UniqueCameraId() + "] [port:" + std::to_string(host.Port()) + "] (remote)";
    Bytes datagram;
    ASSERT_TRUE(SendCameraCommand(name, CameraMode::Look, 1.0f, 0.0f, "127.0.0.1"));
    ASSERT_TRUE(host.Next(datagram, 2000));
    const uint64_t first = ReadLe64(datagram, 64);

    // The camera socket never asks for SO_BROADCAST, so sendto itself refuses the limited broadcast address.
    if (SendCameraCommand(name, CameraMode::Look, 2.0f, 0.0f, "255.255.255.255:5960")) {
        GTEST_SKIP() << "this platform sent to 255.255.255.255 without SO_BROADCAST; no refused sendto to provoke";
    }
    EXPECT_FALSE(host.Next(datagram, 100)) << "nothing may go out";

    ASSERT_TRUE(SendCameraCommand(name, CameraMode::Look, 3.0f, 0.0f, "127.0.0.1"));
    ASSERT_TRUE(host.Next(datagram, 2000));
    EXPECT_EQ(ReadLe64(datagram, 64), first + 2) << "the refused datagram keeps its number";
}

}  // namespace
