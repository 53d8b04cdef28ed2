#include "receiver/frame_acceptance.h"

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

void CopyFrameRows(const uint8_t* source, int32_t stride, int32_t width, int32_t height, uint8_t* destination) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (stride >= 0 && static_cast<size_t>(stride) == rowBytes) {
        std::memcpy(destination, source, rowBytes * static_cast<size_t>(height));  // already packed
        return;
    }
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(destination + static_cast<size_t>(row) * rowBytes,
                    source + static_cast<ptrdiff_t>(row) * static_cast<ptrdiff_t>(stride), rowBytes);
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
