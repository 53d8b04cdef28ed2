/*
 * Pins down the rules camera control rests on: which host a source URL yields, which mailslot path
 * a source name yields, and when a frame is recent enough for control to be available. Most checks
 * are tables of cases run through one parameterized body per rule. Names are tried both as written
 * and as WithReservedCharactersAsSpaces returns them, and both forms must give the same answer.
 * Ages are measured against fixed times, except in the last test, which goes through the real
 * steady clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/camera_control.h"
#include "tests/case_names.h"
#include "tests/ndi_double/listed_names.h"
#include "tests/test_support.h"

namespace {

// Both identifiers have 32 hex digits and differ only in the case of the letters, so a path that
// changed the case would fail the comparison.
const std::string LOWER_ID = "0123456789abcdef0123456789abcdef";
const std::string UPPER_ID = "0123456789ABCDEF0123456789ABCDEF";
// Strings in one file are initialised in order of declaration, so this has to stay below LOWER_ID.
const std::string CAMERA_NAME = "HOST (VANTREL - Viewport [camera:" + LOWER_ID + "])";

// Takes the prefix from the shared constant, so the table below cannot notice a change to it; the
// test that spells the prefix out does.
std::wstring PathFor(const std::string& identifier) {
    return CAMERA_MAILSLOT_PREFIX + WidenAscii(identifier);
}

struct HostCase {
    const char* what;
    const char* url;
    const char* host;
};

class CameraUdpHosts : public testing::TestWithParam<HostCase> {};

TEST_P(CameraUdpHosts, AreTheTextBeforeTheFirstStopAfterTheScheme) {
    const HostCase& c = GetParam();
    EXPECT_EQ(CameraUdpHost(c.url), c.host) << '"' << c.url << '"';
}

INSTANTIATE_TEST_SUITE_P(Urls,
                         CameraUdpHosts,
                         testing::Values(HostCase{"address and port", "192.168.1.20:80", "192.168.1.20"},
                                         HostCase{"scheme, port and path", "ndi://192.168.1.20:5961/stream?x=1",
                                                  "192.168.1.20"},
                                         HostCase{"first of two addresses", "10.0.0.5,10.0.0.6", "10.0.0.5"},
                                         HostCase{"bare address", "10.0.0.7", "10.0.0.7"},
                                         HostCase{"address and path", "10.0.0.8/path", "10.0.0.8"},
                                         HostCase{"IPv6 in brackets", "[fe80::1]:5960", "[fe80"},
                                         HostCase{"IPv6 after a scheme", "udp://[::1]:5960", "["},
                                         HostCase{"machine name", "studio-pc:5960", "studio-pc"},
                                         HostCase{"only the first scheme is cut", "a://b://c", "b"},
                                         HostCase{"port without host", ":5960", ""},
                                         HostCase{"comma first", ",10.0.0.5", ""},
                                         HostCase{"scheme separator alone", "://", ""},
                                         HostCase{"empty URL", "", ""}),
                         CaseNamedByWhat());

struct PathCase {
    const char* what;
    std::string name;
    std::wstring path;
};

// The plain TEST of the same name further down does not clash with this fixture: the instantiated
// suite is registered with its prefix, as Names/CameraMailslotPaths.
class CameraMailslotPaths : public testing::TestWithParam<PathCase> {};

TEST_P(CameraMailslotPaths, NeedTheViewportMarkerAndAValidIdentifierInEitherForm) {
    const PathCase& c = GetParam();
    EXPECT_EQ(CameraMailslotPath(c.name), c.path) << c.what;
    EXPECT_EQ(CameraMailslotPath(WithReservedCharactersAsSpaces(c.name)), c.path) << c.what << ", as listed";
}

// An empty expected path means that the name gives no mailslot. The mixed case swaps the first six
// digits for "AbCdEf" and keeps the other 26, so the length is still 32, while substr(1) leaves 31
// and makes the identifier malformed.
INSTANTIATE_TEST_SUITE_P(
    Names,
    CameraMailslotPaths,
    testing::Values(
        PathCase{"marker before the tag", "VANTREL - Viewport [camera:" + LOWER_ID + "]", PathFor(LOWER_ID)},
        PathCase{"marker after the tag", "Cam [camera:" + LOWER_ID + "] VANTREL - Viewport", PathFor(LOWER_ID)},
        PathCase{"upper case kept", "VANTREL - Viewport [camera:" + UPPER_ID + "]", PathFor(UPPER_ID)},
        PathCase{"mixed case kept", "VANTREL - Viewport [camera:AbCdEf" + LOWER_ID.substr(6) + "] [port:80]",
                 PathFor("AbCdEf" + LOWER_ID.substr(6))},
        PathCase{"no viewport marker", "VANTREL - Output [camera:" + LOWER_ID + "]", L""},
        PathCase{"marker in other case", "VANTREL - viewport [camera:" + LOWER_ID + "]", L""},
        PathCase{"malformed identifier", "VANTREL - Viewport [camera:" + LOWER_ID.substr(1) + "]", L""},
        PathCase{"no camera tag", "VANTREL - Viewport [port:80]", L""},
        PathCase{"empty name", "", L""}),
    CaseNamedByWhat());

TEST(CameraMailslotPaths, HaveSixtyCharactersUnderTheLocalMailslotPrefix) {
    const std::wstring path = CameraMailslotPath(CAMERA_NAME);
    // 28 characters of prefix plus the 32 of the identifier.
    EXPECT_EQ(path.size(), 60u);
    EXPECT_EQ(path.substr(0, 28), L"\\\\.\\mailslot\\VANTREL.Camera.");
}

// Painting and camera control both go by this rule.
TEST(FrameFreshness, EndsExactlyTwoSecondsAfterReception) {
    auto frame = std::make_shared<VideoFrame>();
    // Received at 5 s, so the limit falls at 7 s: an age of 1999999999 ns still counts as fresh,
    // an age of exactly 2000000000 ns no longer does.
    frame->receivedAt = 5000000000;
    EXPECT_FALSE(FrameIsFreshAt(nullptr, 0));
    EXPECT_TRUE(FrameIsFreshAt(frame, 5000000000));
    EXPECT_TRUE(FrameIsFreshAt(frame, 6999999999));
    EXPECT_FALSE(FrameIsFreshAt(frame, 7000000000));
    EXPECT_FALSE(FrameIsFreshAt(frame, 9000000000));
}

constexpr int64_t NOW = 5000000000000;  // any steady-clock reading

struct AvailabilityCase {
    const char* what;
    bool hasFrame;
    // Read only when hasFrame is true.
    int64_t ageNs;
    std::string name;
    bool available;
};

class CameraAvailability : public testing::TestWithParam<AvailabilityCase> {};

TEST_P(CameraAvailability, NeedsAFreshFrameFromACameraViewportInEitherForm) {
    const AvailabilityCase& c = GetParam();
    ReceiverState state;
    // The same URL in each case, so the outcome turns on the frame and the name alone.
    state.connectedUrl = "192.168.1.20:5960";
    if (c.hasFrame) {
        // Made non-const so that the time can be set; the state then holds it as a pointer to
        // const.
        auto frame = std::make_shared<VideoFrame>();
        frame->receivedAt = NOW - c.ageNs;
        state.frame = frame;
    }
    state.connectedName = c.name;
    EXPECT_EQ(CameraControlAvailableAt(state, NOW), c.available) << c.what;
    state.connectedName = WithReservedCharactersAsSpaces(c.name);
    EXPECT_EQ(CameraControlAvailableAt(state, NOW), c.available) << c.what << ", as listed";
}

// The age limit is approached from both sides, one nanosecond short of it and exactly on it. The
// cases about names use age 0, so a refusal there can only come from the name.
INSTANTIATE_TEST_SUITE_P(
    States,
    CameraAvailability,
    testing::Values(AvailabilityCase{"no frame", false, 0, CAMERA_NAME, false},
                    AvailabilityCase{"frame just received", true, 0, CAMERA_NAME, true},
                    AvailabilityCase{"frame 1.999 s old", true, 1999000000, CAMERA_NAME, true},
                    AvailabilityCase{"frame one ns short of 2 s", true, FRESH_FRAME_NS - 1, CAMERA_NAME, true},
                    AvailabilityCase{"frame exactly 2 s old", true, FRESH_FRAME_NS, CAMERA_NAME, false},
                    AvailabilityCase{"frame 3 s old", true, 3000000000, CAMERA_NAME, false},
                    AvailabilityCase{"camera tag without viewport marker", true, 0,
                                     "VANTREL - Output [camera:" + LOWER_ID + "]", false},
                    AvailabilityCase{"viewport without camera tag", true, 0, "VANTREL - Viewport", false},
                    AvailabilityCase{"empty name", true, 0, "", false},
                    // No port is needed: the host may be local.
                    AvailabilityCase{"camera viewport without port", true, 0,
                                     "VANTREL - Viewport [camera:" + UPPER_ID + "]", true}),
    CaseNamedByWhat());

TEST(CameraAvailability, ReadsTheSteadyClock) {
    ReceiverState state;
    state.connectedName = CAMERA_NAME;
    auto fresh = std::make_shared<VideoFrame>();
    // Passes as long as less than FRESH_FRAME_NS goes by between this reading and the check.
    fresh->receivedAt = SteadyNowNs();
    state.frame = fresh;
    EXPECT_TRUE(CameraControlAvailable(state));

    auto stale = std::make_shared<VideoFrame>();
    // Already at the limit when made, and the steady clock never runs backwards, so a slow run
    // cannot change the result.
    stale->receivedAt = SteadyNowNs() - FRESH_FRAME_NS;
    state.frame = stale;
    EXPECT_FALSE(CameraControlAvailable(state));

    state.frame.reset();
    EXPECT_FALSE(CameraControlAvailable(state));
}

}  // namespace
