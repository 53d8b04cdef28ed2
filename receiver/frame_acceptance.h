// Which captured video frames we take, and how their rows become a packed picture.
#pragma once

#include <cstdint>
#include <memory>

#include "receiver/ndi_abi.h"
#include "receiver/video_frame.h"

// The record as it must be before every capture: the runtime's documented defaults.
NDIlib_video_frame_v2_t DefaultVideoFrameRecord();

// Data present, 1..8192 on both sides, a stride of at least a packed row (so bottom-up frames fail), BGRA or BGRX.
bool AcceptableVideoFrame(const NDIlib_video_frame_v2_t& video);

// The source's ratio when it is a positive number, else width / height in float.
float FrameAspectRatio(float pictureAspectRatio, int32_t width, int32_t height);

// Copies `height` rows of 4 * `width` bytes from a strided source into a packed destination.
void CopyFrameRows(const uint8_t* source, int32_t stride, int32_t width, int32_t height, uint8_t* destination);

// A new frame from an accepted capture: stamped with the steady clock before its rows are copied.
std::shared_ptr<const VideoFrame> BuildVideoFrame(const NDIlib_video_frame_v2_t& video);
