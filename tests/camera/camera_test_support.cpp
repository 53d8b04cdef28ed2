/*
 * Gives the camera tests the far end of both transports and an independent idea of the bytes.
 * MailslotServer and UdpListener each own one handle, report through IsOpen whether set-up worked,
 * and hand out one message per Next call. ExpectedCommandBytes builds a command by shifts instead
 * of copying a struct, and ReadLe64 picks single fields out of what arrived. WinsockState probes
 * the calling process without starting Winsock itself.
 */
#include "camera_test_support.h"

#include <cstring>

#include "camera/camera_control.h"

namespace {

void AppendLe32(Bytes& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void AppendLe64(Bytes& bytes, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void AppendFloat(Bytes& bytes, float value) {
    uint32_t bits;
    // Copies the bit pattern, not the numeric value: 1.0f becomes 0x3F800000 and is appended as 00
    // 00 80 3F.
    std::memcpy(&bits, &value, sizeof(bits));
    AppendLe32(bytes, bits);
}

}  // namespace

std::string WinsockState() {
    const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (probe != INVALID_SOCKET) {
        closesocket(probe);
        return "running";
    }
    const int error = WSAGetLastError();
    if (error == WSANOTINITIALISED) {
        return "stopped";
    }
    return "error " + std::to_string(error);
}

Bytes ExpectedCommandBytes(CameraMode mode, uint64_t tickCount, float dx, float dy) {
    Bytes bytes;
    // Fields start at offsets 0, 4, 8, 16 and 20, which makes 24 bytes without padding.
    AppendLe32(bytes, 1);
    AppendLe32(bytes, static_cast<uint32_t>(mode));
    AppendLe64(bytes, tickCount);
    AppendFloat(bytes, dx);
    AppendFloat(bytes, dy);
    return bytes;
}

uint64_t ReadLe64(const Bytes& bytes, size_t offset) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        // Starts at the highest byte, so each shift moves earlier bytes up. A buffer that is too
        // short makes at() throw.
        value = (value << 8) | bytes.at(offset + i);
    }
    return value;
}

MailslotServer::MailslotServer(const std::string& cameraId, DWORD maxMessageSize) {
    const std::wstring path = CAMERA_MAILSLOT_PREFIX + WidenAscii(cameraId);
    // A maximum size of 0 allows messages of any size. The read timeout of 0 makes reads return at
    // once instead of waiting.
    handle_ = CreateMailslotW(path.c_str(), maxMessageSize, 0, nullptr);
}

MailslotServer::~MailslotServer() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
}

bool MailslotServer::Next(Bytes& message) {
    DWORD nextSize = 0;
    DWORD count = 0;
    if (!GetMailslotInfo(handle_, nullptr, &nextSize, &count, nullptr) || nextSize == MAILSLOT_NO_MESSAGE) {
        return false;
    }
    // Sized from the waiting message, because a mailslot read fails when the buffer is smaller
    // than the message.
    message.assign(nextSize, 0);
    DWORD read = 0;
    if (!ReadFile(handle_, message.data(), nextSize, &read, nullptr)) {
        return false;
    }
    message.resize(read);
    return true;
}

UdpListener::UdpListener() {
    WSADATA data;
    winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!winsockStarted_) {
        return;
    }
    handle_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle_ == INVALID_SOCKET) {
        return;
    }
    // A port chosen per run, so parallel runs of other helpers do not collide.
    uint64_t salt = RunSalt();
    for (int attempt = 0; attempt < 200; ++attempt) {
        salt = salt * 6364136223846793005ull + 1442695040888963407ull;
        // The multiplication wraps at 64 bits, and the port comes from the better mixed upper
        // bits. The result is 40000 to 49999, which fits 16 bits.
        const uint16_t candidate = static_cast<uint16_t>(40000 + (salt >> 33) % 10000);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(candidate);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            port_ = candidate;
            return;
        }
    }
    closesocket(handle_);
    // After 200 failed binds IsOpen reports false and the destructor does not close the socket
    // twice.
    handle_ = INVALID_SOCKET;
}

UdpListener::~UdpListener() {
    if (handle_ != INVALID_SOCKET) {
        closesocket(handle_);
    }
    // Balances a successful WSAStartup only, and comes after the socket is closed.
    if (winsockStarted_) {
        WSACleanup();
    }
}

bool UdpListener::Next(Bytes& datagram, int timeoutMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle_, &readable);
    // Split into seconds and microseconds: 2000 ms gives {2, 0}, 100 ms gives {0, 100000}.
    timeval timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &timeout) != 1) {
        return false;
    }
    char buffer[2048];
    const int received = recv(handle_, buffer, sizeof(buffer), 0);
    // A datagram longer than the buffer is an error in Winsock and ends here; an empty one counts
    // as received.
    if (received < 0) {
        return false;
    }
    datagram.assign(buffer, buffer + received);
    return true;
}
