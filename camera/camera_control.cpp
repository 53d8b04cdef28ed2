#include "camera/camera_control.h"

#include "common/source_names.h"

bool FrameIsFreshAt(const std::shared_ptr<const VideoFrame>& frame, int64_t nowNs) {
    // Signed on purpose: a frame exactly FRESH_FRAME_NS old is already stale.
    return frame && nowNs - frame->receivedAt < FRESH_FRAME_NS;
}

bool CameraControlAvailableAt(const ReceiverState& state, int64_t nowNs) {
    return FrameIsFreshAt(state.frame, nowNs) && !CameraMailslotPath(state.connectedName).empty();
}

bool CameraControlAvailable(const ReceiverState& state) {
    // No frame, no need to read the clock.
    if (!state.frame) {
        return false;
    }
    return CameraControlAvailableAt(state, SteadyNowNs());
}

std::wstring CameraMailslotPath(const std::string& sourceName) {
    // The marker may stand before or after the camera tag; only its presence counts.
    if (!NameContains(sourceName, VIEWPORT_MARKER)) {
        return std::wstring();
    }
    const std::string identifier = CameraIdentifier(sourceName);
    if (identifier.empty()) {
        return std::wstring();
    }
    std::wstring path = CAMERA_MAILSLOT_PREFIX;
    // The identifier is ASCII hex: each byte widens to one character, case kept.
    for (const char c : identifier) {
        path.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return path;
}

std::string CameraUdpHost(const std::string& sourceUrl) {
    std::string host = sourceUrl;
    const size_t scheme = host.find("://");
    if (scheme != std::string::npos) {
        host.erase(0, scheme + 3);
    }
    // A port, a second address or a path ends the host; an IPv6 "[..." form is left for inet_pton to refuse.
    const size_t stop = host.find_first_of(":,/");
    if (stop != std::string::npos) {
        host.erase(stop);
    }
    return host;
}
