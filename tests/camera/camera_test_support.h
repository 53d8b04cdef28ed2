// Real transports for the camera tests: a mailslot server, a UDP listener and little-endian byte helpers.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A mixed-case 32-digit identifier that no other test run in this Wine session uses.
std::string UniqueCameraId();

// ASCII to UTF-16, one character per byte.
std::wstring WidenAscii(const std::string& text);

// "running" when socket() works, "stopped" when it fails with WSANOTINITIALISED, else "error N".
std::string WinsockState();

void AppendLe32(Bytes& bytes, uint32_t value);
void AppendLe64(Bytes& bytes, uint64_t value);
void AppendFloat(Bytes& bytes, float value);
uint64_t ReadLe64(const Bytes& bytes, size_t offset);

// A mailslot server under the path the camera link derives from `cameraId`.
class MailslotServer {
  public:
    MailslotServer(const std::string& cameraId, DWORD maxMessageSize);
    ~MailslotServer();
    MailslotServer(const MailslotServer&) = delete;
    MailslotServer& operator=(const MailslotServer&) = delete;

    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    // The next waiting message, or false when none waits.
    bool Next(Bytes& message);

  private:
    HANDLE handle;
};

// A UDP socket bound on 127.0.0.1 to a free port in 40000-49999. Starts Winsock for itself.
class UdpListener {
  public:
    UdpListener();
    ~UdpListener();
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    bool IsOpen() const { return handle != INVALID_SOCKET; }
    uint16_t Port() const { return port; }
    // The next datagram within `timeoutMs`, or false when none arrives.
    bool Next(Bytes& datagram, int timeoutMs);

  private:
    bool winsockStarted = false;
    SOCKET handle = INVALID_SOCKET;
    uint16_t port = 0;
};
