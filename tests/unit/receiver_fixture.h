// A Receiver run against the runtime double, which the test scripts in the same process.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "receiver/ndi_abi.h"
#include "receiver/receiver.h"
#include "tests/ndi_double_client.h"
#include "tests/unit/test_paths.h"

class ReceiverWithDouble : public testing::Test {
  protected:
    void SetUp() override {
        UseOnlyRuntimeFolder(NdiDoubleFolder(L"normal"));
        // Our own reference keeps the double's script alive across the worker's loads and unloads.
        ASSERT_TRUE(LoadNdiDouble(NdiDoubleFolder(L"normal"), ndi));
        ndi.reset();
    }

    void TearDown() override {
        // A test that stopped half-way must not leave the worker waiting on a held listing.
        ndi.holdListings(0);
        receiver.Stop();
        EXPECT_EQ(LogLines("unexpected slot"), std::vector<std::string>{}) << "a slot the program must not call";
        EXPECT_EQ(ndi.outstandingFrames(), 0) << "every captured video frame is handed back";
        const std::wstring path = DoublePath(L"normal");
        FreeLibrary(ndi.module);
        // Gone once our reference is: the worker released its own.
        EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "the worker left the runtime loaded";
    }

    void SetSources(const std::vector<const char*>& names, const std::vector<const char*>& urls) {
        ndi.setSources(static_cast<int>(names.size()), names.data(), urls.data());
    }

    std::string Log() { return NdiDoubleLog(ndi); }

    std::vector<std::string> LogLines(const std::string& prefix) {
        std::vector<std::string> lines;
        for (std::string& line : NdiDoubleLogLines(ndi)) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }

    // Polls until `done` holds or the deadline passes; returns whether it held.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Reads the status in place: a snapshot would also hold the frame, and be the one that lets it go.
    std::string StatusNow() {
        std::lock_guard<std::mutex> lock(receiver.stateMutex);
        return receiver.state.status;
    }

    bool WaitForStatus(const std::string& status, int timeoutMs = 3000) {
        return WaitFor([&] { return StatusNow() == status; }, timeoutMs);
    }

    // Lists the sources, starts, and waits until `connected` is received and one small frame is shown.
    testing::AssertionResult ShowingAFrameFrom(const char* connected,
                                               const std::vector<const char*>& names,
                                               const std::vector<const char*>& urls) {
        SetSources(names, urls);
        receiver.Start();
        if (!WaitForStatus(std::string("Receiving: ") + connected)) {
            return testing::AssertionFailure() << "never connected to " << connected << ": " << StatusNow();
        }
        ndi.queueCapture(1, 8, 8, NDI_FOURCC_BGRX, 32, 0.0f, 1, 0xFF000001u);
        if (!WaitFor([&] { return receiver.Snapshot().frame != nullptr; })) {
            return testing::AssertionFailure() << "no frame from " << connected;
        }
        return testing::AssertionSuccess();
    }

    bool WaitForCount(const char* operation, int atLeast, int timeoutMs = 3000) {
        return WaitFor([&] { return ndi.count(operation) >= atLeast; }, timeoutMs);
    }

    NdiDoubleClient ndi{};
    Receiver receiver;
};
