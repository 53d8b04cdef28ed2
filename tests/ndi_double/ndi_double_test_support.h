// The tests' own reach into the double's table: slot numbers and records declared here again, apart from
// the double's, so a slip in its layout cannot hide behind the same declaration.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ndi_double_client.h"

// Lets tests call the double through raw table slots. The fixture loads the normal build, calls
// its load entry and has BindTable copy the pointers, slot by slot, into typed members of a
// TestTable. SlotAt works on bytes and the casts accept any signature, so the compiler cannot
// notice a wrong slot number or parameter list; numbers, signatures and record layouts must be
// kept right by hand.
constexpr int SLOT_IS_SUPPORTED_CPU = 3;
constexpr int SLOT_FIND_CREATE_V2 = 5;
constexpr int SLOT_FIND_DESTROY = 6;
constexpr int SLOT_RECV_DESTROY = 23;
constexpr int SLOT_FIND_GET_CURRENT_SOURCES = 43;
constexpr int SLOT_RECV_FREE_VIDEO_V2 = 47;
constexpr int SLOT_RECV_CAPTURE_V2 = 49;
constexpr int SLOT_RECV_CREATE_V3 = 84;
constexpr int SLOT_RECV_CONNECT = 85;

// The first letter sits in the lowest byte: 0x55 'U', 0x59 'Y', 0x56 'V', 0x59 'Y'.
constexpr uint32_t TEST_UYVY = 0x59565955;
constexpr uint32_t TEST_BGRX = 0x58524742;
constexpr uint32_t TEST_BGRA = 0x41524742;

struct TestSource {
    const char* name;
    const char* url;
};

// Matched to the double's record by position alone, so order and widths matter and field names do
// not.
struct TestRecvCreate {
    TestSource source;
    int32_t colorFormat;
    int32_t bandwidth;
    bool allowFields;
    const char* receiverName;
};

struct TestVideoFrame {
    int32_t xres;
    int32_t yres;
    uint32_t fourCC;
    int32_t rateN;
    int32_t rateD;
    float aspect;
    int32_t format;
    int64_t timecode;
    uint8_t* data;
    int32_t stride;
    const char* metadata;
    int64_t timestamp;
};
// Sizes do not reveal two fields of equal width that changed places, so keep the order when
// editing.
static_assert(sizeof(TestRecvCreate) == 40 && sizeof(TestVideoFrame) == 72, "records as the runtime has them");

// The record as the program resets it before each capture.
inline TestVideoFrame DefaultFrame() {
    // A capture logs reset=1 for a frame in this state, so changing a value here can change
    // expected logs.
    return {0, 0, TEST_UYVY, 30000, 1001, 0.0f, 1, INT64_MAX, nullptr, 0, nullptr, 0};
}

// What the program passes to recv_create_v3.
inline TestRecvCreate ProgramReceiveSettings() {
    return {{nullptr, nullptr}, 0, 100, false, "VANTREL Hoverpane"};
}

struct TestTable {
    // Kept for SlotAt, so tests can reach slots that have no member here.
    const void* base = nullptr;
    bool (*isSupportedCpu)() = nullptr;
    void* (*findCreate)(const void*) = nullptr;
    void (*findDestroy)(void*) = nullptr;
    void (*recvDestroy)(void*) = nullptr;
    const TestSource* (*listSources)(void*, uint32_t*) = nullptr;
    void (*freeVideo)(void*, const TestVideoFrame*) = nullptr;
    int32_t (*capture)(void*, TestVideoFrame*, void*, void*, uint32_t) = nullptr;
    void* (*recvCreate)(const TestRecvCreate*) = nullptr;
    void (*connect)(void*, const TestSource*) = nullptr;
};

inline void* SlotAt(const void* table, int slot) {
    void* pointer;
    // Pointers are 8 bytes, so slot 5 is read at byte 40. There is no range check: `slot` must
    // stay within the table.
    std::memcpy(&pointer, static_cast<const char*>(table) + 8 * slot, sizeof(pointer));
    return pointer;
}

inline TestTable BindTable(const void* table) {
    TestTable t;
    t.base = table;
    // `auto&` takes on each member's own function type, which then becomes the cast's target; the
    // reference has to be stripped because the parameter is one.
    auto bind = [&](auto& pointer, int slot) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(SlotAt(table, slot));
    };
    bind(t.isSupportedCpu, SLOT_IS_SUPPORTED_CPU);
    bind(t.findCreate, SLOT_FIND_CREATE_V2);
    bind(t.findDestroy, SLOT_FIND_DESTROY);
    bind(t.recvDestroy, SLOT_RECV_DESTROY);
    bind(t.listSources, SLOT_FIND_GET_CURRENT_SOURCES);
    bind(t.freeVideo, SLOT_RECV_FREE_VIDEO_V2);
    bind(t.capture, SLOT_RECV_CAPTURE_V2);
    bind(t.recvCreate, SLOT_RECV_CREATE_V3);
    bind(t.connect, SLOT_RECV_CONNECT);
    return t;
}

using LoadEntry = const void* (*)();

inline LoadEntry FindLoadEntry(HMODULE module) {
    // Null when the module lacks the export, which is how the no_export build shows itself.
    return reinterpret_cast<LoadEntry>(reinterpret_cast<void*>(GetProcAddress(module, "NDIlib_v5_load")));
}

// The working double, reset, with its table bound as the program would see it.
class DoubleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so tests use `api` without
        // checking it.
        ASSERT_TRUE(LoadNdiDouble(NdiDoubleFolder(L"normal"), client));
        client.reset();
        const LoadEntry load = FindLoadEntry(client.module);
        ASSERT_NE(load, nullptr);
        const void* table = load();
        ASSERT_NE(table, nullptr);
        api = BindTable(table);
        // Drops the load() call above from count and log, so each test starts with an empty log
        // and handle numbers from 1.
        client.reset();
    }
    void TearDown() override { UnloadNdiDouble(client); }

    // A receiver made with the program's settings, or NULL.
    void* CreateReceiver() {
        // Gone when this function returns, so the pointer is good only during the call.
        const TestRecvCreate settings = ProgramReceiveSettings();
        return api.recvCreate(&settings);
    }

    NdiDoubleClient client;
    TestTable api;
};

inline uint32_t ReadLe32(const uint8_t* p) {
    // The top byte is widened first because 0x80 or more shifted by 24 would overflow a signed
    // int. Bytes 42 47 52 58 give 0x58524742.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

using TestClock = std::chrono::steady_clock;

inline int64_t MsSince(TestClock::time_point start) {
    // Part milliseconds are dropped: 49.9 ms counts as 49, which matters when checking a lower
    // bound.
    return std::chrono::duration_cast<std::chrono::milliseconds>(TestClock::now() - start).count();
}
