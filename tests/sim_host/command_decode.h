// Reads the camera messages the viewer sends, the way the host application reads them: little-endian
// fields at fixed offsets, written here on their own rather than taken from the viewer's headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t COMMAND_BYTES = 24;
constexpr size_t DATAGRAM_BYTES = 72;

struct DecodedCommand {
    bool valid = false;  // the size was that of the transport's message
    uint32_t version = 0;
    int32_t mode = 0;
    uint64_t tickCount = 0;
    float dx = 0.0f;
    float dy = 0.0f;
    // UDP only
    std::string cameraId;
    uint64_t senderId = 0;
    uint64_t sequence = 0;
};

// A mailslot message: valid only when it is exactly 24 bytes.
DecodedCommand DecodeMailslotMessage(const uint8_t* bytes, size_t size);

// A UDP payload: valid only when it is exactly 72 bytes.
DecodedCommand DecodeDatagram(const uint8_t* bytes, size_t size);

// The bytes as lower-case hex, two digits each, no separators.
std::string HexBytes(const uint8_t* bytes, size_t size);

// One log line (no line end): "<origin> bytes=N hex=... version=.. mode=.. tickCount=.. dx=.. dy=.."
// followed for datagrams by " cameraId=.. senderId=.. sequence=..", or by " malformed" for a wrong size.
// `origin` says where it came from, e.g. "mailslot camera=<id>" or "udp port=47000".
std::string CommandLogLine(const std::string& origin,
                           const uint8_t* bytes,
                           size_t size,
                           const DecodedCommand& command,
                           bool datagram);
