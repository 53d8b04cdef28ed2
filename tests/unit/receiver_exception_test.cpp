// An allocation that fails inside the worker takes the catch-all road. This executable replaces
// the global allocation functions so that a real std::bad_alloc comes from operator new itself.
#include <windows.h>

#include <malloc.h>
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/case_names.h"
#include "tests/unit/host_source_names.h"
#include "tests/unit/receiver_fixture.h"

namespace {

// Requests above this many bytes fail while armed; 0 disarms.
std::atomic<size_t> g_failAbove{0};
// While armed, every allocation on a thread other than `g_sparedThread` fails once `g_allowedBeforeFailing`
// of them have passed.
std::atomic<bool> g_failOtherThreads{false};
std::atomic<DWORD> g_sparedThread{0};
std::atomic<long> g_allowedBeforeFailing{0};

bool AllocationFails(size_t bytes) {
    const size_t limit = g_failAbove.load();
    if (limit != 0 && bytes > limit) {
        return true;
    }
    if (g_failOtherThreads.load() && GetCurrentThreadId() != g_sparedThread.load()) {
        return g_allowedBeforeFailing.fetch_sub(1) <= 0;
    }
    return false;
}

// Out of line, so that the compiler does not pair a free() it sees inlined with the operator new of the caller.
[[gnu::noinline]] void Release(void* p) noexcept {
    std::free(p);
}

}  // namespace

void* operator new(size_t bytes) {
    if (AllocationFails(bytes)) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(bytes != 0 ? bytes : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new(size_t bytes, std::align_val_t alignment) {
    if (AllocationFails(bytes)) {
        throw std::bad_alloc();
    }
    if (void* p = _aligned_malloc(bytes != 0 ? bytes : 1, static_cast<size_t>(alignment))) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    Release(p);
}

void operator delete(void* p, size_t) noexcept {
    Release(p);
}

void operator delete(void* p, std::align_val_t) noexcept {
    _aligned_free(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept {
    _aligned_free(p);
}

namespace {

using ReceiverFailure = ReceiverWithDouble;

TEST_F(ReceiverFailure, AFailedPixelAllocationEndsTheWorkerCleanly) {
    const char* const name = PLAIN_1;
    ASSERT_TRUE(ShowingAFrameFrom(name, {name}, {"10.0.0.9:5961"}));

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

// Memory runs out on the worker and stays out: whatever its status held, the last resort still writes
// its text. Should it allocate, the exception leaves the thread and the whole process ends.
struct ExhaustionCase {
    const char* what;
    const char* source;
    // Published before memory runs out; empty: it runs out from the worker's start.
    const char* statusBefore;
    // The worker's allocations that still succeed after that.
    long allowed;
};

class ReceiverExhausted : public ReceiverWithDouble, public testing::WithParamInterface<ExhaustionCase> {
  protected:
    void TearDown() override {
        g_failOtherThreads.store(false);
        ReceiverWithDouble::TearDown();
    }
};

TEST_P(ReceiverExhausted, StaysUpAndReportsTheFailure) {
    const ExhaustionCase& c = GetParam();
    // A listed host source makes every discovery allocate.
    SetSources({c.source, RENDER}, {"10.0.0.9:5961", "10.0.0.9:5962"});
    receiver.Select(c.source);
    g_sparedThread.store(GetCurrentThreadId());
    g_allowedBeforeFailing.store(c.allowed);
    const bool fromTheStart = *c.statusBefore == '\0';
    g_failOtherThreads.store(fromTheStart);
    receiver.Start();
    if (!fromTheStart) {
        ASSERT_TRUE(WaitForStatus(c.statusBefore));
        g_failOtherThreads.store(true);
    }
    const bool failed = WaitForStatus("NDI receiver failed");
    g_failOtherThreads.store(false);
    ASSERT_TRUE(failed) << receiver.Snapshot().status;
    EXPECT_EQ(receiver.Snapshot().frame, nullptr);
    const auto start = std::chrono::steady_clock::now();
    receiver.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)) << "already ended";
}

INSTANTIATE_TEST_SUITE_P(Points,
                         ReceiverExhausted,
                         testing::Values(
                             // The search's first allocation is its variable buffer, the next its first path.
                             ExhaustionCase{"from the runtime search's buffer", PLAIN_1, "", 0},
                             ExhaustionCase{"from the runtime search's first path", PLAIN_1, "", 1},
                             // "Receiving: Cam" fits a string's inline room: writing it must not give up the room made
                             // for the failure text.
                             ExhaustionCase{"after a short status was published", "Cam", "Receiving: Cam", 0}),
                         CaseNamedByWhat());

}  // namespace
