#include "receiver/receiver.h"

#include <chrono>
#include <utility>

int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Receiver::~Receiver() {
    Stop();
}

void Receiver::Start() {
    // Never more than one worker: the old one (running or ended by itself) is joined first.
    running.store(false);
    if (worker.joinable()) {
        worker.join();
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        state.frame.reset();
    }
    running.store(true);
    worker = std::thread(ReceiverThreadMain, this);
}

void Receiver::Stop() {
    running.store(false);
    if (worker.joinable()) {
        worker.join();
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    state.frame.reset();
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
