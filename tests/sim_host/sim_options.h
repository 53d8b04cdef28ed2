// What the simulated host publishes and listens on, read from its command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t FOURCC_BGRX = 0x58524742;  // "BGRX" as little-endian bytes
constexpr uint32_t FOURCC_BGRA = 0x41524742;  // "BGRA"

// One published source and the camera it answers for.
struct SimSource {
    std::string name;  // as sent; the runtime lists it under the machine's name
    std::string url;
    std::string cameraId;  // 32 hex digits, or empty when the name carries no camera tag
    uint16_t port = 0;     // the UDP port its name announces, or 0
};

struct SimOptions {
    std::wstring doubleFolder;  // empty: take NDI_RUNTIME_DIR_V6
    std::wstring logPath;       // empty: commands only on stdout
    std::wstring readyPath;     // written once everything is published and listening
    bool quiet = false;

    std::vector<SimSource> sources;
    bool verbatim = false;  // listed exactly as named, as no runtime would

    int width = 1280;
    int height = 720;
    double fps = 60.0;
    uint32_t fourCC = FOURCC_BGRX;
    int stride = 0;  // 0: 4 * width + padding
    int padding = 0;
    float aspect = 0.0f;
    bool solid = false;
    std::vector<uint32_t> solidColours;  // 0xRRGGBB, one for each source (the last one repeats)
    bool lower = false;
    uint32_t lowerColour = 0;  // 0xRRGGBB of the frames' lower half, for all sources

    bool mailslot = true;
    bool udp = true;

    double durationSeconds = 0.0;  // 0: until killed
    double stopAfterSeconds = 0.0;
    double unpublishAfterSeconds = 0.0;
};

// Parses the arguments after the program name; false with a message in `error` when one is not understood.
bool ParseSimOptions(const std::vector<std::wstring>& args, SimOptions& options, std::string& error);

// The 32 hex digits after the first " [camera:" when they are followed by "]", else "".
std::string NameCameraId(const std::string& name);

// The port after the first " [port:" when it is 1..65535 and followed by "]", else 0.
uint16_t NamePort(const std::string& name);

// The shorthand viewport names: "VANTREL - Viewport [camera:<id>] <n> [port:<p>]", with the camera tag, the
// number (from the second on) and the port tag each present only when asked for.
std::string ViewportName(int index, const std::string& cameraId, uint16_t port);

// The camera identifier of viewport `index` (0-based): `first` with its last two digits counting up.
std::string ViewportCameraId(const std::string& first, int index);

// Bytes of one row in memory (its sign says bottom-up) and the frame's whole buffer.
int FrameStride(const SimOptions& options);

// The text usage line.
const char* SimUsage();
