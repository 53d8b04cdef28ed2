// A stand-in publisher in a process of its own: publishes one source, sends one frame, stays alive for a
// while and exits without unpublishing, as a crashed host would.
// Usage: ndi_double_publisher NAME PIXEL_HEX LIFETIME_MS
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "tests/ndi_double_client.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    NdiDoubleClient client;
    if (!LoadNdiDouble(NdiDoubleFolder(L"normal"), client)) {
        return 3;
    }
    const int handle = client.publishSource(argv[1], "127.0.0.1:7");
    if (handle < 0) {
        return 4;
    }
    const unsigned long pixel = std::strtoul(argv[2], nullptr, 16);
    std::vector<unsigned char> frame(2 * 2 * 4);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<unsigned char>(pixel >> (8 * (i % 4)));
    }
    if (client.sendVideo(handle, 2, 2, 0x58524742, 8, 0.0f, frame.data()) != 1) {
        return 5;
    }
    Sleep(static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
    return 0;
}
