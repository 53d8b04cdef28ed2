#include "camera/camera_command.h"

#include <cstring>

CameraCommand MakeCameraCommand(CameraMode mode, uint64_t tickCount, float dx, float dy) {
    CameraCommand command;
    command.version = CAMERA_COMMAND_VERSION;
    // The mode goes out as given; the window alone decides which values are meaningful.
    command.mode = static_cast<int32_t>(mode);
    command.tickCount = tickCount;
    command.dx = dx;
    command.dy = dy;
    return command;
}

CameraDatagram MakeCameraDatagram(const CameraCommand& command,
                                  const std::string& cameraId,
                                  uint64_t senderId,
                                  uint64_t sequence) {
    CameraDatagram datagram;
    datagram.command = command;
    std::memset(datagram.cameraId, 0, sizeof(datagram.cameraId));
    std::memcpy(datagram.cameraId, cameraId.data(),
                cameraId.size() < CAMERA_ID_LENGTH ? cameraId.size() : CAMERA_ID_LENGTH);
    datagram.senderId = senderId;
    datagram.sequence = sequence;
    return datagram;
}

uint64_t CameraSenderId(uint64_t tickCount, uint32_t processId) {
    // Unsigned 64-bit shift: the tick count's top 20 bits fall away.
    return (tickCount << 20) ^ static_cast<uint64_t>(processId);
}
