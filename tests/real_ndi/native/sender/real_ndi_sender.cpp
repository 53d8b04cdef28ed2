// Plays the VANTREL host with the real NDI runtime's Linux build: publishes sources of solid colours,
// listens for camera datagrams on the ports their names announce and logs each in the simulated host's
// format. A test steers it over loopback UDP: publish a source, make one leave and come back, quit.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "tests/real_ndi/native/sender/ndi_send_api.h"
#include "tests/sim_host/command_decode.h"
#include "tests/sim_host/test_pattern.h"

namespace {

// Longest wait of one pass in Serve, in milliseconds; a pass without traffic simply starts over.
constexpr int POLL_MS = 100;
// A UDP datagram over IPv4 carries at most 65507 bytes, so a buffer of this size receives each one
// whole.
constexpr size_t MAX_MESSAGE_BYTES = 65536;

const char USAGE[] =
    "usage: real_ndi_sender [--control=PORT] [--log=FILE] [--ready=FILE] [--source=SPEC]...\n"
    "  NDI_BRIDGE_RUNTIME names libndi.so.6.\n"
    "  SPEC: KEY WIDTHxHEIGHT FPS UPPER LOWER UDPPORT NAME  (colours RRGGBB, UDPPORT 0 for none)\n"
    "  control datagrams to 127.0.0.1:PORT, each answered with \"ok\" or \"error ...\":\n"
    "    publish SPEC | leave KEY | return KEY | ping | quit\n";

// What one publish needs, filled by ParseSourceSpec from a `--source` argument or a control
// request. The key is the sender's own handle for later leave and return requests, while the name
// is what the runtime is given.
struct SourceSpec {
    std::string key;
    int width = 0;
    int height = 0;
    int fps = 0;
    uint32_t upper = 0;  // 0xRRGGBB
    uint32_t lower = 0;
    uint16_t udpPort = 0;  // where its camera datagrams arrive, 0 for none
    std::string name;      // as sent; the runtime lists it as "<MACHINE> (<name>)"
};

// Takes exactly six hex digits, so "FF8000" gives 0xFF8000. The check comes before strtoul because
// strtoul by itself would also accept leading blanks, a sign or a "0x" prefix and would stop
// silently at the first bad character. `colour` is left as it was on failure.
bool ParseColour(const std::string& text, uint32_t& colour) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    colour = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// "KEY WxH FPS UPPER LOWER UDPPORT NAME", the name being the rest of the text.
bool ParseSourceSpec(const std::string& text, SourceSpec& spec, std::string& error) {
    // For "cam1 1920x1080 30 FF0000 0000FF 6000 Stage Left" the stream yields six blank-separated
    // fields, and everything after the port, blanks included, becomes the name "Stage Left". On
    // failure `spec` may already be partly filled, so callers must drop it.
    std::istringstream in(text);
    std::string size, upper, lower;
    // Read as a long so that values such as -1 or 70000 reach the range check below and are
    // reported, and the cast to 16 bits happens only after that check.
    long port = -1;
    char x = 0;
    if (!(in >> spec.key >> size >> spec.fps >> upper >> lower >> port)) {
        error = "a source needs KEY WIDTHxHEIGHT FPS UPPER LOWER UDPPORT NAME";
        return false;
    }
    // The size is one field of the outer stream and is split here: "1920x1080" reads as 1920, 'x',
    // 1080. A different separator or a side of zero or less is refused, since the pixel buffer is
    // sized from these numbers.
    std::istringstream sizeIn(size);
    if (!(sizeIn >> spec.width >> x >> spec.height) || x != 'x' || spec.width <= 0 || spec.height <= 0 ||
        spec.fps <= 0 || port < 0 || port > 65535) {
        error = "bad size, rate or port in \"" + text + "\"";
        return false;
    }
    if (!ParseColour(upper, spec.upper) || !ParseColour(lower, spec.lower)) {
        error = "colours are RRGGBB in \"" + text + "\"";
        return false;
    }
    spec.udpPort = static_cast<uint16_t>(port);
    // Skips the blanks between port and name, then takes the rest of the line; with nothing left
    // the name stays empty and is refused below.
    std::getline(in >> std::ws, spec.name);
    if (spec.name.empty()) {
        error = "a source needs a name";
        return false;
    }
    return true;
}

// One published source on a thread of its own: with the video clock on, each send waits for its frame's
// turn, and only this thread touches the send instance.
class Source {
  public:
    // Renders the picture once, before the thread exists, so the pixels need no lock afterwards.
    // Nothing is published yet: the thread sleeps until Publish asks for it. `api` is kept by
    // reference and must outlive this object.
    Source(const NdiSendApi& api, const SourceSpec& spec) : api_(api), spec_(spec) {
        // Four bytes per pixel without row padding, so a width of 1920 gives rows of 7680 bytes.
        // Run must announce the same stride in the frame record.
        const FrameLayout layout{spec.width, spec.height, spec.width * 4};
        pixels_.resize(FrameBytes(layout));
        RenderSolid(layout, SolidPixel(spec.upper), SolidPixel(spec.lower), pixels_.data());
        // Started last, when every member that Run uses is ready.
        thread_ = std::thread(&Source::Run, this);
    }
    // Sets the flag under the lock so that the thread cannot miss it between its check and its
    // wait, then joins. Run destroys a remaining send instance on its way out, so none is left
    // after this returns. A send in progress is finished first.
    ~Source() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Asks for the source to be published or not and waits until it is; false when the runtime refused.
    bool Publish(bool wanted) {
        std::unique_lock<std::mutex> lock(mutex_);
        wanted_ = wanted;
        // Each call takes a new number and waits until Run reports that number as done. The first
        // call moves request_ from 0 to 1 and returns once done_ is 1. Run always answers the
        // newest request, so calls must come one at a time: an earlier number could be passed over
        // and its caller would keep waiting.
        ++request_;
        const unsigned request = request_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return done_ == request; });
        // After a refused create, published_ is false while true was wanted, which gives false.
        // Asking for the state the source is already in changes nothing and gives true.
        return published_ == wanted;
    }

  private:
    void Run() {
        // One record serves all sends, because the picture never changes and the runtime is asked
        // to make up the timecodes.
        NDIlib_video_frame_v2_t frame{};
        frame.xres = spec_.width;
        frame.yres = spec_.height;
        frame.FourCC = NDI_FOURCC_BGRA;
        // The rate is a fraction: 30 frames a second become 30000/1000.
        frame.frame_rate_N = spec_.fps * 1000;
        frame.frame_rate_D = 1000;
        frame.frame_format_type = NDI_FRAME_FORMAT_PROGRESSIVE;
        frame.timecode = NDI_TIMECODE_SYNTHESIZE;
        frame.p_data = pixels_.data();
        frame.line_stride_in_bytes = spec_.width * 4;
        NDIlib_send_instance_t instance = nullptr;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            // Requests are taken up between two sends, so a caller of Publish may first wait for
            // the current frame to go out. The lock stays held while the instance is created or
            // destroyed, and the result is stored before done_ releases the caller.
            if (done_ != request_) {
                if (wanted_ && instance == nullptr) {
                    // The video clock makes each send wait for its turn, and it is the only thing
                    // that paces this loop; without it frames would go out as fast as the thread
                    // runs. No audio is sent, so its clock is off.
                    const NDIlib_send_create_t settings{spec_.name.c_str(), nullptr, true, false};
                    instance = api_.sendCreate(&settings);
                } else if (!wanted_ && instance != nullptr) {
                    api_.sendDestroy(instance);
                    instance = nullptr;
                }
                published_ = instance != nullptr;
                done_ = request_;
                changed_.notify_all();
            }
            if (instance == nullptr) {
                // With nothing to send, the thread sleeps until a request or the stop. Going round
                // the loop checks both again, so a spurious wake-up does no harm. A refused create
                // also ends up here and is not retried until the next Publish.
                changed_.wait(lock);
                continue;
            }
            // Sent without the lock: the send waits for the frame's turn.
            lock.unlock();
            api_.sendVideo(instance, &frame);
            lock.lock();
        }
        if (instance != nullptr) {
            api_.sendDestroy(instance);
        }
    }

    const NdiSendApi& api_;
    // Constant, so the thread may read it without the lock, and the name's characters stay in
    // place for the settings record.
    const SourceSpec spec_;
    std::vector<uint8_t> pixels_;
    // Guards the flags and counters below. The condition variable carries signals both ways,
    // requests to the thread and answers to the caller, hence notify_all throughout.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool wanted_ = false;
    bool published_ = false;
    bool stop_ = false;
    unsigned request_ = 0;
    unsigned done_ = 0;
    std::thread thread_;
};

