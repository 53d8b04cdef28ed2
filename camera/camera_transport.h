// Sends camera commands to the host: its local mailslot first, UDP when that cannot be opened.
#pragma once

#include <string>

#include "camera/camera_command.h"

// True when the whole message went out: 24 bytes into the mailslot or 72 bytes to sendto.
// Main thread only; the first command that needs UDP sets up the process's one socket.
bool SendCameraCommand(const std::string& sourceName,
                       CameraMode mode,
                       float dx,
                       float dy,
                       const std::string& sourceUrl);
