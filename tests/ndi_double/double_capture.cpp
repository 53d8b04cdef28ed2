// Capture and release of frames: scripted results first, then a streamed or published source, else a real
// wait for the timeout.
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <thread>

#include "tests/ndi_double/double_state.h"
#include "tests/ndi_double/frame_fill.h"
#include "tests/ndi_double/published_sources.h"

namespace {

// A frame about to be handed out, built without the lock held: filling a large one takes a while.
struct FrameContent {
    FrameShape shape;
    bool withData = true;
    // Stays null for a frame without data; Deliver moves it into the list of outstanding frames.
    std::unique_ptr<uint8_t[]> buffer;
};

// True only if every field still has its default. The aspect ratio is compared by its bits, so
// -0.0f, which equals 0.0f as a number, does not pass.
bool HoldsDefaults(const NdiVideoFrame& f) {
    uint32_t aspectBits;
    std::memcpy(&aspectBits, &f.pictureAspectRatio, sizeof(aspectBits));
    return f.xres == 0 && f.yres == 0 && f.fourCC == FOURCC_UYVY && f.frameRateN == 30000 && f.frameRateD == 1001 &&
           aspectBits == 0 && f.frameFormatType == 1 && f.timecode == INT64_MAX && f.data == nullptr &&
           f.lineStride == 0 && f.metadata == nullptr && f.timestamp == 0;
}

void FillContent(FrameContent& content, uint32_t solidPixel) {
    if (!content.withData) {
        return;
    }
    const size_t bytes = FrameBufferBytes(content.shape);
    // A bad_alloc thrown here passes through to deliverBuilt, which turns it into a capture
    // without a frame.
    content.buffer = TakeFrameBuffer(bytes);
    FillFrame(content.buffer.get(), bytes, content.shape, solidPixel);
}

// Registers the frame and fills the program's record; returns the log line's ending. Mutex held.
std::string Deliver(DoubleState& state, FrameContent& content, NdiVideoFrame* video) {
    // Without a record to fill nothing is registered and no id is used up; the pixels go when
    // content does.
    if (video == nullptr) {
        return " frame=none";
    }
    const FrameShape& shape = content.shape;
    OutstandingFrame frame;
    frame.id = ++state.lastFrameId;
    // Worked out before the buffer is moved on the next line, while content still owns it. The
    // move hands over ownership without moving the pixels, so the pointer stays good.
    frame.data = content.withData ? content.buffer.get() + FrameDataOffset(shape) : nullptr;
    frame.buffer = std::move(content.buffer);
    frame.bytes = content.withData ? FrameBufferBytes(shape) : 0;
    video->xres = shape.xres;
    video->yres = shape.yres;
    video->fourCC = shape.fourCC;
    // 60000 / 1000 is 60 frames per second.
    video->frameRateN = 60000;
    video->frameRateD = 1000;
    video->pictureAspectRatio = shape.aspect;
    video->frameFormatType = 1;
    video->timecode = frame.id;
    video->data = frame.data;
    video->lineStride = shape.stride;
    video->metadata = nullptr;
    // Also how a frame without data is told apart when it is freed.
    video->timestamp = frame.id;
    const std::string ending = " frame=" + std::to_string(frame.id);
    // From here the list owns the pixels the program reads, until RecvFreeVideoV2 takes the entry
    // out.
    state.outstanding.push_back(std::move(frame));
    return ending;
}

}  // namespace

