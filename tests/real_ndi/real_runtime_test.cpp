// The program's own loader and runtime calls against the real NDI runtime's Linux build, reached through the
// Wine bridge in bin\ndi\real. No network of its own: discovery finds nothing, which is enough to show that
// every used slot reaches the runtime and comes back with the program's calling convention.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "receiver/receiver.h"
#include "receiver/runtime_loader.h"
#include "tests/case_names.h"
#include "tests/unit/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t BRIDGE_RUNTIME_VARIABLE[] = L"NDI_BRIDGE_RUNTIME";

// The runtime through the bridge, found the way the program finds it; unloaded when the test ends.
class RealRuntime : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GT(GetEnvironmentVariableW(BRIDGE_RUNTIME_VARIABLE, nullptr, 0), 1u)
            << "NDI_BRIDGE_RUNTIME names the fetched libndi.so.6 (set by ctest)";
        UseOnlyRuntimeFolder(NdiDoubleFolder(L"real"));
        runtime = LoadNdiRuntime();
        ASSERT_NE(runtime.module, nullptr) << "the bridge did not load from bin\\ndi\\real";
        ASSERT_NE(runtime.api, nullptr) << "the bridge gave no table, or the runtime refused the CPU";
    }
    void TearDown() override {
        if (runtime.module != nullptr) {
            FreeLibrary(runtime.module);
        }
    }

    NdiRuntime runtime;
};

TEST_F(RealRuntime, AcceptsThisCpu) {
    EXPECT_TRUE(runtime.api->is_supported_CPU());
}

struct Listing {
    const NDIlib_source_t* records = nullptr;
    uint32_t count = 0;
    double seconds = 0;
};

TEST_F(RealRuntime, FinderListsAndReceiverCreatedWithTheProgramsSettingsIsIdle) {
    const NDIlib_v5* api = runtime.api;
    NDIlib_find_instance_t finder = api->find_create_v2(nullptr);
    ASSERT_NE(finder, nullptr);

    // On a thread of its own, so that a listing that never returns fails the test instead of holding it.
    auto listed = std::make_shared<std::promise<Listing>>();
    std::future<Listing> listing = listed->get_future();
    std::thread([api, finder, listed] {
        Listing result;
        result.count = 0xdeadbeef;
        const Clock::time_point start = Clock::now();
        result.records = api->find_get_current_sources(finder, &result.count);
        result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        listed->set_value(result);
    }).detach();
    ASSERT_EQ(listing.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "find_get_current_sources has not returned in 10 s";
    const Listing result = listing.get();
    std::printf("find_get_current_sources: %u sources in %.3f ms\n", result.count, result.seconds * 1000);
    RecordProperty("listing_ms", std::to_string(result.seconds * 1000));
    ASSERT_NE(result.count, 0xdeadbeefu) << "the count was not written";
    ASSERT_TRUE(result.count == 0 || result.records != nullptr) << result.count << " sources but no array";
    for (uint32_t i = 0; i < result.count; ++i) {
        EXPECT_NE(result.records[i].p_ndi_name, nullptr) << i;
    }

    const NDIlib_recv_create_v3_t settings = ReceiverSettings();
    NDIlib_recv_instance_t receiver = api->recv_create_v3(&settings);
    ASSERT_NE(receiver, nullptr);
    api->recv_connect(receiver, nullptr);
    // The timeout is the fifth argument, which the two conventions pass differently: the runtime must wait it
    // out, neither returning at once nor hanging.
    constexpr uint32_t TIMEOUT_MS = 300;
    NDIlib_video_frame_v2_t video{};
    const Clock::time_point start = Clock::now();
    const int32_t type = api->recv_capture_v2(receiver, &video, nullptr, nullptr, TIMEOUT_MS);
    const double waitedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_EQ(type, NDI_FRAME_TYPE_NONE);
    EXPECT_GE(waitedMs, TIMEOUT_MS * 0.8);
    EXPECT_LT(waitedMs, TIMEOUT_MS + 3000.0);
    api->recv_destroy(receiver);
    api->find_destroy(finder);
}

struct UnusedSlot {
    const char* what;
    int slot;
};

class RealRuntimeUnusedSlot : public RealRuntime, public testing::WithParamInterface<UnusedSlot> {};

// The program's table layout being wrong must end the process loudly, naming the slot.
TEST_P(RealRuntimeUnusedSlot, EndsTheProcessNamingTheSlot) {
    const int slot = GetParam().slot;
    const auto call = reinterpret_cast<void (*)()>(reinterpret_cast<void* const*>(runtime.api)[slot]);
    // The newline keeps slot 4 from matching a report of slot 48.
    EXPECT_EXIT(call(), testing::ExitedWithCode(3), "NDI bridge: unexpected slot " + std::to_string(slot) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Slots,
                         RealRuntimeUnusedSlot,
                         testing::Values(UnusedSlot{"first", 0},
                                         UnusedSlot{"between the finder's and the CPU check", 4},
                                         UnusedSlot{"between video free and capture", 48},
                                         UnusedSlot{"last before the receiver's", 83}),
                         CaseNamedByWhat());

struct MissingRuntime {
    const char* what;
    const wchar_t* value;  // NULL: the variable is not set
    const char* report;    // what the bridge says on standard error
};

class BridgeWithoutRuntime : public testing::TestWithParam<MissingRuntime> {};

// In a child process of its own: a bridge that once loaded the runtime keeps it for the process.
TEST_P(BridgeWithoutRuntime, GivesTheProgramNoTableAndSaysWhy) {
    const MissingRuntime& c = GetParam();
    EXPECT_EXIT(
        {
            UseOnlyRuntimeFolder(NdiDoubleFolder(L"real"));
            SetEnvironmentVariableW(BRIDGE_RUNTIME_VARIABLE, c.value);
            const NdiRuntime runtime = LoadNdiRuntime();
            // The bridge itself loaded: only the runtime behind it is missing.
            std::exit(runtime.module != nullptr && runtime.api == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Values,
    BridgeWithoutRuntime,
    testing::Values(MissingRuntime{"not set", nullptr, "NDI bridge: no runtime: set NDI_BRIDGE_RUNTIME"},
                    MissingRuntime{"empty", L"", "NDI bridge: no runtime: set NDI_BRIDGE_RUNTIME"},
                    MissingRuntime{"no such file", L"/nonexistent/libndi.so.6",
                                   "NDI bridge: cannot load the runtime: /nonexistent/libndi.so.6"},
                    MissingRuntime{"another library", L"libm.so.6", "NDI bridge: libm.so.6 has no NDIlib_"}),
    CaseNamedByWhat());

}  // namespace
