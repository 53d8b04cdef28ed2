#include "camera/camera_transport.h"

// windows.h leaves the old winsock.h out (WIN32_LEAN_AND_MEAN), so winsock2.h may follow it.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

#include "camera/camera_control.h"
#include "common/source_names.h"

namespace {

// The process's one UDP socket. Built on the first command that needs it, so its destructor is
// registered after every static built at start-up and runs before theirs at exit.
struct CameraSocket {
    SOCKET handle = INVALID_SOCKET;
    uint64_t sequence = 0;
    uint64_t senderId = 0;
    bool winsockStarted = false;

    CameraSocket();
    // Defined here: GCC takes an out-of-class destructor reached only through the exit-time registration as unused.
    ~CameraSocket() {
        if (handle != INVALID_SOCKET) {
            closesocket(handle);
        }
        if (winsockStarted) {
            WSACleanup();
        }
    }
    CameraSocket(const CameraSocket&) = delete;
    CameraSocket& operator=(const CameraSocket&) = delete;
};

CameraSocket::CameraSocket() {
    WSADATA data;
    winsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!winsockStarted) {
        return;
    }
    handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle != INVALID_SOCKET) {
        // sendto must never stall the window's mouse handler; a full buffer loses the datagram.
        u_long nonBlocking = 1;
        ioctlsocket(handle, FIONBIO, &nonBlocking);
    }
    senderId = CameraSenderId(GetTickCount64(), GetCurrentProcessId());
}

// A failed set-up is not retried: the record stays, without a socket, for the rest of the run.
CameraSocket& SharedCameraSocket() {
    static CameraSocket cameraSocket;
    return cameraSocket;
}

bool WriteToMailslot(HANDLE mailslot, const CameraCommand& command) {
    DWORD written = 0;
    const BOOL ok = WriteFile(mailslot, &command, sizeof(command), &written, nullptr);
    CloseHandle(mailslot);
    return ok != 0 && written == sizeof(command);
}

bool SendDatagram(const std::string& sourceName, const CameraCommand& command, const std::string& sourceUrl) {
    const uint16_t port = AnnouncedPort(sourceName);
    if (port == 0) {
        return false;
    }
    if (sourceUrl.empty()) {
        return false;
    }
    const std::string host = CameraUdpHost(sourceUrl);

    CameraSocket& udp = SharedCameraSocket();
    if (udp.handle == INVALID_SOCKET) {
        return false;
    }

    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    // Dotted IPv4 only: no name lookup, and a refused host uses up no sequence number.
    if (inet_pton(AF_INET, host.c_str(), &destination.sin_addr) != 1) {
        return false;
    }

    ++udp.sequence;
    const CameraDatagram datagram =
        MakeCameraDatagram(command, CameraIdentifier(sourceName), udp.senderId, udp.sequence);
    const int sent = sendto(udp.handle, reinterpret_cast<const char*>(&datagram), sizeof(datagram), 0,
                            reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
    return sent == static_cast<int>(sizeof(datagram));
}

}  // namespace

bool SendCameraCommand(const std::string& sourceName,
                       CameraMode mode,
                       float dx,
                       float dy,
                       const std::string& sourceUrl) {
    const std::wstring path = CameraMailslotPath(sourceName);
    if (path.empty()) {
        return false;
    }
    const HANDLE mailslot =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const CameraCommand command = MakeCameraCommand(mode, GetTickCount64(), dx, dy);
    if (mailslot != INVALID_HANDLE_VALUE) {
        // A host on this machine got the handle: a failed write does not fall back to UDP.
        return WriteToMailslot(mailslot, command);
    }
    // Whatever the open's error, the host may be on another machine.
    return SendDatagram(sourceName, command, sourceUrl);
}
