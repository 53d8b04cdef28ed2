/*
 * Turns the simulated host's command line into a SimOptions and builds and reads the tagged source
 * names. ParseSimOptions makes one pass over the arguments with the Read... helpers, writing most
 * values straight into the options but collecting viewport and source settings in locals. After
 * that pass it builds the source list, shorthand viewports first and named sources after them,
 * fills in empty URLs and checks the options that depend on each other. Arguments may therefore
 * come in nearly any order; only --url must follow its --source. A refused argument ends the parse
 * at once and leaves the options partly filled.
 */
#include "tests/sim_host/sim_options.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Used without a check when --camera gives no identifier, so it must itself satisfy IsCameraId.
constexpr char DEFAULT_CAMERA_ID[] = "5e1f0c0ffee0c0de5e1f0c0ffee0c001";
constexpr uint16_t DEFAULT_PORT = 47000;
constexpr size_t CAMERA_ID_DIGITS = 32;

// The first call only measures and the second writes. The length is passed explicitly, so n counts
// no terminator. Empty text returns early because WideCharToMultiByte treats a length of 0 as an
// error.
std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Plain range tests, so a UTF-8 byte that is negative as a char is simply refused; std::isxdigit
// would need a cast to unsigned char first.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsCameraId(const std::string& text) {
    if (text.size() != CAMERA_ID_DIGITS) {
        return false;
    }
    for (char c : text) {
        if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// Whole-text numbers only: "12x" is refused rather than read as 12.
bool ReadInt(const std::string& text, long minimum, long maximum, long& value) {
    // Without this check empty text would pass as 0: strtol then stops at the terminator, just as
    // it does after a good number.
    if (text.empty()) {
        return false;
    }
    // Base 10 unless written 0x...: a leading zero is not octal here.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    // A number too large for long is clamped to its limit, which then falls outside the ranges
    // used here and is refused.
    value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    return *end == '\0' && value >= minimum && value <= maximum;
}

// There is no upper limit, so a caller that needs one tests it itself, as --fps does. "nan" is
// refused because its comparison with the minimum is false.
bool ReadDouble(const std::string& text, double minimum, double& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && value >= minimum;
}

// Splits at the first 'x': "1920x1080" gives 1920 and 1080, while "0x720" gives width 0 and is
// refused. The results go through locals, so a refused size leaves width and height as they were.
bool ReadSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !ReadInt(text.substr(0, x), 1, 16384, w) ||
        !ReadInt(text.substr(x + 1), 1, 16384, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// "BGRX", "BGRA", any other four characters as the runtime's FourCC, or a number such as 0x59565955.
bool ReadFourCC(const std::string& text, uint32_t& fourCC) {
    // Four bytes are taken as characters before a number is tried, so "1234" is a FourCC and not
    // 1234. "UYVY" is 55 59 56 59 in memory and becomes 0x59565955.
    if (text.size() == 4) {
        // The uint8_t casts keep a negative char from setting the higher bits, and the last byte
        // is widened to 32 bits so that its shift by 24 cannot overflow an int.
        fourCC = static_cast<uint8_t>(text[0]) | (static_cast<uint8_t>(text[1]) << 8) |
                 (static_cast<uint8_t>(text[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24);
        return true;
    }
    char* end = nullptr;
    // Base 0 accepts decimal and 0x, but also reads a leading zero as octal, unlike ReadInt.
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') {
        return false;
    }
    fourCC = static_cast<uint32_t>(value);
    return true;
}

// Takes six-digit items separated by commas: "FF8000,00ff00" gives 0xFF8000, then 0x00FF00. Empty
// text and a trailing comma both yield an empty item and are refused. After a refusal `colours`
// still holds the items read before it.
bool ReadColours(const std::string& text, std::vector<uint32_t>& colours) {
    colours.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.size() != 6) {
            return false;
        }
        // Checked digit by digit because strtoul alone would also take "0x12ab", which is six
        // characters long.
        for (char c : item) {
            if (!IsHexDigit(c)) {
                return false;
            }
        }
        colours.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 16)));
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

}  // namespace

std::string NameCameraId(const std::string& name) {
    const std::string tag = " [camera:";
    const size_t p = name.find(tag);
    // The size test comes first so that the index of the closing bracket stays inside the name.
    // The tag has 9 characters, so the name must reach at least p + 9 + 32 + 1.
    if (p == std::string::npos || name.size() < p + tag.size() + CAMERA_ID_DIGITS + 1 ||
        name[p + tag.size() + CAMERA_ID_DIGITS] != ']') {
        return std::string();
    }
    const std::string id = name.substr(p + tag.size(), CAMERA_ID_DIGITS);
    return IsCameraId(id) ? id : std::string();
}

