// The worker thread: runtime start-up, the pass loop with discovery, choice and connection, and frame capture.
// Every NDI call of the program is made here, and never while `stateMutex` is held.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "receiver/frame_acceptance.h"
#include "receiver/receiver.h"
#include "receiver/runtime_loader.h"
#include "receiver/source_choice.h"

namespace {

// Unloads the runtime on every way out of the worker, exceptions included.
struct RuntimeGuard {
    HMODULE module;
    explicit RuntimeGuard(HMODULE m) : module(m) {}
    RuntimeGuard(const RuntimeGuard&) = delete;
    RuntimeGuard& operator=(const RuntimeGuard&) = delete;
    ~RuntimeGuard() {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }
};

// Destroys the receiver, then the finder; the runtime guard outlives it, so the library is still loaded here.
struct NdiObjectsGuard {
    const NDIlib_v5* api;
    NDIlib_find_instance_t finder;
    NDIlib_recv_instance_t receiver;
    NdiObjectsGuard(const NDIlib_v5* a, NDIlib_find_instance_t f, NDIlib_recv_instance_t r)
        : api(a), finder(f), receiver(r) {}
    NdiObjectsGuard(const NdiObjectsGuard&) = delete;
    NdiObjectsGuard& operator=(const NdiObjectsGuard&) = delete;
    ~NdiObjectsGuard() {
        if (receiver != nullptr) {
            api->recv_destroy(receiver);
        }
        if (finder != nullptr) {
            api->find_destroy(finder);
        }
    }
};

// Hands a captured video frame back to the runtime when the capture step ends, accepted or not.
struct FrameGuard {
    const NDIlib_v5* api;
    NDIlib_recv_instance_t receiver;
    const NDIlib_video_frame_v2_t* video;
    FrameGuard(const NDIlib_v5* a, NDIlib_recv_instance_t r, const NDIlib_video_frame_v2_t* v)
        : api(a), receiver(r), video(v) {}
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    ~FrameGuard() { api->recv_free_video_v2(receiver, video); }
};

// The worker's locals that live for the whole run.
struct Connection {
    std::string currentName;
    std::string currentUrl;
    std::string lastRequest;
    int64_t nextDiscovery = 0;
};

// Written into the buffer the status has (assign, never a move from a shorter one), so the room that
// Start made stays for the last resort.
void SetStatus(Receiver& self, const char* status) {
    std::lock_guard<std::mutex> lock(self.stateMutex);
    self.state.status.assign(status);
}

// For a drop because the connection changed or failed: no frame of that size is coming, so the spare
// buffers go back too, outside the lock.
void DropFrame(Receiver& self, const char* status) {
    {
        std::lock_guard<std::mutex> lock(self.stateMutex);
        self.state.frame.reset();
        if (status != nullptr) {
            self.state.status.assign(status);
        }
    }
    ClearSparePixelBuffers();
}

void Discover(Receiver& self,
              const NDIlib_v5* api,
              NDIlib_find_instance_t finder,
              NDIlib_recv_instance_t receiver,
              const std::string& request,
              int64_t now,
              Connection& connection) {
    connection.lastRequest = request;
    connection.nextDiscovery = now + DISCOVERY_INTERVAL_NS;

    uint32_t count = 0;
    const NDIlib_source_t* records = api->find_get_current_sources(finder, &count);
    std::vector<std::string> listed = ListHostSources(records, count);

    const NDIlib_source_t* chosen = nullptr;
    if (!request.empty()) {
        chosen = FindLastRecord(records, count, request);
    } else if (const std::string* automaticName = AutomaticChoice(listed, connection.currentName)) {
        chosen = FindLastRecord(records, count, *automaticName);
    }

    std::string chosenName = chosen != nullptr ? chosen->p_ndi_name : "";
    std::string chosenUrl = chosen != nullptr && chosen->p_url_address != nullptr ? chosen->p_url_address : "";
    // The same name with another URL is another connection.
    if (chosenName != connection.currentName || chosenUrl != connection.currentUrl) {
        api->recv_connect(receiver, chosen);
        connection.currentName = std::move(chosenName);
        connection.currentUrl = std::move(chosenUrl);
        DropFrame(self, nullptr);
    }

    std::lock_guard<std::mutex> lock(self.stateMutex);
    self.state.sources = std::move(listed);
    // Tested in the same hold as the writes: after a Select, this pass must not put the old source back.
    if (self.requestedSource == request) {
        self.state.connectedName = connection.currentName;
        self.state.connectedUrl = connection.currentUrl;
    } else {
        self.state.connectedName.clear();
        self.state.connectedUrl.clear();
    }
    if (connection.currentName.empty()) {
        self.state.status.assign(STATUS_WAITING_FOR_SOURCE);
    } else {
        self.state.status.assign(STATUS_RECEIVING_PREFIX).append(connection.currentName);
    }
}

void CaptureOnce(Receiver& self,
                 const NDIlib_v5* api,
                 NDIlib_recv_instance_t receiver,
                 const std::string& request,
                 NDIlib_video_frame_v2_t& video) {
    video = DefaultVideoFrameRecord();
    const int32_t type = api->recv_capture_v2(receiver, &video, nullptr, nullptr, CAPTURE_TIMEOUT_MS);
    if (type == NDI_FRAME_TYPE_VIDEO) {
        FrameGuard frameGuard(api, receiver, &video);
        if (!AcceptableVideoFrame(video)) {
            return;
        }
        // Built outside the lock: the hold below only exchanges the reference.
        std::shared_ptr<const VideoFrame> frame = BuildVideoFrame(video);
        {
            std::lock_guard<std::mutex> lock(self.stateMutex);
            // A frame of the old source must not be published once the window asked for another.
            if (self.requestedSource == request) {
                self.state.frame = std::move(frame);
            }
        }
        // An unpublished frame dies here, outside the lock, before the runtime gets its buffer back.
        return;
    }
    if (type == NDI_FRAME_TYPE_ERROR) {
        DropFrame(self, STATUS_CONNECTION_ERROR);
    }
}

}  // namespace

