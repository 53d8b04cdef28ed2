// Scripted and streamed captures: the records and pixel buffers the program receives, and the waits.
#include <cmath>
#include <future>
#include <string>
#include <thread>

#include "tests/ndi_double/ndi_double_test_support.h"

namespace {

// The coordinate pattern, written out again here rather than shared with the double.
uint32_t ExpectedPixel(int x, int y, uint32_t solid) {
    if (solid != 0) {
        return solid;
    }
    // At (299, 259) this gives b = 43, g = 3 and r = 0x11, with one high bit from each coordinate.
    const uint32_t b = x & 0xFF;
    const uint32_t g = y & 0xFF;
    const uint32_t r = ((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4);
    return b | (g << 8) | (r << 16) | (0x7Fu << 24);
}

bool HoldsDefaults(const TestVideoFrame& f) {
    const TestVideoFrame d = DefaultFrame();
    // The aspect is compared by value, so -0.0 and 0.0 count as equal here.
    return f.xres == d.xres && f.yres == d.yres && f.fourCC == d.fourCC && f.rateN == d.rateN && f.rateD == d.rateD &&
           f.aspect == d.aspect && f.format == d.format && f.timecode == d.timecode && f.data == d.data &&
           f.stride == d.stride && f.metadata == d.metadata && f.timestamp == d.timestamp;
}

// Gives each test one live receiver. Creating it writes the first log line, so a test that reads
// the log by index finds its own calls from index 1 on.
class DoubleCaptureTest : public DoubleTest {
  protected:
    void SetUp() override {
        DoubleTest::SetUp();
        receiver = CreateReceiver();
        ASSERT_NE(receiver, nullptr);
    }
    void TearDown() override {
        // The receiver goes while the base fixture is still set up, since the call runs through
        // its function table.
        api.recvDestroy(receiver);
        DoubleTest::TearDown();
    }
    void ConnectTo(const char* name) {
        const TestSource source = {name, nullptr};
        api.connect(receiver, &source);
    }
    void* receiver = nullptr;
};

struct LayoutCase {
    const char* what;
    int xres;
    int yres;
    int stride;
    // 0 asks for the coordinate pattern; other values are the pixel itself, read as a
    // little-endian number.
    uint32_t solid;
};

// Strides are in bytes. Five pixels take 20 bytes, so a stride of 28 leaves 8 bytes of padding,
// and a negative stride means bottom-up rows. The 300 x 260 case passes 255 on both axes, which is
// the only way here to make the pattern's third byte non-zero.
const LayoutCase LAYOUTS[] = {
    {"packed rows", 5, 3, 20, 0},          {"padded rows", 5, 3, 28, 0},
    {"bottom-up rows", 4, 3, -16, 0},      {"bottom-up padded rows", 3, 4, -20, 0},
    {"solid pixel", 3, 2, 12, 0x80112233}, {"coordinates past one byte", 300, 260, 1200, 0},
};

TEST_F(DoubleCaptureTest, ScriptedVideoFramesHaveTheRequestedLayout) {
    for (const LayoutCase& c : LAYOUTS) {
        SCOPED_TRACE(c.what);
        client.queueCapture(1, c.xres, c.yres, TEST_BGRA, c.stride, 1.5f, 1, c.solid);
        TestVideoFrame frame = DefaultFrame();
        ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 1);
        EXPECT_EQ(frame.xres, c.xres);
        EXPECT_EQ(frame.yres, c.yres);
        EXPECT_EQ(frame.fourCC, TEST_BGRA);
        EXPECT_EQ(frame.stride, c.stride);
        EXPECT_EQ(frame.aspect, 1.5f);
        // The queue call carries no frame rate, so these two values come from the double itself.
        EXPECT_EQ(frame.rateN, 60000);
        EXPECT_EQ(frame.rateD, 1000);
        EXPECT_EQ(frame.format, 1);
        ASSERT_NE(frame.data, nullptr);
        // Image row y starts at data + y * stride, also when the stride is negative.
        int wrongPixels = 0;
        int wrongPadding = 0;
        for (int y = 0; y < c.yres; ++y) {
            // The signed cast lets the product go negative: with stride -16, row 2 starts 32 bytes
            // before the data pointer.
            const uint8_t* row = frame.data + static_cast<ptrdiff_t>(y) * c.stride;
            for (int x = 0; x < c.xres; ++x) {
                // Mismatches are summed and checked once, because the largest case has 78000
                // pixels and one failure message for each would bury the result.
                wrongPixels += ReadLe32(row + 4 * x) != ExpectedPixel(x, y, c.solid);
            }
            // Covers the bytes between the last pixel and the end of the row. For 3 pixels and
            // stride -20 these are bytes 12 to 19; packed rows have none.
            for (int i = 4 * c.xres; i < std::abs(c.stride); ++i) {
                wrongPadding += row[i] != 0xEE;
            }
        }
        EXPECT_EQ(wrongPixels, 0);
        EXPECT_EQ(wrongPadding, 0);
        if (c.stride < 0) {
            // The first image row is the last one in memory.
            const uint8_t* lowest = frame.data + static_cast<ptrdiff_t>(c.yres - 1) * c.stride;
            EXPECT_EQ(ReadLe32(lowest), ExpectedPixel(0, c.yres - 1, c.solid));
        }
        api.freeVideo(receiver, &frame);
    }
    EXPECT_EQ(client.outstandingFrames(), 0);
}

// Frames get their numbers in order of delivery and keep them whatever order they are freed in:
// here 2, 3, then 1.
TEST_F(DoubleCaptureTest, FramesAreNumberedAndCountedUntilFreed) {
    client.queueCapture(1, 2, 2, TEST_BGRX, 8, 0.0f, 1, 0);
    // The 0 before the last argument asks for a frame without pixels. It arrives with a null data
    // pointer but still takes a number and must be freed like the others.
    client.queueCapture(1, 2, 2, TEST_BGRX, 8, 0.0f, 0, 0);
    client.queueCapture(1, 2, 2, TEST_BGRX, 8, 0.0f, 1, 0);
    TestVideoFrame frames[3];
    for (TestVideoFrame& frame : frames) {
        // Restoring the defaults before each capture is what makes every line below say reset=1.
        frame = DefaultFrame();
        ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 1);
    }
    EXPECT_NE(frames[0].data, nullptr);
    EXPECT_EQ(frames[1].data, nullptr);
    EXPECT_EQ(client.outstandingFrames(), 3);
    api.freeVideo(receiver, &frames[1]);
    api.freeVideo(receiver, &frames[2]);
    EXPECT_EQ(client.outstandingFrames(), 1);
    // This record never came from a capture. Freeing it is logged as unknown and must not change
    // the count, which the last free then brings to exactly 0.
    TestVideoFrame stranger = DefaultFrame();
    api.freeVideo(receiver, &stranger);
    api.freeVideo(receiver, &frames[0]);
    EXPECT_EQ(client.outstandingFrames(), 0);
    const std::vector<std::string> lines = NdiDoubleLogLines(client);
    // One line for the receiver made in SetUp, three captures and four frees.
    ASSERT_EQ(lines.size(), 8u) << NdiDoubleLog(client);
    const std::string capture = "recv_capture_v2 receiver=R1 audio=null metadata=null timeout=50 reset=1 -> 1 frame=";
    EXPECT_EQ(lines[1], capture + "1");
    EXPECT_EQ(lines[2], capture + "2");
    EXPECT_EQ(lines[3], capture + "3");
    EXPECT_EQ(lines[4], "recv_free_video_v2 receiver=R1 frame=2");
    EXPECT_EQ(lines[5], "recv_free_video_v2 receiver=R1 frame=3");
    EXPECT_EQ(lines[6], "recv_free_video_v2 receiver=R1 frame=unknown");
    EXPECT_EQ(lines[7], "recv_free_video_v2 receiver=R1 frame=1");
}

