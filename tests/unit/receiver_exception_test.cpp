// An allocation that fails inside the worker takes the catch-all road. This executable replaces
// the global allocation functions so that a real std::bad_alloc comes from operator new itself.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/unit/receiver_fixture.h"

namespace {

// Requests above this many bytes fail while armed; 0 disarms.
std::atomic<size_t> g_failAbove{0};

}  // namespace

void* operator new(size_t bytes) {
    const size_t limit = g_failAbove.load();
    if (limit != 0 && bytes > limit) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(bytes != 0 ? bytes : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using ReceiverFailure = ReceiverWithDouble;

TEST_F(ReceiverFailure, AFailedPixelAllocationEndsTheWorkerCleanly) {
    const char* const name = "VANTREL - Viewport 1";
    SetSources({name}, {"10.0.0.9:5961"});
    receiver.Start();
    ASSERT_TRUE(WaitForStatus(std::string("Receiving: ") + name));
    ndi.queueCapture(1, 16, 16, NDI_FOURCC_BGRX, 64, 0.0f, 1, 0xFF445566u);
    ASSERT_TRUE(WaitFor([&] { return receiver.Snapshot().frame != nullptr; }));

    // A 2048 x 2048 frame needs 16 MiB of pixels: more than the armed limit.
    g_failAbove.store(4 * 1024 * 1024);
    ndi.queueCapture(1, 2048, 2048, NDI_FOURCC_BGRX, 8192, 0.0f, 1, 0xFF778899u);
    const bool failed = WaitForStatus("NDI receiver failed");
    g_failAbove.store(0);
    ASSERT_TRUE(failed);

    const ReceiverState state = receiver.Snapshot();
    EXPECT_EQ(state.frame, nullptr);
    EXPECT_EQ(state.sources, std::vector<std::string>{name});
    EXPECT_EQ(state.connectedName, name);
    EXPECT_EQ(state.connectedUrl, "10.0.0.9:5961");

    // The held NDI frame went back before the objects were destroyed, receiver first.
    const std::string log = Log();
    const size_t lastFree = log.rfind("recv_free_video_v2 receiver=R1 frame=2");
    const size_t destroyReceiver = log.find("recv_destroy receiver=R1");
    const size_t destroyFinder = log.find("find_destroy finder=F1");
    ASSERT_NE(lastFree, std::string::npos) << log;
    ASSERT_NE(destroyReceiver, std::string::npos) << log;
    ASSERT_NE(destroyFinder, std::string::npos) << log;
    EXPECT_LT(lastFree, destroyReceiver);
    EXPECT_LT(destroyReceiver, destroyFinder);
    // The worker thread has ended on its own: Stop has nothing to wait for.
    const auto start = std::chrono::steady_clock::now();
    receiver.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
