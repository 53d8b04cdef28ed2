// The camera-control records as the host reads them, and the pure functions that fill them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/source_names.h"

enum class CameraMode : int32_t {
    Look = 1,
    Pan = 2,
    Orbit = 3,
    Zoom = 4,
};

// The host reads these bytes as they stand: little-endian fields, no padding.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the records are sent in the machine's byte order");

#pragma pack(push, 1)

// One mailslot message.
struct CameraCommand {
    uint32_t version;
    int32_t mode;
    uint64_t tickCount;
    float dx;
    float dy;
};

// One UDP payload: the mailslot message plus what the host needs to tell cameras and senders apart.
struct CameraDatagram {
    CameraCommand command;
    char cameraId[CAMERA_ID_LENGTH];  // ASCII hex digits, no terminator
    uint64_t senderId;
    uint64_t sequence;
};

#pragma pack(pop)

static_assert(sizeof(float) == 4, "IEEE 754 single precision");
static_assert(offsetof(CameraCommand, version) == 0, "CameraCommand layout");
static_assert(offsetof(CameraCommand, mode) == 4, "CameraCommand layout");
static_assert(offsetof(CameraCommand, tickCount) == 8, "CameraCommand layout");
static_assert(offsetof(CameraCommand, dx) == 16, "CameraCommand layout");
static_assert(offsetof(CameraCommand, dy) == 20, "CameraCommand layout");
static_assert(sizeof(CameraCommand) == 24, "CameraCommand is 24 bytes");
static_assert(offsetof(CameraDatagram, command) == 0, "CameraDatagram layout");
static_assert(offsetof(CameraDatagram, cameraId) == 24, "CameraDatagram layout");
static_assert(offsetof(CameraDatagram, senderId) == 56, "CameraDatagram layout");
static_assert(offsetof(CameraDatagram, sequence) == 64, "CameraDatagram layout");
static_assert(sizeof(CameraDatagram) == 72, "CameraDatagram is 72 bytes");

constexpr uint32_t CAMERA_COMMAND_VERSION = 1;

// The command for `mode` with the caller's two values, stamped with `tickCount` (GetTickCount64).
CameraCommand MakeCameraCommand(CameraMode mode, uint64_t tickCount, float dx, float dy);

// The datagram around `command`; `cameraId` is the 32-character identifier (bytes beyond 32 are ignored,
// a shorter one is padded with zero bytes).
CameraDatagram MakeCameraDatagram(const CameraCommand& command,
                                  const std::string& cameraId,
                                  uint64_t senderId,
                                  uint64_t sequence);

// Tells this run of the process apart: the tick count shifted left by 20 bits, exclusive or the process id.
uint64_t CameraSenderId(uint64_t tickCount, uint32_t processId);
