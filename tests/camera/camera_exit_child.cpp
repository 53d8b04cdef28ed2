// Sends one camera command the way its first argument says, then reports on stdout whether Winsock
// is running in main and again at exit, after the camera link's socket should have been released.
//   camera_exit_child udp PORT | noport | emptyurl | mailslot
#include <cstdlib>
#include <cstring>
#include <string>

#include "camera/camera_transport.h"
#include "camera_test_support.h"

namespace {

void Report(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Registered before the first command, so it runs after the destructors of statics built later.
void ReportAtExit() {
    Report("exit:" + WinsockState());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::atexit(ReportAtExit);
    const std::string mode = argv[1];
    const std::string identifier = UniqueCameraId();
    bool sent = false;
    if (mode == "udp" && argc == 3) {
        const std::string name = "VANTREL - Viewport [camera:" + identifier + "] [port:" + argv[2] + "]";
        sent = SendCameraCommand(name, CameraMode::Look, 1.0f, 2.0f, "127.0.0.1:5960");
    } else if (mode == "noport") {
        sent = SendCameraCommand("VANTREL - Viewport [camera:" + identifier + "]", CameraMode::Look, 1.0f, 2.0f,
                                 "127.0.0.1:5960");
    } else if (mode == "emptyurl") {
        // Everything the UDP transport needs but a URL.
        sent = SendCameraCommand("VANTREL - Viewport [camera:" + identifier + "] [port:45123]", CameraMode::Look, 1.0f,
                                 2.0f, "");
    } else if (mode == "mailslot") {
        MailslotServer host(identifier, 0);
        const std::string name = "VANTREL - Viewport [camera:" + identifier + "] [port:45123]";
        Bytes message;
        sent = SendCameraCommand(name, CameraMode::Look, 1.0f, 2.0f, "127.0.0.1:5960") && host.Next(message) &&
               message.size() == 24;
    } else {
        return 2;
    }
    Report(std::string("sent:") + (sent ? "1" : "0"));
    Report("main:" + WinsockState());
    return 0;
}
