#include "receiver/frame_acceptance.h"

#include <emmintrin.h>

#include <cstring>

#include "receiver/receiver.h"

NDIlib_video_frame_v2_t DefaultVideoFrameRecord() {
    NDIlib_video_frame_v2_t video{};
    video.FourCC = NDI_FOURCC_UYVY;
    video.frame_rate_N = 30000;
    video.frame_rate_D = 1001;
    video.picture_aspect_ratio = 0.0f;
    video.frame_format_type = NDI_FRAME_FORMAT_PROGRESSIVE;
    video.timecode = NDI_TIMECODE_SYNTHESIZE;
    return video;
}

bool AcceptableVideoFrame(const NDIlib_video_frame_v2_t& video) {
    if (video.p_data == nullptr) {
        return false;
    }
    if (video.xres <= 0 || video.xres > MAX_FRAME_SIDE || video.yres <= 0 || video.yres > MAX_FRAME_SIDE) {
        return false;
    }
    // xres is at most 8192 here, so 4 * xres cannot overflow.
    if (video.line_stride_in_bytes < 4 * video.xres) {
        return false;
    }
    return video.FourCC == NDI_FOURCC_BGRA || video.FourCC == NDI_FOURCC_BGRX;
}

float FrameAspectRatio(float pictureAspectRatio, int32_t width, int32_t height) {
    if (pictureAspectRatio > 0.0f) {  // false for NaN
        return pictureAspectRatio;
    }
    return static_cast<float>(width) / static_cast<float>(height);
}

namespace {

// Below this a picture stays in the cache anyway, and ordinary stores are as fast.
constexpr size_t STREAMING_COPY_MIN_BYTES = 256 * 1024;

// Copies one row with stores that bypass the cache: a large frame is not read again before it would
// have been evicted, and filling the cache with it first would double the memory traffic.
void StreamRow(const uint8_t* source, uint8_t* destination, size_t bytes) {
    const size_t head = (16 - (reinterpret_cast<uintptr_t>(destination) & 15)) & 15;
    if (head >= bytes) {
        std::memcpy(destination, source, bytes);
        return;
    }
    std::memcpy(destination, source, head);
    size_t i = head;
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i + 48), d);
    }
    std::memcpy(destination + i, source + i, bytes - i);
}

}  // namespace

void CopyFrameRows(const uint8_t* source, int32_t stride, int32_t width, int32_t height, uint8_t* destination) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const bool streaming = rowBytes * static_cast<size_t>(height) >= STREAMING_COPY_MIN_BYTES;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* from = source + static_cast<ptrdiff_t>(row) * static_cast<ptrdiff_t>(stride);
        uint8_t* to = destination + static_cast<size_t>(row) * rowBytes;
        if (streaming) {
            StreamRow(from, to, rowBytes);
        } else {
            std::memcpy(to, from, rowBytes);
        }
    }
    if (streaming) {
        // The frame is published to another thread right after: make the streamed stores visible first.
        _mm_sfence();
    }
}

std::shared_ptr<const VideoFrame> BuildVideoFrame(const NDIlib_video_frame_v2_t& video) {
    // One allocation for the record and its reference count.
    std::shared_ptr<VideoFrame> frame = std::make_shared<VideoFrame>();
    frame->width = video.xres;
    frame->height = video.yres;
    frame->aspectRatio = FrameAspectRatio(video.picture_aspect_ratio, video.xres, video.yres);
    frame->receivedAt = SteadyNowNs();
    frame->pixels.resize(static_cast<size_t>(video.xres) * static_cast<size_t>(video.yres) * 4);
    CopyFrameRows(video.p_data, video.line_stride_in_bytes, video.xres, video.yres, frame->pixels.data());
    return frame;
}
