// Whether the shown source takes camera commands, and where they go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "receiver/video_frame.h"

// A frame is fresh while it is younger than this, by the steady clock; the painter uses the same test.
constexpr int64_t FRESH_FRAME_NS = 2000000000;

// Local mailslot of a viewport's camera: this prefix followed by the 32-digit camera identifier.
constexpr wchar_t CAMERA_MAILSLOT_PREFIX[] = L"\\\\.\\mailslot\\VANTREL.Camera.";
static_assert(sizeof(CAMERA_MAILSLOT_PREFIX) / sizeof(wchar_t) - 1 == 28, "mailslot prefix is 28 characters");

// Fresh while now - receivedAt is below FRESH_FRAME_NS; false without a frame.
bool FrameIsFreshAt(const std::shared_ptr<const VideoFrame>& frame, int64_t nowNs);

// True while the state holds a frame younger than FRESH_FRAME_NS at `nowNs` and the connected
// name yields a mailslot path.
bool CameraControlAvailableAt(const ReceiverState& state, int64_t nowNs);

// CameraControlAvailableAt with the steady clock's now.
bool CameraControlAvailable(const ReceiverState& state);

// The viewport's mailslot path, or "" when the name lacks the viewport marker or a valid camera identifier.
std::wstring CameraMailslotPath(const std::string& sourceName);

// The host part of an NDI URL: after the first "://", before the first ':', ',' or '/'. May be empty.
std::string CameraUdpHost(const std::string& sourceUrl);