TEST_F(DoubleCaptureTest, NonVideoResultsReturnAtOnceAndLeaveTheRecordAlone) {
    for (int type : {2, 3, 4, 100}) {
        // The 7 x 7 shape is queued on purpose: none of it may show up in the record when the type
        // is not video.
        client.queueCapture(type, 7, 7, TEST_BGRX, 28, 1.0f, 1, 0);
        TestVideoFrame frame = DefaultFrame();
        const auto start = TestClock::now();
        EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 1000), type);
        // Half of the 1000 ms timeout, so a capture that waited it out would fail here.
        EXPECT_LT(MsSince(start), 500) << type;
        EXPECT_TRUE(HoldsDefaults(frame)) << type;
    }
    // Only video counts as outstanding, so there is nothing to free after these results.
    EXPECT_EQ(client.outstandingFrames(), 0);
}

TEST_F(DoubleCaptureTest, NothingToDeliverWaitsTheWholeTimeout) {
    // A scripted timeout, an empty script, and a source connected while streaming is off.
    client.queueCapture(0, 0, 0, 0, 0, 0.0f, 0, 0);
    // Round 0 uses up the scripted timeout, which leaves the script empty for round 1; round 2
    // adds the connection.
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            ConnectTo("Idle");
        }
        TestVideoFrame frame = DefaultFrame();
        const auto start = TestClock::now();
        EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 0);
        const int64_t waited = MsSince(start);
        // Five milliseconds of slack for a timer that ends slightly early; the upper limit is
        // loose so a busy machine still passes.
        EXPECT_GE(waited, 45) << round;
        EXPECT_LT(waited, 1000) << round;
    }
}

