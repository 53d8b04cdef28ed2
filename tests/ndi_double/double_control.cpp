// The controls tests use to script the double and read back what the program did.
#include <algorithm>
#include <cstring>

#include "tests/ndi_double/double_exports.h"
#include "tests/ndi_double/double_state.h"
#include "tests/ndi_double/frame_fill.h"

namespace {

// Indexed by the value of Operation, so the order must follow the enum. The assertion below checks
// the number of names, not their order.
const char* const OPERATION_NAMES[] = {
    "load",         "is_supported_CPU",         "find_create_v2", "find_destroy",    "recv_create_v3",
    "recv_destroy", "find_get_current_sources", "recv_connect",   "recv_capture_v2", "recv_free_video_v2",
};
static_assert(sizeof(OPERATION_NAMES) / sizeof(OPERATION_NAMES[0]) == static_cast<size_t>(Operation::COUNT),
              "one name per operation");

}  // namespace

// Keeps a null pointer apart from an empty string, and copies the characters so that the caller's
// memory may go afterwards.
OptionalText CopyText(const char* text) {
    OptionalText copy;
    if (text != nullptr) {
        copy.present = true;
        copy.text = text;
    }
    return copy;
}

std::string Describe(const OptionalText& text) {
    return text.present ? text.text : "null";
}

// Returns the whole length even when the text was cut, so a caller can ask with a null buffer
// first and then pass one of that length plus 1. Five characters into a buffer of 4 bytes give
// three characters, a terminator and the result 5.
int CopyOut(const std::string& text, char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        const size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(text.size());
}

DoubleState& State() {
    // Never destroyed: the program's worker may still call in while the process exits.
    static DoubleState* state = new DoubleState;
    return *state;
}

void Count(DoubleState& state, Operation operation) {
    // Operation::COUNT is the size of this array, so it must not be passed as an operation: it
    // would index one past the end.
    ++state.counts[static_cast<int>(operation)];
}

void LogLine(DoubleState& state, const std::string& line) {
    // Switching logging off drops lines but leaves the counts running, since Count does not look
    // at this flag.
    if (state.logging) {
        state.log += line;
        state.log += '\n';
    }
}

std::string FinderName(DoubleState& state, const void* handle) {
    if (handle == nullptr) {
        return "null";
    }
    // The pointer is only compared with the live ones here; its id is read once it is known to be
    // in the set. The const_cast is there because the set's keys are pointers to non-const.
    auto found = state.finders.find(static_cast<Finder*>(const_cast<void*>(handle)));
    return found == state.finders.end() ? "unknown" : "F" + std::to_string((*found)->id);
}

std::string ReceiverName(DoubleState& state, const void* handle) {
    if (handle == nullptr) {
        return "null";
    }
    // The same lookup as in FinderName, among the receivers: a live one with id 2 gives "R2".
    auto found = state.receivers.find(static_cast<DoubleReceiver*>(const_cast<void*>(handle)));
    return found == state.receivers.end() ? "unknown" : "R" + std::to_string((*found)->id);
}

// Live handles and frames still held by the program are left alone: only the script and the records go.
DOUBLE_EXPORT void NdiDouble_Reset(void) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sourceNames.clear();
    state.sourceUrls.clear();
    state.script.clear();
    state.failFinder = false;
    state.failReceiver = false;
    state.holdListings = false;
    state.listingPasses = 0;
    // With the hold lifted just above, listings waiting at the gate have to be woken to notice it,
    // or they would sleep on.
    state.listingGate.notify_all();
    state.streaming = false;
    state.streamWidth = 0;
    state.streamHeight = 0;
    state.logging = true;
    state.log.clear();
    std::fill(std::begin(state.counts), std::end(state.counts), 0);
    // Only the last ids given out go back to 0; handles and frames that are still live keep the
    // ids they have.
    state.lastFinderId = 0;
    state.lastReceiverId = 0;
    state.lastFrameId = 0;
    state.wake.notify_all();
}

