// Sources published by any process on the machine (a simulated host) and found by every double: a registry
// in named shared memory, one frame mapping and one wake-up event per source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ndi_double/frame_fill.h"

constexpr int PUBLISHED_SLOTS = 32;
// What a publisher may send; the name is listed longer, under the machine's name.
constexpr size_t PUBLISHED_NAME_MAX = 255;
constexpr size_t MACHINE_NAME_MAX = 255;
constexpr size_t LISTED_NAME_MAX = MACHINE_NAME_MAX + 2 + PUBLISHED_NAME_MAX + 1;
constexpr size_t PUBLISHED_URL_MAX = 127;

struct PublishedRecord {
    std::string name;  // as listed
    bool hasUrl = false;
    std::string url;
};

// Identifies one publication: a slot is reused after Unpublish, the publisher id is not.
struct PublishedKey {
    int slot = -1;
    uint32_t publisherId = 0;
};

// A private copy of the newest frame; `buffer` holds FrameBufferBytes for its size, rows in memory order.
struct PublishedFrame {
    int64_t sequence = 0;
    FrameShape shape;
    std::unique_ptr<uint8_t[]> buffer;
};

enum class PublishedWait { FRAME, TIMEOUT, STOPPED, GONE };

// Live sources in slot order; entries of publishers that have exited are left out.
std::vector<PublishedRecord> ListPublishedSources();

// The live source whose listed name equals `name` and whose url equals `url` (NULL only matches a source without one).
bool FindPublishedSource(const std::string& name, const char* url, PublishedKey& key);

// Waits up to `timeoutMs` for a frame with a sequence above `lastSequence` and copies it. `shouldStop` is
// polled between short waits so a scripted capture queued meanwhile is not kept waiting.
PublishedWait WaitPublishedFrame(const PublishedKey& key,
                                 int64_t lastSequence,
                                 int64_t timeoutMs,
                                 const std::function<bool()>& shouldStop,
                                 PublishedFrame& frame);
