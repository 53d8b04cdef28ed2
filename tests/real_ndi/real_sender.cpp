/*
 * Talks to a separately running NDI sender over a loopback UDP socket, one text datagram out and
 * one answer back. Environment variables supply the control port and the log path, so Connect has
 * to succeed before Request or LogLines is of use. PublishRequest builds a text that a caller can
 * hand to Request, and ListedName gives the name to look for in the runtime's listing. What the
 * sender received is read from its log file, not from the socket.
 */
#include "tests/real_ndi/real_sender.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

#include "tests/ndi_double/listed_names.h"
#include "tests/sim_host/sim_host_launch.h"

std::string HarnessVariable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string RealNdiSkipReason() {
    return HarnessVariable("REAL_NDI_SKIP");
}

std::string ListedName(const std::string& sentName) {
    return ListedSourceName(HarnessVariable("REAL_NDI_MACHINE"), sentName);
}

std::string PublishRequest(const std::string& key,
                           int width,
                           int height,
                           int fps,
                           COLORREF upper,
                           COLORREF lower,
                           uint16_t udpPort,
                           const std::string& name) {
    // 1920x1080 at 30 fps, red over blue, port 47000 gives "1920x1080 30 FF0000 0000FF 47000 ".
    // The name is appended outside this buffer, so a long one is not cut off.
    char text[128];
    // Colours as RRGGBB.
    std::snprintf(text, sizeof(text), "%dx%d %d %02X%02X%02X %02X%02X%02X %u ", width, height, fps, GetRValue(upper),
                  GetGValue(upper), GetBValue(upper), GetRValue(lower), GetGValue(lower), GetBValue(lower), udpPort);
    return "publish " + key + " " + text + name;
}

bool StartOnRealRuntime(ViewerApp& app) {
    return app.Start(NdiDoubleFolder(L"real"));
}

RealSender::~RealSender() {
    if (socket_ != INVALID_SOCKET) {
        closesocket(socket_);
    }
    // Undoes only a WSAStartup that succeeded, and only after the socket is closed.
    if (winsock_) {
        WSACleanup();
    }
}

bool RealSender::Connect(std::string& why) {
    const std::string port = HarnessVariable("REAL_NDI_CONTROL_PORT");
    const std::string log = HarnessVariable("REAL_NDI_COMMAND_LOG");
    if (port.empty() || log.empty()) {
        why = "REAL_NDI_CONTROL_PORT or REAL_NDI_COMMAND_LOG not set: run through run_in_ndi_namespace.sh";
        return false;
    }
    logPath_ = WidenAscii(log);
    WSADATA wsa{};
    winsock_ = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    socket_ = winsock_ ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : INVALID_SOCKET;
    if (socket_ == INVALID_SOCKET) {
        why = "no UDP socket";
        return false;
    }
    control_.sin_family = AF_INET;
    control_.sin_port = htons(static_cast<u_short>(std::atoi(port.c_str())));
    inet_pton(AF_INET, "127.0.0.1", &control_.sin_addr);
    // A UDP socket opens whether or not anybody listens, so only an answered ping shows that the
    // sender is there.
    if (Request("ping") != "ok") {
        why = "the sender does not answer on port " + port;
        return false;
    }
    return true;
}

std::string RealSender::Request(const std::string& request, DWORD timeoutMs) {
    if (sendto(socket_, request.data(), static_cast<int>(request.size()), 0,
               reinterpret_cast<const sockaddr*>(&control_), sizeof(control_)) != static_cast<int>(request.size())) {
        return std::string();
    }
    const DWORD timeout = timeoutMs;
    // Winsock takes this timeout as a DWORD of milliseconds. It is set anew each time because
    // every call may bring its own.
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    char answer[1024];
    const int received = recv(socket_, answer, sizeof(answer), 0);
    return received > 0 ? std::string(answer, static_cast<size_t>(received)) : std::string();
}

std::vector<std::string> RealSender::LogLines() const {
    return CompleteLines(logPath_);
}
