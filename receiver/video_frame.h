// The records that cross from the receiver's worker to the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "receiver/pixel_buffer.h"

struct VideoFrame {
    int32_t width = 0;
    int32_t height = 0;
    float aspectRatio = 1.0f;
    PixelBuffer pixels;      // width * height * 4 bytes, packed BGRA/BGRX rows, top row first
    int64_t receivedAt = 0;  // steady clock, nanoseconds
};

constexpr char STATUS_STARTING[] = "Starting NDI";

struct ReceiverState {
    std::vector<std::string> sources;
    std::string status = STATUS_STARTING;
    std::string connectedName;
    std::string connectedUrl;
    // Declared last so that it is released first: a dying state drops its frame before its texts.
    std::shared_ptr<const VideoFrame> frame;
};

// Steady-clock now in nanoseconds: the clock of receivedAt and of the discovery cadence.
int64_t SteadyNowNs();