uint16_t NamePort(const std::string& name) {
    const std::string tag = " [port:";
    const size_t p = name.find(tag);
    if (p == std::string::npos) {
        return 0;
    }
    const size_t close = name.find(']', p);
    long value = 0;
    // For "X [port:47000]" p is 1 and close is 13, so 13 - 1 - 7 leaves the five digits. The
    // subtraction cannot go below zero, since the tag itself holds no ']'.
    if (close == std::string::npos || !ReadInt(name.substr(p + tag.size(), close - p - tag.size()), 1, 65535, value)) {
        return 0;
    }
    return static_cast<uint16_t>(value);
}

std::string ViewportName(int index, const std::string& cameraId, uint16_t port) {
    std::string name = "VANTREL - Viewport";
    if (!cameraId.empty()) {
        name += " [camera:" + cameraId + "]";
    }
    if (index > 0) {
        // The index is 0-based but the name counts from one: index 1 gives " 2", and the first
        // viewport stays unnumbered.
        name += " " + std::to_string(index + 1);
    }
    if (port != 0) {
        name += " [port:" + std::to_string(port) + "]";
    }
    return name;
}

// Needs a full 32-digit `first`. The sum is masked to one byte, so "fe" with index 2 is 0x100 and
// becomes "00" without a carry into the other digits. With at most 32 viewports the identifiers
// stay distinct. The two new digits are lower case whatever `first` used, even for index 0.
std::string ViewportCameraId(const std::string& first, int index) {
    const unsigned last = static_cast<unsigned>(std::strtoul(first.substr(CAMERA_ID_DIGITS - 2).c_str(), nullptr, 16));
    char digits[3];
    std::snprintf(digits, sizeof(digits), "%02x", (last + static_cast<unsigned>(index)) & 0xFF);
    return first.substr(0, CAMERA_ID_DIGITS - 2) + digits;
}

int FrameStride(const SimOptions& options) {
    // An explicit stride wins and may be negative; otherwise a width of 1920 with 12 bytes of
    // padding gives 7692.
    return options.stride != 0 ? options.stride : 4 * options.width + options.padding;
}

