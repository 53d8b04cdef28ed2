// The video receiver: one worker thread that finds, connects to and captures NDI sources,
// and the state it publishes for the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "receiver/ndi_abi.h"
#include "receiver/video_frame.h"

constexpr char STATUS_RECEIVING_PREFIX[] = "Receiving: ";
constexpr char STATUS_WAITING_FOR_SOURCE[] = "Waiting for VANTREL NDI source";
constexpr char STATUS_CONNECTION_ERROR[] = "NDI connection error";
constexpr char STATUS_INITIALIZATION_FAILED[] = "NDI initialization failed";
constexpr char STATUS_NO_RUNTIME[] = "Install NDI 6 Runtime and restart Hoverpane";
constexpr char STATUS_RECEIVER_FAILED[] = "NDI receiver failed";

constexpr char NDI_RECEIVER_NAME[] = "VANTREL Hoverpane";
constexpr int64_t DISCOVERY_INTERVAL_NS = 1000000000;
constexpr uint32_t CAPTURE_TIMEOUT_MS = 50;
constexpr int32_t MAX_FRAME_SIDE = 8192;

class Receiver {
  public:
    Receiver() = default;
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    void Start();
    void Stop();
    void Select(const std::string& sourceName);
    ReceiverState Snapshot();

    // The worker body; only the thread that Start makes runs it.
    void Run();

    // Members in this order; the worker reads `running` and takes `stateMutex` for the other two.
    std::atomic<bool> running{false};
    std::thread worker;
    std::mutex stateMutex;
    std::string requestedSource;
    ReceiverState state;
};

// The receiver the worker creates: not yet connected, BGRX or BGRA frames at the highest bandwidth, no fields.
NDIlib_recv_create_v3_t ReceiverSettings();

// The whole body of the worker thread: Run inside a catch-all.
void ReceiverThreadMain(Receiver* receiver);
