#include "receiver/receiver.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// The longest of the worker's own texts. Start makes this much room in the status before the worker runs,
// and the worker only ever assigns into that buffer, so its last resort, "NDI receiver failed", cannot
// fail for want of memory.
constexpr size_t LONGEST_FIXED_STATUS =
    std::max({sizeof(STATUS_WAITING_FOR_SOURCE), sizeof(STATUS_CONNECTION_ERROR), sizeof(STATUS_INITIALIZATION_FAILED),
              sizeof(STATUS_NO_RUNTIME), sizeof(STATUS_RECEIVER_FAILED)}) -
    1;

}  // namespace

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Receiver::~Receiver() {
    Stop();
}

void Receiver::Start() {
    // Never more than one worker: the old one (running or ended by itself) is joined first.
    Stop();
    running.store(true);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        state.status.reserve(LONGEST_FIXED_STATUS);
    }
    worker = std::thread(ReceiverThreadMain, this);
}

void Receiver::Stop() {
    running.store(false);
    if (worker.joinable()) {
        worker.join();
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        state.frame.reset();
    }
    // No frame is coming any more: the spare buffers go back too.
    ClearSparePixelBuffers();
}

void Receiver::Select(const std::string& sourceName) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (sourceName == requestedSource) {
        return;
    }
    // Assigned first: if the copy cannot allocate, nothing has changed.
    requestedSource = sourceName;
    state.frame.reset();
    state.connectedName.clear();
    state.connectedUrl.clear();
}

ReceiverState Receiver::Snapshot() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return state;  // names and texts copied, the frame shared: no pixel is copied under the lock
}
