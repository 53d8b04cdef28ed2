// The two ends of a glass-to-glass measurement: a host thread that publishes stamped frames at a fixed
// rate and notes when each went out, and a watcher thread that reads the stamp back from the screen as
// fast as it can and notes when each first appeared.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/frame_stamp.h"
#include "tests/ndi_double_client.h"

// When each counter was published and first seen, in WallSeconds; 0 while not (yet).
struct StampTimes {
    std::vector<double> published = std::vector<double>(STAMP_COUNTER_LIMIT, 0.0);
    std::vector<double> seen = std::vector<double>(STAMP_COUNTER_LIMIT, 0.0);
};

class StampSender {
  public:
    StampSender(const NdiDoubleClient& ndi, int handle, StampTimes& times)
        : ndi_(ndi), handle_(handle), times_(times) {}
    ~StampSender() { Stop(); }
    StampSender(const StampSender&) = delete;
    StampSender& operator=(const StampSender&) = delete;

    // Publishes BGRX frames of `width` x `height` at `fps` (as fast as sending allows when that is slower)
    // until Stop; counters continue from where the last run ended.
    void Start(int width, int height, float aspect, double fps);
    void Stop();
    // The counter the next frame will carry.
    uint32_t NextCounter() const { return next_.load(); }
    // True once the counters ran out.
    bool Exhausted() const { return next_.load() >= STAMP_COUNTER_LIMIT; }

  private:
    void Run(int width, int height, float aspect, double fps);

    const NdiDoubleClient& ndi_;
    int handle_;
    StampTimes& times_;
    std::atomic<uint32_t> next_{0};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Where the stamp's cells of a frame land on the screen.
struct StampOnScreen {
    RECT capture = {};                             // screen rectangle read each time
    POINT cells[STAMP_ROWS * STAMP_COLUMNS] = {};  // cell centres, relative to the capture's top-left
};

// The viewer's client area at `clientOnScreen`, showing a `width` x `height` frame with the band shown.
StampOnScreen LocateStamp(const RECT& clientOnScreen, int width, int height, float aspect);

class ScreenWatcher {
  public:
    explicit ScreenWatcher(StampTimes& times) : times_(times) {}
    ~ScreenWatcher() { Stop(); }
    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    void Start(const StampOnScreen& where);
    void Stop();
    // Screen reads done and the seconds they took, since Start.
    uint64_t Reads() const { return reads_.load(); }
    double ReadSeconds() const { return readSeconds_; }

  private:
    void Run(StampOnScreen where);

    StampTimes& times_;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> reads_{0};
    double readSeconds_ = 0.0;
    std::thread thread_;
};
