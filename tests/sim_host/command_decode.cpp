/*
 * Turns the raw bytes of a camera message into a DecodedCommand, and the two together into a line
 * of log text. Each decoder accepts exactly one size, then shares ReadCommandFields for the
 * leading 24 bytes; the datagram decoder goes on to the fields behind them. The log line is given
 * the raw bytes as well as the decoded result, so a message of the wrong size can still be shown
 * in full.
 */
#include "tests/sim_host/command_decode.h"

#include <cstdio>
#include <cstring>

namespace {

// Put together by shifts, so neither the alignment of `p` nor the machine's byte order matters.
// Each byte is widened first: shifting a promoted int left by 24 could reach its sign bit.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ReadU64(const uint8_t* p) {
    return static_cast<uint64_t>(ReadU32(p)) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
}

// The bits are copied because reading them through a float pointer would break the aliasing rules.
// Bytes 00 00 c0 bf give 0xBFC00000, which is -1.5.
float ReadF32(const uint8_t* p) {
    const uint32_t bits = ReadU32(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Checks no length: the caller must already know that 24 bytes are there.
void ReadCommandFields(const uint8_t* p, DecodedCommand& command) {
    command.version = ReadU32(p);
    command.mode = static_cast<int32_t>(ReadU32(p + 4));
    command.tickCount = ReadU64(p + 8);
    command.dx = ReadF32(p + 16);
    command.dy = ReadF32(p + 20);
}

}  // namespace

DecodedCommand DecodeMailslotMessage(const uint8_t* bytes, size_t size) {
    DecodedCommand command;
    // Any other size returns the defaults with `valid` false, and no byte is read.
    if (size == COMMAND_BYTES) {
        ReadCommandFields(bytes, command);
        command.valid = true;
    }
    return command;
}

DecodedCommand DecodeDatagram(const uint8_t* bytes, size_t size) {
    DecodedCommand command;
    if (size == DATAGRAM_BYTES) {
        ReadCommandFields(bytes, command);
        // Takes all 32 bytes, zeros included, because the length is given. The offsets follow on:
        // 24 + 32 = 56, then 64, ending at 72.
        command.cameraId.assign(reinterpret_cast<const char*>(bytes + 24), 32);
        command.senderId = ReadU64(bytes + 56);
        command.sequence = ReadU64(bytes + 64);
        command.valid = true;
    }
    return command;
}

std::string HexBytes(const uint8_t* bytes, size_t size) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 0x0F];
    }
    return hex;
}

std::string CommandLogLine(const std::string& origin,
                           const uint8_t* bytes,
                           size_t size,
                           const DecodedCommand& command,
                           bool datagram) {
    std::string line = origin + " bytes=" + std::to_string(size) + " hex=" + HexBytes(bytes, size);
    // The fields of a malformed message are only defaults, so the hex is all that is shown.
    if (!command.valid) {
        return line + " malformed";
    }
    // %.9g gives back the exact float, so a test can compare the values it sent.
    char fields[200];
    std::snprintf(fields, sizeof(fields), " version=%u mode=%d tickCount=%llu dx=%.9g dy=%.9g", command.version,
                  command.mode, static_cast<unsigned long long>(command.tickCount), static_cast<double>(command.dx),
                  static_cast<double>(command.dy));
    line += fields;
    if (datagram) {
        // The identifier is shown as received; bytes outside printable ASCII become '?'.
        std::string id = command.cameraId;
        for (char& c : id) {
            // Where char is signed, bytes from 0x80 up are negative and caught by the first test.
            // A space is replaced too, so the identifier stays one word in the line.
            if (c < 0x21 || c > 0x7E) {
                c = '?';
            }
        }
        std::snprintf(fields, sizeof(fields), " senderId=%llu sequence=%llu",
                      static_cast<unsigned long long>(command.senderId),
                      static_cast<unsigned long long>(command.sequence));
        line += " cameraId=" + id + fields;
    }
    return line;
}