// Fills `api` from the Linux runtime named by the environment variable. False means that at least
// one entry may be null, so `api` must not be called then.
bool LoadSendApi(NdiSendApi& api, void*& library) {
    const char* path = std::getenv("NDI_BRIDGE_RUNTIME");
    if (path == nullptr || *path == '\0') {
        std::fprintf(stderr, "real_ndi_sender: NDI_BRIDGE_RUNTIME is not set\n");
        return false;
    }
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "real_ndi_sender: %s\n", dlerror());
        return false;
    }
    // The search goes on after a missing export, so one run names all that are absent.
    bool complete = true;
    auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        if (function == nullptr) {
            std::fprintf(stderr, "real_ndi_sender: %s has no %s\n", path, name);
            complete = false;
        }
    };
    find(api.initialize, "NDIlib_initialize");
    find(api.destroy, "NDIlib_destroy");
    find(api.sendCreate, "NDIlib_send_create");
    find(api.sendVideo, "NDIlib_send_send_video_v2");
    find(api.sendDestroy, "NDIlib_send_destroy");
    return complete;
}

// A UDP socket bound to `address`:`port`; -1 on failure. `port` 0 takes a free one.
int BoundUdpSocket(in_addr_t address, uint16_t port) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return -1;
    }
    const int on = 1;
    // The address each datagram was sent to goes into the log: the viewer must aim at the URL's host.
    setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = address;
    if (bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The port the socket really has, in host byte order. It differs from the requested one when that
// was 0 and the system chose.
uint16_t LocalPort(int s) {
    sockaddr_in at{};
    socklen_t length = sizeof(at);
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

// One datagram, with the address it was sent to in `to` (dotted IPv4) when the system tells it.
ssize_t ReceiveDatagram(int s, std::vector<uint8_t>& buffer, sockaddr_in& from, std::string& to) {
    // Uses recvmsg instead of recvfrom because only recvmsg delivers the control messages that
    // IP_PKTINFO asks for. A negative result means failure, and `to` is then "?".
    iovec part{buffer.data(), buffer.size()};
    char control[256];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof(from);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t received = recvmsg(s, &message, 0);
    to = "?";
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); received >= 0 && c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            // Copied out because the control data need not be aligned for the structure.
            std::memcpy(&info, CMSG_DATA(c), sizeof(info));
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &info.ipi_addr, text, sizeof(text));
            to = text;
        }
    }
    return received;
}

