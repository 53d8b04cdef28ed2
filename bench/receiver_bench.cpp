// Measures the receiver's two hot paths against what they should cost:
// building an accepted frame against a plain memcpy of its bytes, and a snapshot holding
// a small frame against one holding a huge frame (a snapshot must copy no pixel).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "receiver/frame_acceptance.h"
#include "receiver/receiver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's order survives. The list must not be empty; for an even
// count this is the upper of the two middle values, index 60 of 120.
double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <typename F>
double MedianMs(int rounds, F&& work) {
    std::vector<double> samples;
    samples.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(samples);
}

// Returns the median time of BuildVideoFrame and stores that of a plain memcpy through memcpyMs.
// At width 1920 a packed row is 7680 bytes, so stride 8192 leaves 512 bytes of padding per row,
// while the memcpy covers packed rows.
double BenchAcceptanceCopy(int width, int height, int stride, double* memcpyMs) {
    std::vector<uint8_t> source(static_cast<size_t>(stride) * height, 0x5A);
    NDIlib_video_frame_v2_t video = DefaultVideoFrameRecord();
    video.xres = width;
    video.yres = height;
    video.FourCC = NDI_FOURCC_BGRX;
    video.line_stride_in_bytes = stride;
    video.p_data = source.data();

    // As in the worker: each frame replaces the previous one, which then dies.
    std::shared_ptr<const VideoFrame> previous;
    // Ten untimed rounds, so first-use costs of the allocator and caches stay out of the median.
    for (int i = 0; i < 10; ++i) {
        previous = BuildVideoFrame(video);
    }
    // The assignment frees the old frame only after the new one is built, so the release is timed
    // too and two frames are alive meanwhile.
    const double buildMs = MedianMs(120, [&] { previous = BuildVideoFrame(video); });

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<uint8_t> destination(bytes, 1);
    std::vector<uint8_t> packedSource(bytes, 2);
    for (int i = 0; i < 10; ++i) {
        std::memcpy(destination.data(), packedSource.data(), bytes);
    }
    *memcpyMs = MedianMs(120, [&] { std::memcpy(destination.data(), packedSource.data(), bytes); });
    return buildMs;
}

// The frame is built once and shared by pointer, so a time that grows with the side would mean
// that a snapshot copies pixels.
double BenchSnapshot(int side) {
    auto frame = std::make_shared<VideoFrame>();
    frame->width = side;
    frame->height = side;
    frame->pixels.assign(static_cast<size_t>(side) * side * 4, 0x33);
    Receiver receiver;  // never started: only its state is used
    receiver.state.frame = frame;
    receiver.state.sources = {"VANTREL - Viewport 1", "VANTREL - Viewport 2", "VANTREL - Render"};
    receiver.state.status = "Receiving: VANTREL - Viewport 1";
    receiver.state.connectedName = "VANTREL - Viewport 1";
    receiver.state.connectedUrl = "127.0.0.1:5961";
    const int perRound = 2000;
    const double ms = MedianMs(60, [&] {
        // One snapshot is too short to time alone, so each sample covers 2000; a sample of 1 ms
        // then means 0.5 microseconds each.
        for (int i = 0; i < perRound; ++i) {
            ReceiverState copy = receiver.Snapshot();
            if (copy.frame.get() != frame.get()) {
                std::printf("snapshot lost its frame\n");
            }
        }
    });
    return ms * 1000.0 / perRound;  // microseconds per snapshot
}

}  // namespace

int main() {
    std::printf("Receiver benchmark (medians)\n");
    for (int stride : {7680, 8192}) {
        double memcpyMs = 0;
        const double buildMs = BenchAcceptanceCopy(1920, 1080, stride, &memcpyMs);
        std::printf(
            "acceptance copy 1920x1080 BGRX stride %d: %.3f ms, memcpy of the same bytes %.3f ms, "
            "ratio %.2f (goal <= 1.25)\n",
            stride, buildMs, memcpyMs, buildMs / memcpyMs);
    }
    const double small = BenchSnapshot(64);
    const double huge = BenchSnapshot(8192);
    std::printf("snapshot with a 64x64 frame %.3f us, with an 8192x8192 frame %.3f us, ratio %.2f (goal <= 1.1)\n",
                small, huge, huge / small);
    return 0;
}
