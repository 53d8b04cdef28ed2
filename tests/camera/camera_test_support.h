// Real transports for the camera tests: a mailslot server, a UDP listener and little-endian byte helpers.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camera/camera_command.h"
#include "tests/test_support.h"

using Bytes = std::vector<uint8_t>;

// "running" when socket() works, "stopped" when it fails with WSANOTINITIALISED, else "error N".
std::string WinsockState();

// The 24 bytes a command must arrive as, written out field by field in little-endian order, apart from the
// program's own record.
Bytes ExpectedCommandBytes(CameraMode mode, uint64_t tickCount, float dx, float dy);
uint64_t ReadLe64(const Bytes& bytes, size_t offset);

// A mailslot server under the path the camera link derives from `cameraId`.
class MailslotServer {
  public:
    MailslotServer(const std::string& cameraId, DWORD maxMessageSize);
    ~MailslotServer();
    MailslotServer(const MailslotServer&) = delete;
    MailslotServer& operator=(const MailslotServer&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // The next waiting message, or false when none waits.
    bool Next(Bytes& message);

  private:
    HANDLE handle_;
};

// A UDP socket bound on 127.0.0.1 to a free port in 40000-49999. Starts Winsock for itself.
class UdpListener {
  public:
    UdpListener();
    ~UdpListener();
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    bool IsOpen() const { return handle_ != INVALID_SOCKET; }
    uint16_t Port() const { return port_; }
    // The next datagram within `timeoutMs`, or false when none arrives.
    bool Next(Bytes& datagram, int timeoutMs);

  private:
    bool winsockStarted_ = false;
    SOCKET handle_ = INVALID_SOCKET;
    uint16_t port_ = 0;
};
