// Frames as fast as the double can make them, from whichever source is connected, while the main
// thread switches requests and takes snapshots in a tight loop: no snapshot may show another source.
#include <cstdio>
#include <cstring>
#include <random>

#include "tests/unit/receiver_fixture.h"

namespace {

using ReceiverStress = ReceiverWithDouble;

TEST_F(ReceiverStress, SnapshotsNeverShowAnotherSourcesFrame) {
    // Only one camera viewport: the automatic choice is always that one.
    const std::vector<const char*> names = {"VANTREL - Viewport [camera:0123456789abcdef0123456789abcdef] Main",
                                            "VANTREL - Viewport Left", "VANTREL - Viewport Right"};
    SetSources(names, {"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"});
    ndi.setLogging(0);
    ndi.setStreaming(1, 64, 36);
    receiver.Start();

    const unsigned seed = 20261221;
    std::mt19937 random(seed);
    std::string request;
    long selects = 0, snapshots = 0, framesSeen = 0, distinctFrames = 0;
    // Frames are told apart by their stamp: a new frame may reuse a dead one's memory.
    int64_t lastStamp = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (random() % 1024 == 0) {
            const unsigned pick = random() % 4;
            request = pick == 3 ? std::string() : std::string(names[pick]);
            receiver.Select(request);
            ++selects;
        }
        const ReceiverState state = receiver.Snapshot();
        ++snapshots;
        if (state.frame == nullptr) {
            continue;
        }
        ++framesSeen;
        if (state.frame->receivedAt != lastStamp) {
            lastStamp = state.frame->receivedAt;
            ++distinctFrames;
        }
        const std::string expected = request.empty() ? names[0] : request;
        uint32_t pixel = 0;
        std::memcpy(&pixel, state.frame->pixels.data(), 4);
        ASSERT_EQ(pixel, ndi.sourcePixel(expected.c_str()))
            << "request \"" << request << "\" after " << selects << " selects";
    }
    const auto start = std::chrono::steady_clock::now();
    receiver.Stop();
    const auto stopMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "seed %u: %ld selects, %ld snapshots, %ld with a frame, %ld distinct frames seen, %d video frames captured; "
        "stop took "
        "%lld ms\n",
        seed, selects, snapshots, framesSeen, distinctFrames, ndi.count("recv_free_video_v2"),
        static_cast<long long>(stopMs));
    EXPECT_LT(stopMs, 200);
    EXPECT_GT(selects, 100);
    EXPECT_GT(distinctFrames, 1000) << "the stress must really stream frames";
}

}  // namespace