// Replaces the whole list under one lock. Either array may be null, as may single entries, and
// each missing text is recorded as null, not as empty. A count of 0 leaves no sources.
DOUBLE_EXPORT void NdiDouble_SetSources(int count, const char* const* names, const char* const* urls) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sourceNames.clear();
    state.sourceUrls.clear();
    for (int i = 0; i < count; ++i) {
        state.sourceNames.push_back(CopyText(names != nullptr ? names[i] : nullptr));
        state.sourceUrls.push_back(CopyText(urls != nullptr ? urls[i] : nullptr));
    }
}

DOUBLE_EXPORT void NdiDouble_FailFinderCreate(int fail) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.failFinder = fail != 0;
}

DOUBLE_EXPORT void NdiDouble_FailReceiverCreate(int fail) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.failReceiver = fail != 0;
}

DOUBLE_EXPORT void NdiDouble_QueueCapture(int frameType,
                                          int xres,
                                          int yres,
                                          unsigned fourcc,
                                          int stride,
                                          float aspect,
                                          int withData,
                                          unsigned solidPixel) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    ScriptedCapture capture;
    capture.frameType = frameType;
    // Stride comes before fourcc in this initialiser, the reverse of their order in the parameter
    // list.
    capture.shape = {xres, yres, stride, fourcc, aspect};
    capture.withData = withData != 0;
    capture.solidPixel = solidPixel;
    state.script.push_back(capture);
    // Wakes every waiting capture, although one entry was added, so a woken capture has to look at
    // the queue again for itself.
    state.wake.notify_all();
}

DOUBLE_EXPORT void NdiDouble_HoldListings(int hold) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.holdListings = hold != 0;
    // Starting from 0 at each call keeps passes left over from an earlier hold from letting a
    // listing through a new one.
    state.listingPasses = 0;
    state.listingGate.notify_all();
}

DOUBLE_EXPORT void NdiDouble_PassListing(void) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A count and not a flag, so two passes given in quick succession do not merge into one.
    ++state.listingPasses;
    state.listingGate.notify_all();
}

DOUBLE_EXPORT int NdiDouble_HeldListings(void) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.heldListings;
}

DOUBLE_EXPORT void NdiDouble_SetStreaming(int enabled, int width, int height) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.streaming = enabled != 0;
    state.streamWidth = width;
    state.streamHeight = height;
    // A capture already waiting on an empty queue must be woken to see that streaming has been
    // turned on.
    state.wake.notify_all();
}

// Takes no lock because it touches no shared state: the value comes from the name alone, so a test
// can work out a source's pixel without that source being listed.
DOUBLE_EXPORT unsigned NdiDouble_SourcePixel(const char* name) {
    return Fnv1a32(name);
}

DOUBLE_EXPORT void NdiDouble_SetLogging(int enabled) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.logging = enabled != 0;
}

// Reading does not clear the log. It may grow between a call that asks for the size and the one
// that reads, so the returned length has to be compared with the buffer each time.
DOUBLE_EXPORT int NdiDouble_GetLog(char* buffer, int size) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return CopyOut(state.log, buffer, size);
}

DOUBLE_EXPORT int NdiDouble_OutstandingFrames(void) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Reset leaves these frames in place, so the number can include frames handed out before it.
    return static_cast<int>(state.outstanding.size());
}

// -1 for a name that is not a table operation, so a misspelt name in a test cannot pass as "never called".
DOUBLE_EXPORT int NdiDouble_Count(const char* operation) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A null name skips the loop and ends at -1 like an unknown one, while a known operation that
    // was not called gives 0.
    for (int i = 0; operation != nullptr && i < static_cast<int>(Operation::COUNT); ++i) {
        if (std::strcmp(operation, OPERATION_NAMES[i]) == 0) {
            return static_cast<int>(state.counts[i]);
        }
    }
    return -1;
}