NDIlib_recv_create_v3_t ReceiverSettings() {
    NDIlib_recv_create_v3_t settings{};
    settings.source_to_connect_to.p_ndi_name = nullptr;
    settings.source_to_connect_to.p_url_address = nullptr;
    settings.color_format = NDI_RECV_COLOR_FORMAT_BGRX_BGRA;
    settings.bandwidth = NDI_RECV_BANDWIDTH_HIGHEST;
    settings.allow_video_fields = false;
    settings.p_ndi_recv_name = NDI_RECEIVER_NAME;
    return settings;
}

void Receiver::Run() {
    const NdiRuntime runtime = LoadNdiRuntime();
    RuntimeGuard runtimeGuard(runtime.module);
    if (runtime.api == nullptr) {
        SetStatus(*this, STATUS_NO_RUNTIME);
        return;
    }
    const NDIlib_v5* api = runtime.api;

    // Both are created even when the first fails; the guard destroys whichever exists.
    NDIlib_find_instance_t finder = api->find_create_v2(nullptr);
    const NDIlib_recv_create_v3_t settings = ReceiverSettings();
    NDIlib_recv_instance_t receiver = api->recv_create_v3(&settings);
    NdiObjectsGuard objectsGuard(api, finder, receiver);
    if (finder == nullptr || receiver == nullptr) {
        SetStatus(*this, STATUS_INITIALIZATION_FAILED);
        return;
    }

    Connection connection;
    std::string request;
    NDIlib_video_frame_v2_t video = DefaultVideoFrameRecord();
    while (running.load()) {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            request = requestedSource;
        }
        const int64_t now = SteadyNowNs();
        if (DiscoveryDue(request, connection.lastRequest, now, connection.nextDiscovery)) {
            Discover(*this, api, finder, receiver, request, now, connection);
        }
        CaptureOnce(*this, api, receiver, request, video);
    }
}

void ReceiverThreadMain(Receiver* receiver) {
    try {
        receiver->Run();
    } catch (...) {
        // By now the propagation has released every hold and NDI object of the worker. Nothing here
        // allocates: the status has had room for this text since Start.
        DropFrame(*receiver, STATUS_RECEIVER_FAILED);
    }
}