TEST_F(DoubleCaptureTest, QueuingOrStreamingWakesAWaitingCapture) {
    // Streaming delivers only to a connected receiver, so the second round depends on this.
    ConnectTo("Wake (VANTREL Viewport)");
    // The queue round has to come first. Once streaming is on, a capture has a frame ready at once
    // and would not wait.
    for (bool byStreaming : {false, true}) {
        SCOPED_TRACE(byStreaming ? "streaming" : "queue");
        TestVideoFrame frame = DefaultFrame();
        const auto start = TestClock::now();
        // The async policy forces a second thread. A deferred call would run only inside get(),
        // after the wake-up had already been sent. The frame is shared by reference and must not
        // be touched before get() returns.
        std::future<int> result =
            std::async(std::launch::async, [&] { return api.capture(receiver, &frame, nullptr, nullptr, 5000); });
        // Gives the other thread time to enter its wait; the lower limit of 90 ms below shows that
        // it did not return before the wake-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (byStreaming) {
            client.setStreaming(1, 4, 4);
        } else {
            client.queueCapture(1, 4, 4, TEST_BGRX, 16, 0.0f, 1, 0);
        }
        EXPECT_EQ(result.get(), 1);
        const int64_t waited = MsSince(start);
        EXPECT_GE(waited, 90);
        EXPECT_LT(waited, 2000);
        api.freeVideo(receiver, &frame);
    }
}

TEST_F(DoubleCaptureTest, StreamingPaintsTheConnectedSourcesColour) {
    // FNV-1a 32 of known texts.
    EXPECT_EQ(client.sourcePixel(""), 0x811C9DC5u);
    // One step of the hash: 0x811C9DC5 ^ 0x61 is 0x811C9DA4, and multiplying by 16777619 modulo
    // 2^32 gives this value.
    EXPECT_EQ(client.sourcePixel("a"), 0xE40C292Cu);
    EXPECT_EQ(client.sourcePixel("foobar"), 0xBF9CF968u);

    client.setStreaming(1, 6, 3);
    TestVideoFrame frame = DefaultFrame();
    const auto start = TestClock::now();
    EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 0) << "not connected: nothing streams";
    EXPECT_GE(MsSince(start), 45);

    for (const char* name : {"HOST (VANTREL Viewport 1)", "Other"}) {
        // The second pass reconnects the same receiver, so its colour must follow the new name.
        ConnectTo(name);
        frame = DefaultFrame();
        ASSERT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 1);
        EXPECT_EQ(frame.xres, 6);
        EXPECT_EQ(frame.yres, 3);
        EXPECT_EQ(frame.stride, 24);
        EXPECT_EQ(frame.fourCC, TEST_BGRX);
        EXPECT_EQ(frame.aspect, 0.0f);
        ASSERT_NE(frame.data, nullptr);
        const uint32_t expected = client.sourcePixel(name);
        int wrong = 0;
        // The stride of 24 is exactly 6 pixels, so the 18 pixels can be read as one run without
        // stepping by rows.
        for (int i = 0; i < 6 * 3; ++i) {
            wrong += ReadLe32(frame.data + 4 * i) != expected;
        }
        EXPECT_EQ(wrong, 0) << name;
        api.freeVideo(receiver, &frame);
    }
    // The script still comes first.
    client.queueCapture(4, 0, 0, 0, 0, 0.0f, 0, 0);
    frame = DefaultFrame();
    // Streaming is still on and a source is connected, so a video frame was available too; the
    // queued result has to win.
    EXPECT_EQ(api.capture(receiver, &frame, nullptr, nullptr, 50), 4);
}

TEST_F(DoubleCaptureTest, ResetFlagTellsWhetherTheRecordHeldTheDefaults) {
    struct Change {
        const char* what;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        void (*apply)(TestVideoFrame&);
    };
    const Change changes[] = {
        {"xres", [](TestVideoFrame& f) { f.xres = 1; }},
        {"FourCC", [](TestVideoFrame& f) { f.fourCC = TEST_BGRX; }},
        {"frame rate", [](TestVideoFrame& f) { f.rateD = 1000; }},
        {"aspect", [](TestVideoFrame& f) { f.aspect = -0.0f; }},
        {"timecode", [](TestVideoFrame& f) { f.timecode = 0; }},
        {"stride", [](TestVideoFrame& f) { f.stride = 4; }},
        {"timestamp", [](TestVideoFrame& f) { f.timestamp = 1; }},
    };
    for (const Change& change : changes) {
        // Each change needs a log of its own, or the line from an earlier change could satisfy the
        // search. The receiver stays usable across the reset.
        client.reset();
        client.queueCapture(4, 0, 0, 0, 0, 0.0f, 0, 0);
        TestVideoFrame frame = DefaultFrame();
        // Exactly one field differs from the defaults. The aspect case uses -0.0f, which a
        // comparison with == could not tell from 0.0f.
        change.apply(frame);
        api.capture(receiver, &frame, nullptr, nullptr, 50);
        EXPECT_NE(NdiDoubleLog(client).find("reset=0 -> 4"), std::string::npos) << change.what;
    }
}

}  // namespace
