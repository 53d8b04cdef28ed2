// Plays the VANTREL host for tests and demos: publishes viewports through the NDI runtime double, sends
// their pictures, and logs the camera commands that arrive on its mailslots and UDP port.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/ndi_double_client.h"
#include "tests/sim_host/command_decode.h"
#include "tests/sim_host/sim_options.h"
#include "tests/sim_host/test_pattern.h"
#include "tests/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads wait this long at most, so the listeners notice the stop flag.
constexpr DWORD LISTEN_TIMEOUT_MS = 100;
// Far above the 24 and 72 bytes of valid messages, so that one of a wrong size can still be read
// whole and logged with its bytes.
constexpr size_t MAX_MESSAGE_BYTES = 65536;

// Shared by the console handler, the listener threads and the frame loop. It is atomic because
// Windows calls the handler on a thread of its own.
std::atomic<bool> g_running{true};

// TRUE marks the event as handled. For Ctrl+C this keeps the default handler from ending the
// process, so wmain can still join its threads and unpublish.
BOOL WINAPI OnConsoleControl(DWORD) {
    g_running = false;
    return TRUE;
}

// One line per command, written through at once so a test reading the file sees it without delay.
class CommandLog {
  public:
    CommandLog(const std::wstring& path, bool quiet) : quiet_(quiet) {
        if (!path.empty()) {
            // The sharing flags let a test read the file, or delete it, while this handle is open.
            // CREATE_ALWAYS empties a file that already exists.
            file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
    }
    ~CommandLog() {
        if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
        }
    }
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    // An invalid handle alone does not tell a failed open from a log that was never asked for; the
    // path does.
    bool Broken(const std::wstring& path) const { return !path.empty() && file_ == INVALID_HANDLE_VALUE; }

    void Write(const std::string& line) {
        // Every listener thread writes here. The lock keeps lines whole and gives the file and the
        // console the same order.
        std::lock_guard<std::mutex> lock(mutex_);
        if (file_ != INVALID_HANDLE_VALUE) {
            // The line and its end go out in one write, so a reader that waits for the line end
            // does not take half a command for a whole one.
            const std::string text = line + "\n";
            DWORD written = 0;
            WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
        if (!quiet_) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
    }

  private:
    std::mutex mutex_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool quiet_;
};

// The sources' cameras, steered by the listener threads and read by the frame loop.
struct Cameras {
    std::mutex mutex;
    std::vector<std::string> ids;  // per source; empty for a source without a camera
    std::vector<CameraView> views;

    // Sources may share a camera id, and then one command moves the view of each. The check for an
    // empty id keeps a datagram that carries no id from steering the sources without a camera.
    void Apply(const std::string& id, const DecodedCommand& command) {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < ids.size(); ++i) {
            if (!ids[i].empty() && ids[i] == id) {
                ApplyCameraCommand(views[i], command.mode, command.dx, command.dy);
            }
        }
    }

    // Returns a copy made under the lock, so the frame loop can draw from it while listeners go on
    // changing the original.
    CameraView View(size_t index) {
        std::lock_guard<std::mutex> lock(mutex);
        return views[index];
    }
};

// Passed by value to its thread, which then owns the slot and closes it when the loop ends.
struct MailslotListener {
    std::string cameraId;
    HANDLE slot = INVALID_HANDLE_VALUE;
};

