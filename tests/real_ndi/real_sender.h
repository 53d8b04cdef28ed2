// The real NDI runtime's sender that the namespace harness (run_in_ndi_namespace.sh) started beside this
// program, and what the harness says about the network it made.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/viewer_app.h"

// The runtime compresses the picture: a solid colour comes back a few steps off in a channel.
constexpr int COMPRESSED_TOLERANCE = 12;

// A variable the harness set, or "".
std::string HarnessVariable(const char* name);

// Why the harness could not give the real runtime a network ("" when it did).
std::string RealNdiSkipReason();

// A source as the runtime lists it when it is sent as `sentName` from the harness's machine: "<MACHINE>
// (<name>)", each of \ / : * ? " < > | in the name made a space.
std::string ListedName(const std::string& sentName);

// The sender's request to publish `name` as `key`: frames of `width` x `height` at `fps`, the upper half
// `upper` and the lower `lower`, camera datagrams taken on `udpPort` (0: none).
std::string PublishRequest(const std::string& key,
                           int width,
                           int height,
                           int fps,
                           COLORREF upper,
                           COLORREF lower,
                           uint16_t udpPort,
                           const std::string& name);

// Starts the viewer on the bridge to the real runtime; false when it showed no window.
bool StartOnRealRuntime(ViewerApp& app);

class RealSender {
  public:
    RealSender() = default;
    ~RealSender();
    RealSender(const RealSender&) = delete;
    RealSender& operator=(const RealSender&) = delete;

    // Finds the sender through the harness's variables; false with the reason in `why`.
    bool Connect(std::string& why);

    // Sends one control request and returns the answer: "ok", "error ...", or "" when none came in time.
    std::string Request(const std::string& request, DWORD timeoutMs = 10000);

    // The camera datagrams it has logged so far, one line each in the simulated host's format.
    std::vector<std::string> LogLines() const;

  private:
    SOCKET socket_ = INVALID_SOCKET;
    bool winsock_ = false;
    sockaddr_in control_{};
    std::wstring logPath_;
};