bool ParseSimOptions(const std::vector<std::wstring>& args, SimOptions& options, std::string& error) {
    std::vector<std::pair<std::string, std::string>> named;  // --source and its --url, in order
    bool viewportsGiven = false;
    long viewports = 1;
    bool camera = true;
    std::string cameraId = DEFAULT_CAMERA_ID;
    long port = DEFAULT_PORT;

    for (const std::wstring& wide : args) {
        const std::string arg = ToUtf8(wide);
        const size_t equals = arg.find('=');
        const std::string key = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
        // Cut from the wide text so that paths never pass through UTF-8. The '=' is searched again
        // because its position can differ between the two encodings.
        const std::wstring wideValue = equals == std::string::npos ? std::wstring() : wide.substr(wide.find(L'=') + 1);
        bool ok = true;
        long number = 0;
        if (key == "--double") {
            options.doubleFolder = wideValue;
        } else if (key == "--log") {
            options.logPath = wideValue;
        } else if (key == "--ready") {
            options.readyPath = wideValue;
        } else if (key == "--quiet") {
            options.quiet = true;
        } else if (key == "--source") {
            ok = !value.empty();
            named.emplace_back(value, std::string());
        } else if (key == "--url") {
            // The URL belongs to the latest --source, so one given before any source is refused.
            ok = !named.empty();
            if (ok) {
                named.back().second = value;
            }
        } else if (key == "--viewports") {
            // Zero is accepted: without a --source it leaves the host with nothing to publish.
            ok = ReadInt(value, 0, 32, viewports);
            viewportsGiven = true;
        } else if (key == "--camera") {
            camera = true;
            // A bare --camera only switches the tag back on and keeps the current identifier.
            if (!value.empty()) {
                ok = IsCameraId(value);
                cameraId = value;
            }
        } else if (key == "--no-camera") {
            camera = false;
        } else if (key == "--port") {
            ok = ReadInt(value, 0, 65535, port);
        } else if (key == "--verbatim") {
            options.verbatim = true;
        } else if (key == "--size") {
            ok = ReadSize(value, options.width, options.height);
        } else if (key == "--fps") {
            ok = ReadDouble(value, 0.1, options.fps) && options.fps <= 1000.0;
        } else if (key == "--format") {
            ok = ReadFourCC(value, options.fourCC);
        } else if (key == "--stride") {
            // Zero is refused because a stride of 0 in the options means "work it out from the
            // width".
            ok = ReadInt(value, -1000000, 1000000, number) && number != 0;
            options.stride = static_cast<int>(number);
        } else if (key == "--pad") {
            ok = ReadInt(value, 0, 4096, number);
            options.padding = static_cast<int>(number);
        } else if (key == "--aspect") {
            double aspect = 0.0;
            ok = ReadDouble(value, -1000.0, aspect);
            options.aspect = static_cast<float>(aspect);
        } else if (key == "--solid") {
            options.solid = ReadColours(value, options.solidColours);
            ok = options.solid;
        } else if (key == "--lower") {
            std::vector<uint32_t> colours;
            // Shares the list parser but insists on exactly one colour. That --solid is also
            // present is checked after the loop, so the two may come in either order.
            ok = ReadColours(value, colours) && colours.size() == 1;
            options.lower = ok;
            options.lowerColour = ok ? colours[0] : 0;
        } else if (key == "--no-mailslot") {
            options.mailslot = false;
        } else if (key == "--no-udp") {
            options.udp = false;
        } else if (key == "--duration") {
            ok = ReadDouble(value, 0.0, options.durationSeconds);
        } else if (key == "--stop-after") {
            ok = ReadDouble(value, 0.0, options.stopAfterSeconds);
        } else if (key == "--unpublish-after") {
            ok = ReadDouble(value, 0.0, options.unpublishAfterSeconds);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "cannot use argument: " + arg;
            return false;
        }
    }

    // Starting from an empty list keeps a reused SimOptions from piling up sources.
    options.sources.clear();
    // Named sources replace the shorthand viewports unless those are asked for as well.
    const int shorthand = named.empty() || viewportsGiven ? static_cast<int>(viewports) : 0;
    for (int i = 0; i < shorthand; ++i) {
        SimSource source;
        source.cameraId = camera ? ViewportCameraId(cameraId, i) : std::string();
        source.port = static_cast<uint16_t>(port);
        source.name = ViewportName(i, source.cameraId, source.port);
        options.sources.push_back(source);
    }
    for (const auto& item : named) {
        SimSource source;
        source.name = item.first;
        // A named source takes its camera and port from its own tags; --camera and --port affect
        // only the shorthand viewports.
        source.cameraId = NameCameraId(source.name);
        source.port = NamePort(source.name);
        source.url = item.second;
        options.sources.push_back(source);
    }
    // NDI addresses are host:port; each source gets a port of its own, as the runtime would give it.
    for (size_t i = 0; i < options.sources.size(); ++i) {
        // The port follows the position in the whole list, so the second source gets 5962 even
        // when the first brought its own URL.
        if (options.sources[i].url.empty()) {
            options.sources[i].url = "127.0.0.1:" + std::to_string(5961 + i);
        }
    }
    // --viewports is already limited to 32, but named sources can push the total past it.
    if (options.sources.size() > 32) {
        error = "at most 32 sources";
        return false;
    }
    // A stride below 4 * width is allowed on purpose: it is how a test offers a frame the viewer must refuse.
    if (options.lower && !options.solid) {
        error = "--lower needs --solid";
        return false;
    }
    // FrameStride ignores the padding once a stride is set, so accepting both would silently drop
    // one. --pad=0 counts as not given.
    if (options.stride != 0 && options.padding != 0) {
        error = "--stride and --pad exclude each other";
        return false;
    }
    return true;
}

// The defaults named in this text repeat SimOptions's initial values and DEFAULT_PORT, so they
// must be changed together.
const char* SimUsage() {
    return "sim_host [--double=DIR] [--log=FILE] [--ready=FILE] [--quiet]\n"
           "         [--source=NAME [--url=HOST:PORT]]... [--viewports=N] [--camera[=32HEX]] [--no-camera]\n"
           "         [--port=N] [--verbatim]\n"
           "         [--size=WxH] [--fps=F] [--format=BGRX|BGRA|FOURCC|0xHEX] [--stride=BYTES | --pad=BYTES]\n"
           "         [--aspect=F] [--solid=RRGGBB[,RRGGBB...] [--lower=RRGGBB]]\n"
           "         [--no-mailslot] [--no-udp] [--duration=S] [--stop-after=S] [--unpublish-after=S]\n"
           "Without arguments: one camera viewport, 1280x720 BGRX at 60 fps, a moving pattern that follows the\n"
           "camera, listening on its mailslot and on UDP port 47000. Viewers list each source as the NDI runtime\n"
           "does, \"MACHINE (name)\" with the characters that NDI reserves as spaces; --verbatim lists the names\n"
           "exactly as given.\n";
}