// Owns the published sources by key and the camera sockets by port. Publish, Control and Serve all
// run on the caller's thread, so the maps need no lock; only the sends happen on the sources' own
// threads.
class Sender {
  public:
    Sender(const NdiSendApi& api, const std::string& logPath) : api_(api) {
        if (!logPath.empty()) {
            log_.open(logPath, std::ios::out | std::ios::trunc);
        }
    }
    ~Sender() {
        // Joins every source's thread and so ends its publication before the camera ports close.
        sources_.clear();
        for (const auto& listener : listeners_) {
            close(listener.second);
        }
    }

    bool LogBroken() const { return log_.is_open() && !log_.good(); }

    // Publishes a source and binds its camera port; "" or what went wrong.
    std::string Publish(const SourceSpec& spec) {
        // Checked before anything is bound or created, so a duplicate key leaves the existing
        // source untouched. A source that has left still holds its key.
        if (sources_.count(spec.key) != 0) {
            return "source " + spec.key + " exists";
        }
        // Sources that announce the same port share one socket, and port 0 opens none. Listening
        // on all local addresses lets the log show which one the viewer aimed at.
        if (spec.udpPort != 0 && listeners_.count(spec.udpPort) == 0) {
            const int s = BoundUdpSocket(htonl(INADDR_ANY), spec.udpPort);
            if (s < 0) {
                return "UDP port " + std::to_string(spec.udpPort) + " not bound: " + std::strerror(errno);
            }
            listeners_[spec.udpPort] = s;
        }
        std::unique_ptr<Source> source(new Source(api_, spec));
        // Returns only after the runtime has answered, so a source enters the map only once it is
        // really published. On refusal the local pointer ends the thread again.
        if (!source->Publish(true)) {
            return "the runtime did not create " + spec.name;
        }
        std::fprintf(stderr, "real_ndi_sender: published %s (%s)\n", spec.name.c_str(), spec.key.c_str());
        sources_[spec.key] = std::move(source);
        return std::string();
    }