// Each pass of the loop tries the script, then streaming, then a published source, and otherwise
// waits. The mutex is released only while a frame is built, during a sleep or while waiting, and
// the state is looked at again afterwards because a control may have changed it. Every return goes
// through finish, so a capture leaves one log line while logging is on.
int32_t RecvCaptureV2(RecvHandle handle, NdiVideoFrame* video, void* audio, void* metadata, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // Fixed once at entry, so going round the loop again does not lengthen the waits that use it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    DoubleState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    Count(state, Operation::RECV_CAPTURE_V2);
    // Built before anything is delivered: reset tells whether the program passed in a record with
    // its defaults, which Deliver overwrites.
    const std::string line =
        "recv_capture_v2 receiver=" + ReceiverName(state, handle) + " audio=" + (audio != nullptr ? "set" : "null") +
        " metadata=" + (metadata != nullptr ? "set" : "null") + " timeout=" + std::to_string(timeoutMs) +
        " reset=" + (video != nullptr && HoldsDefaults(*video) ? "1" : "0") + " -> ";
    // Needs the mutex held, as it writes to the shared log.
    auto finish = [&](int type, const std::string& ending) {
        LogLine(state, line + std::to_string(type) + ending);
        return type;
    };
    // Only a cast. The pointer is followed only after connected() has found it among the live
    // receivers, with the lock held since.
    DoubleReceiver* receiver = static_cast<DoubleReceiver*>(handle);
    // Looked up again after every unlocked stretch: the program may destroy the receiver meanwhile.
    auto connected = [&] { return state.receivers.count(receiver) > 0 && receiver->connected; };
    // Builds outside the lock and hands out under it; an impossible size ends as a timeout.
    auto deliverBuilt = [&](FrameContent& content, uint32_t solidPixel) {
        lock.unlock();
        bool built = true;
        try {
            FillContent(content, solidPixel);
        } catch (const std::bad_alloc&) {
            built = false;
        }
        lock.lock();
        // The lock is taken again on the failure path too, because finish logs in both cases.
        return built ? finish(FRAME_VIDEO, Deliver(state, content, video)) : finish(FRAME_NONE, " out of memory");
    };

    for (;;) {
        if (!state.script.empty()) {
            const ScriptedCapture capture = state.script.front();
            // Taken off the queue at once, so each entry serves one capture. The script does not
            // ask whether the receiver is connected.
            state.script.pop_front();
            if (capture.frameType == FRAME_NONE) {
                lock.unlock();
                // Sleeps the whole timeout from this point, not up to the deadline: an entry
                // queued 30 ms into a 100 ms wait makes the call last about 130 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
                lock.lock();
                return finish(FRAME_NONE, "");
            }
            if (capture.frameType != FRAME_VIDEO) {
                return finish(capture.frameType, "");
            }
            FrameContent content;
            content.shape = capture.shape;
            content.withData = capture.withData;
            return deliverBuilt(content, capture.solidPixel);
        }
        if (connected() && state.streaming) {
            FrameContent content;
            // BGRX takes 4 bytes a pixel, so a width of 1920 gives a stride of 7680.
            content.shape = {state.streamWidth, state.streamHeight, 4 * state.streamWidth, FOURCC_BGRX, 0.0f};
            // The colour is worked out before deliverBuilt releases the lock, while the receiver
            // is known to be live.
            return deliverBuilt(content, Fnv1a32(receiver->name.present ? receiver->name.text.c_str() : nullptr));
        }
        if (connected() && receiver->name.present) {
            // Copied because the receiver may be destroyed while the lock is released.
            const OptionalText name = receiver->name;
            const OptionalText url = receiver->url;
            const uint32_t lastPublisher = receiver->publisherId;
            const int64_t lastSequence = receiver->lastSequence;
            lock.unlock();
            PublishedKey key;
            PublishedFrame frame;
            // Kept if no such source is found, which leads on to the idle wait below.
            PublishedWait result = PublishedWait::GONE;
            if (FindPublishedSource(name.text, url.present ? url.text.c_str() : nullptr, key)) {
                const int64_t left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                // Takes the mutex itself, which works only because the lock was released above:
                // std::mutex cannot be locked twice by one thread.
                auto interrupted = [&] {
                    std::lock_guard<std::mutex> check(state.mutex);
                    return !state.script.empty() || state.streaming;
                };
                // A sequence number counts only within its own publication. After frame 7 of
                // publisher 2 the wait asks for frames after 7, but if the name now belongs to
                // publisher 3 it starts from 0.
                result = WaitPublishedFrame(key, key.publisherId == lastPublisher ? lastSequence : 0, left, interrupted,
                                            frame);
            }
            lock.lock();
            if (result == PublishedWait::FRAME) {
                // A receiver destroyed meanwhile has no position to update, but the frame is still
                // handed out.
                if (connected()) {
                    receiver->publisherId = key.publisherId;
                    receiver->lastSequence = frame.sequence;
                }
                FrameContent content;
                content.shape = frame.shape;
                content.buffer = std::move(frame.buffer);
                return finish(FRAME_VIDEO, Deliver(state, content, video));
            }
            // The wait was cut short, so the loop starts over and looks at the script and
            // streaming first.
            if (result == PublishedWait::STOPPED) {
                continue;
            }
            if (result == PublishedWait::TIMEOUT) {
                return finish(FRAME_NONE, "");
            }
            // Not published (or gone): wait like any idle receiver.
        }
        // False means the deadline passed with nothing to serve. A source that gets published does
        // not end this wait; the condition covers only the script and streaming.
        const bool woken = state.wake.wait_until(
            lock, deadline, [&] { return !state.script.empty() || (state.streaming && connected()); });
        if (!woken) {
            return finish(FRAME_NONE, "");
        }
    }
}

void RecvFreeVideoV2(RecvHandle handle, const NdiVideoFrame* frame) {
    // Declared outside the block so that the buffer outlives the lock.
    std::unique_ptr<uint8_t[]> released;
    size_t releasedBytes = 0;
    {
        DoubleState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        Count(state, Operation::RECV_FREE_VIDEO_V2);
        std::string which = "unknown";
        for (auto it = state.outstanding.begin(); frame != nullptr && it != state.outstanding.end(); ++it) {
            // A frame with data is recognised by its pointer. One without is found by the id
            // Deliver put in timestamp: null data with timestamp 5 matches entry 5, provided that
            // entry has no data either.
            const bool matches =
                frame->data != nullptr ? it->data == frame->data : it->data == nullptr && it->id == frame->timestamp;
            if (matches) {
                which = std::to_string(it->id);
                released = std::move(it->buffer);
                releasedBytes = it->bytes;
                // Erasing invalidates the iterator, so id, buffer and size are taken first and the
                // loop is left right after.
                state.outstanding.erase(it);
                break;
            }
        }
        LogLine(state, "recv_free_video_v2 receiver=" + ReceiverName(state, handle) + " frame=" + which);
    }
    // Kept for the next frame after the lock is released.
    KeepFrameBuffer(std::move(released), releasedBytes);
}