// Each successful ReadFile takes one whole message from the slot. The camera is known from the
// slot itself, since the 24-byte message carries no id.
void ListenMailslot(MailslotListener listener, CommandLog& log, Cameras& cameras) {
    std::vector<uint8_t> buffer(MAX_MESSAGE_BYTES);
    const std::string origin = "mailslot camera=" + listener.cameraId;
    while (g_running) {
        DWORD read = 0;
        if (!ReadFile(listener.slot, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            continue;  // the read timed out
        }
        const DecodedCommand command = DecodeMailslotMessage(buffer.data(), read);
        // Logged before the validity check, so that a message of the wrong size leaves a trace
        // too, though it moves no camera.
        log.Write(CommandLogLine(origin, buffer.data(), read, command, false));
        if (command.valid) {
            cameras.Apply(listener.cameraId, command);
        }
    }
    CloseHandle(listener.slot);
}

// Unlike a mailslot, the port does not decide the camera: the id comes out of each datagram, so
// one socket can serve several cameras. The thread owns the socket and closes it at the end.
void ListenUdp(SOCKET socket, uint16_t port, CommandLog& log, Cameras& cameras) {
    std::vector<uint8_t> buffer(MAX_MESSAGE_BYTES);
    const std::string origin = "udp port=" + std::to_string(port);
    while (g_running) {
        const int received = recv(socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
        // Zero is not an error here: an empty datagram goes on, fails the size check and is logged
        // as malformed with bytes=0.
        if (received < 0) {
            continue;  // timed out, or a datagram bigger than the buffer (WSAEMSGSIZE)
        }
        const DecodedCommand command = DecodeDatagram(buffer.data(), static_cast<size_t>(received));
        log.Write(CommandLogLine(origin, buffer.data(), static_cast<size_t>(received), command, true));
        if (command.valid) {
            cameras.Apply(command.cameraId, command);
        }
    }
    closesocket(socket);
}

HANDLE OpenMailslot(const std::string& cameraId) {
    const std::wstring path = L"\\\\.\\mailslot\\VANTREL.Camera." + WidenAscii(cameraId);
    // The 0 sets no limit on message size, so wrong sizes arrive as well. The timeout is what
    // makes ReadFile return on a silent slot; without it the listener would not see the stop flag.
    return CreateMailslotW(path.c_str(), 0, LISTEN_TIMEOUT_MS, nullptr);
}

// Needs Winsock started by the caller. Bound to loopback, it takes only datagrams sent on this
// machine, and a failed bind closes the socket before reporting INVALID_SOCKET.
SOCKET OpenUdp(uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        return s;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const DWORD timeout = LISTEN_TIMEOUT_MS;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// The option wins over the environment. A returned length of 32768 or more would mean that the
// value did not fit, and counts as not set, like a missing variable; the caller then gets an empty
// path.
std::wstring RuntimeFolder(const SimOptions& options) {
    if (!options.doubleFolder.empty()) {
        return options.doubleFolder;
    }
    wchar_t folder[32768] = {};
    const DWORD length = GetEnvironmentVariableW(L"NDI_RUNTIME_DIR_V6", folder, 32768);
    return length > 0 && length < 32768 ? std::wstring(folder, length) : std::wstring();
}

// One line per published source, its name as viewers list it and its URL. Written under another name and
// renamed, so a test that sees the file also sees all of it.
void WriteReadyFile(const std::wstring& path, const std::vector<std::string>& lines, uint64_t startTick) {
    const std::wstring partial = path + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    // The tick count from which the timed options (--stop-after...) count, so a test knows when they act.
    std::string text = "started " + std::to_string(startTick) + "\n";
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    // Without the replace flag the move would fail when a file of that name is already there.
    MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(std::vector<std::wstring>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), SimUsage());
        // Exit code 2 stands for bad options and 3, further down, for a runtime or log file that
        // could not be opened; a normal end gives 0.
        return 2;
    }
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    const std::wstring folder = RuntimeFolder(options);
    // The scope it was started with, or none: it publishes for the viewer that runs beside it.
    NdiDoubleClient ndi;
    if (folder.empty() || !LoadNdiDoubleInCurrentScope(folder, ndi)) {
        std::fprintf(stderr, "sim_host: no runtime double in %ls (set NDI_RUNTIME_DIR_V6 or --double)\n",
                     folder.c_str());
        return 3;
    }
    CommandLog log(options.logPath, options.quiet);
    if (log.Broken(options.logPath)) {
        std::fprintf(stderr, "sim_host: cannot write %ls\n", options.logPath.c_str());
        return 3;
    }

    // ids and views run parallel to options.sources, as do frames and handles below, so one index
    // means the same source in all of them. Both are filled before any listener starts, since View
    // and Apply rely on their size staying fixed.
    Cameras cameras;
    for (const SimSource& source : options.sources) {
        cameras.ids.push_back(source.cameraId);
        cameras.views.emplace_back();
    }

    std::vector<std::thread> listeners;
    if (options.mailslot) {
        // Sources with the same camera id share one slot, because a second mailslot of the same
        // name cannot be created. Apply passes the command on to all of them.
        std::set<std::string> opened;
        for (const SimSource& source : options.sources) {
            if (source.cameraId.empty() || !opened.insert(source.cameraId).second) {
                continue;
            }
            MailslotListener listener{source.cameraId, OpenMailslot(source.cameraId)};
            if (listener.slot == INVALID_HANDLE_VALUE) {
                std::fprintf(stderr, "sim_host: mailslot for camera %s not created (error %lu)\n",
                             source.cameraId.c_str(), GetLastError());
                // A slot that cannot be made costs only its own listener; the host still publishes
                // and sends.
                continue;
            }
            // std::thread copies its arguments, so the shared log and cameras need std::ref. Both
            // must outlive the threads, which the joins at the end see to.
            listeners.emplace_back(ListenMailslot, listener, std::ref(log), std::ref(cameras));
        }
    }
    WSADATA wsa{};
    // True only when UDP was wanted and the startup worked, so it also decides whether WSACleanup
    // is due at the end.
    const bool winsock = options.udp && WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    if (winsock) {
        // A port named by several sources is bound once, and port 0 means that the source takes no
        // datagrams.
        std::set<uint16_t> bound;
        for (const SimSource& source : options.sources) {
            if (source.port == 0 || !bound.insert(source.port).second) {
                continue;
            }
            const SOCKET s = OpenUdp(source.port);
            if (s == INVALID_SOCKET) {
                std::fprintf(stderr, "sim_host: UDP port %u not bound\n", source.port);
                continue;
            }
            listeners.emplace_back(ListenUdp, s, source.port, std::ref(log), std::ref(cameras));
        }
    }

    const FrameLayout layout{options.width, options.height, FrameStride(options)};
    std::vector<std::unique_ptr<uint8_t[]>> frames;
    for (size_t i = 0; i < options.sources.size(); ++i) {
        frames.emplace_back(new uint8_t[FrameBytes(layout)]);
        if (options.solid) {
            // Sources beyond the list repeat its last colour: two colours over four sources give
            // colours 0, 1, 1, 1. Solid frames are drawn just once, here, and sent unchanged from
            // then on.
            const size_t colour = std::min(i, options.solidColours.size() - 1);
            const uint32_t upper = SolidPixel(options.solidColours[colour]);
            RenderSolid(layout, upper, options.lower ? SolidPixel(options.lowerColour) : upper, frames.back().get());
        }
    }

    std::vector<int> handles;
    std::vector<std::string> readyLines;
    const auto publish = options.verbatim ? ndi.publishVerbatim : ndi.publishSource;
    for (const SimSource& source : options.sources) {
        const int handle = publish(source.name.c_str(), source.url.c_str());
        // A failed publish keeps its negative handle in the list, so the later indexes still fit
        // their sources. The loops below skip such entries.
        handles.push_back(handle);
        const std::string listed = handle >= 0 ? ListedNameOf(ndi, handle) : source.name;
        if (handle >= 0) {
            readyLines.push_back(listed + "|" + source.url);
        }
        if (!options.quiet) {
            std::printf("published %s at %s%s\n", listed.c_str(), source.url.c_str(), handle < 0 ? " FAILED" : "");
        }
    }
    if (!options.quiet) {
        std::printf("sending %dx%d at %g fps; Ctrl+C ends\n", options.width, options.height, options.fps);
        std::fflush(stdout);
    }

    const Clock::time_point start = Clock::now();
    // Taken right beside the steady-clock start. The loop measures with the steady clock, while
    // the tick count is a value another process can compare with its own.
    const uint64_t startTick = GetTickCount64();
    // Comes after the listeners are up and the sources published, so a test that waits for the
    // file can send commands at once.
    if (!options.readyPath.empty()) {
        WriteReadyFile(options.readyPath, readyLines, startTick);
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.fps));
    Clock::time_point next = start;
    bool published = true;
    for (int64_t frameIndex = 0; g_running; ++frameIndex) {
        const double elapsed = SecondsSince(start);
        if (options.durationSeconds > 0.0 && elapsed >= options.durationSeconds) {
            break;
        }
        // The published flag lets this happen once, and keeps the clean-up after the loop from
        // unpublishing the same handles again.
        if (published && options.unpublishAfterSeconds > 0.0 && elapsed >= options.unpublishAfterSeconds) {
            for (int handle : handles) {
                if (handle >= 0) {
                    ndi.unpublish(handle);
                }
            }
            published = false;
        }
        // After the stop time the sources stay published but get no more frames. A stop time of 0
        // or less means that sending does not stop.
        const bool sending = published && (options.stopAfterSeconds <= 0.0 || elapsed < options.stopAfterSeconds);
        for (size_t i = 0; sending && i < handles.size(); ++i) {
            if (handles[i] < 0) {
                continue;
            }
            if (!options.solid) {
                RenderPattern(layout, cameras.View(i), frameIndex, frames[i].get());
            }
            ndi.sendVideo(handles[i], layout.width, layout.height, options.fourCC, layout.stride, options.aspect,
                          frames[i].get());
        }
        // Counted from the planned time, not from now, so small delays do not add up. At 10 fps, a
        // first frame that takes 130 ms leaves next 30 ms in the past and the second follows at
        // once; one that takes 250 ms is over a period late, so the schedule restarts from now.
        next += period;
        const Clock::time_point now = Clock::now();
        if (next < now - period) {
            next = now;  // fell behind (a slow machine): do not send a burst to catch up
        }
        std::this_thread::sleep_until(next);
    }

    // When the duration ends the loop the flag is still true, and the joins below would wait
    // forever. Once it is cleared, an idle listener leaves after its current read, within about
    // 100 ms.
    g_running = false;
    for (std::thread& listener : listeners) {
        listener.join();
    }
    if (published) {
        for (int handle : handles) {
            if (handle >= 0) {
                ndi.unpublish(handle);
            }
        }
    }
    // Only after the joins, because the UDP threads use and close their sockets until then.
    if (winsock) {
        WSACleanup();
    }
    return 0;
}