    // The answer to one control datagram; `quit` set when the sender is to end.
    std::string Control(const std::string& request, bool& quit) {
        // Splits at the first blank only: "publish cam1 640x480 ..." gives the verb "publish" and
        // hands the rest on unchanged. A request without a blank is all verb.
        const size_t space = request.find(' ');
        const std::string verb = request.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : request.substr(space + 1);
        if (verb == "ping") {
            return "ok";
        }
        if (verb == "quit") {
            quit = true;
            return "ok";
        }
        if (verb == "publish") {
            SourceSpec spec;
            std::string error;
            if (!ParseSourceSpec(rest, spec, error)) {
                return "error " + error;
            }
            error = Publish(spec);
            return error.empty() ? "ok" : "error " + error;
        }
        // Leaving keeps the Source, its picture and its camera port and only destroys the send
        // instance; returning creates a new one under the same name. The rest of the request must
        // equal the key exactly.
        if (verb == "leave" || verb == "return") {
            const auto found = sources_.find(rest);
            if (found == sources_.end()) {
                return "error no source " + rest;
            }
            return found->second->Publish(verb == "return") ? "ok" : "error the runtime did not create it again";
        }
        return "error unknown request: " + request;
    }

    // Waits for control requests and camera datagrams until a quit arrives.
    void Serve(int control) {
        std::vector<uint8_t> buffer(MAX_MESSAGE_BYTES);
        bool quit = false;
        while (!quit) {
            // Rebuilt on each pass because a publish request may have added a camera port. The
            // control socket takes the first place.
            std::vector<pollfd> waits = {{control, POLLIN, 0}};
            for (const auto& listener : listeners_) {
                waits.push_back({listener.second, POLLIN, 0});
            }
            if (poll(waits.data(), waits.size(), POLL_MS) <= 0) {
                continue;
            }
            if ((waits[0].revents & POLLIN) != 0) {
                sockaddr_in from{};
                socklen_t length = sizeof(from);
                const ssize_t received =
                    recvfrom(control, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (received >= 0) {
                    std::string request(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(received));
                    // Strips line ends, so a request typed into a line-based tool matches as well;
                    // otherwise "quit\n" would be an unknown verb.
                    while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) {
                        request.pop_back();
                    }
                    // The answer goes out even for a quit, as the loop looks at the flag only at
                    // the end of the pass. A publish or leave is answered once it has taken
                    // effect.
                    const std::string answer = Control(request, quit);
                    sendto(control, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
                }
            }
            size_t index = 1;
            for (const auto& listener : listeners_) {
                if ((waits[index++].revents & POLLIN) != 0) {
                    LogDatagram(listener.first, listener.second, buffer);
                }
            }
        }
    }

  private:
    void LogDatagram(uint16_t port, int s, std::vector<uint8_t>& buffer) {
        sockaddr_in from{};
        std::string to;
        const ssize_t received = ReceiveDatagram(s, buffer, from, to);
        if (received < 0) {
            return;
        }
        const size_t size = static_cast<size_t>(received);
        const DecodedCommand command = DecodeDatagram(buffer.data(), size);
        const std::string origin = "udp port=" + std::to_string(port) + " to=" + to;
        if (log_.is_open()) {
            // Flushed at once: the test reads the file while the sender runs.
            log_ << CommandLogLine(origin, buffer.data(), size, command, true) << std::endl;
        }
    }

    const NdiSendApi& api_;
    std::ofstream log_;
    std::map<std::string, std::unique_ptr<Source>> sources_;
    std::map<uint16_t, int> listeners_;
};

// Written under another name and renamed, so whoever sees the file sees all of it.
bool WriteReadyFile(const std::string& path, uint16_t controlPort) {
    // The inner block closes the stream, which writes out its buffer, before the rename. The
    // partial file lies beside the target, so the rename stays within one directory and replaces
    // an older ready file in one step.
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::out | std::ios::trunc);
        out << "control " << controlPort << "\n";
        if (!out.good()) {
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// Puts what follows the prefix into `rest`, so "--log=a.txt" with "--log=" gives "a.txt". Text
// shorter than the prefix does not match, and `rest` is then unchanged.
bool StartsWith(const std::string& text, const char* prefix, std::string& rest) {
    const size_t length = std::strlen(prefix);
    if (text.compare(0, length, prefix) != 0) {
        return false;
    }
    rest = text.substr(length);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long controlPort = 0;
    std::string logPath, readyPath, value;
    std::vector<SourceSpec> initial;
    // All arguments are parsed before the runtime is loaded, so a bad one ends the program with
    // status 2 and nothing published. Failures to start later on give 3.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        if (StartsWith(arg, "--control=", value)) {
            controlPort = std::strtol(value.c_str(), nullptr, 10);
        } else if (StartsWith(arg, "--log=", value)) {
            logPath = value;
        } else if (StartsWith(arg, "--ready=", value)) {
            readyPath = value;
        } else if (StartsWith(arg, "--source=", value)) {
            initial.emplace_back();
            if (!ParseSourceSpec(value, initial.back(), error)) {
                std::fprintf(stderr, "real_ndi_sender: %s\n%s", error.c_str(), USAGE);
                return 2;
            }
        } else {
            std::fprintf(stderr, "real_ndi_sender: unknown argument %s\n%s", arg.c_str(), USAGE);
            return 2;
        }
    }
    if (controlPort < 0 || controlPort > 65535) {
        std::fprintf(stderr, "real_ndi_sender: bad control port\n%s", USAGE);
        return 2;
    }

