// State shared by the double's table operations and its controls, all behind one mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/ndi_double/frame_fill.h"
#include "tests/ndi_double/ndi_layout.h"

// A C text that may be a NULL pointer.
struct OptionalText {
    bool present = false;
    std::string text;
};

OptionalText CopyText(const char* text);
// The text, or "null".
std::string Describe(const OptionalText& text);
// Copies `text` into a caller's buffer of `size` bytes, cut to fit and zero-terminated; its whole length.
int CopyOut(const std::string& text, char* buffer, int size);

enum class Operation {
    LOAD,
    IS_SUPPORTED_CPU,
    FIND_CREATE_V2,
    FIND_DESTROY,
    RECV_CREATE_V3,
    RECV_DESTROY,
    FIND_GET_CURRENT_SOURCES,
    RECV_CONNECT,
    RECV_CAPTURE_V2,
    RECV_FREE_VIDEO_V2,
    COUNT
};

struct ScriptedCapture {
    int frameType = 0;
    FrameShape shape;
    bool withData = true;
    uint32_t solidPixel = 0;
};

// One listing's records and the texts they point at; kept until the next listing on the same finder.
struct Listing {
    std::vector<OptionalText> names;
    std::vector<OptionalText> urls;
    std::vector<NdiSource> records;
};

struct Finder {
    int id = 0;
    Listing listing;
};

struct DoubleReceiver {
    int id = 0;
    bool connected = false;
    OptionalText name;
    OptionalText url;
    // The publication frames were last taken from, and the newest frame taken.
    uint32_t publisherId = 0;
    int64_t lastSequence = 0;
};

struct OutstandingFrame {
    int id = 0;
    uint8_t* data = nullptr;
    std::unique_ptr<uint8_t[]> buffer;
    size_t bytes = 0;
};

struct DoubleState {
    std::mutex mutex;
    // Wakes a capture waiting on an empty queue: a capture was queued or streaming was turned on.
    std::condition_variable wake;

    std::vector<OptionalText> sourceNames;
    std::vector<OptionalText> sourceUrls;
    std::deque<ScriptedCapture> script;
    bool failFinder = false;
    bool failReceiver = false;
    // While set, each listing waits at its start until a test passes it on or lifts the hold.
    bool holdListings = false;
    int listingPasses = 0;
    int heldListings = 0;
    std::condition_variable listingGate;
    bool streaming = false;
    int streamWidth = 0;
    int streamHeight = 0;
    bool logging = true;
    std::string log;
    int64_t counts[static_cast<int>(Operation::COUNT)] = {};
    int lastFinderId = 0;
    int lastReceiverId = 0;
    int lastFrameId = 0;

    // Live handles; a handle not in here is logged as unknown and never dereferenced.
    std::set<Finder*> finders;
    std::set<DoubleReceiver*> receivers;
    // Survive a reset: a frame still held by the program must stay readable.
    std::vector<OutstandingFrame> outstanding;
};

DoubleState& State();

// Both with the mutex held.
void Count(DoubleState& state, Operation operation);
void LogLine(DoubleState& state, const std::string& line);

// "F3" / "R3" for a live handle, "null" for NULL, "unknown" otherwise.
std::string FinderName(DoubleState& state, const void* handle);
std::string ReceiverName(DoubleState& state, const void* handle);

const NdiTable* DoubleTable();
// The capture slots, in their own file.
int32_t RecvCaptureV2(RecvHandle receiver, NdiVideoFrame* video, void* audio, void* metadata, uint32_t timeoutMs);
void RecvFreeVideoV2(RecvHandle receiver, const NdiVideoFrame* frame);
// Set per build variant.
bool VariantSupportsCpu();