    NdiSendApi api;
    void* library = nullptr;
    if (!LoadSendApi(api, library)) {
        return 3;
    }
    if (!api.initialize()) {
        std::fprintf(stderr, "real_ndi_sender: the runtime does not support this processor\n");
        return 3;
    }
    const int control = BoundUdpSocket(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(controlPort));
    if (control < 0) {
        std::fprintf(stderr, "real_ndi_sender: control port %ld not bound: %s\n", controlPort, std::strerror(errno));
        return 3;
    }
    int status = 0;
    {
        // The inner scope ends the sender, and with it all send instances and their threads,
        // before api.destroy() shuts the runtime down.
        Sender sender(api, logPath);
        if (sender.LogBroken()) {
            std::fprintf(stderr, "real_ndi_sender: cannot write %s\n", logPath.c_str());
            status = 3;
        }
        // The first failure sets `status`, which skips the remaining steps but still passes
        // through the clean-up below.
        for (size_t i = 0; status == 0 && i < initial.size(); ++i) {
            const std::string error = sender.Publish(initial[i]);
            if (!error.empty()) {
                std::fprintf(stderr, "real_ndi_sender: %s\n", error.c_str());
                status = 3;
            }
        }
        // Written only after every initial source is published and the control port is bound, so a
        // test that sees the file can rely on both. It carries the real port, which is how a test
        // learns it after passing 0.
        if (status == 0 && !readyPath.empty() && !WriteReadyFile(readyPath, LocalPort(control))) {
            std::fprintf(stderr, "real_ndi_sender: cannot write %s\n", readyPath.c_str());
            status = 3;
        }
        if (status == 0) {
            std::fprintf(stderr, "real_ndi_sender: control on 127.0.0.1:%u\n", LocalPort(control));
            sender.Serve(control);
        }
    }
    close(control);
    api.destroy();
    return status;
}
