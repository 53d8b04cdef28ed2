/*
 * Checks the decoders and the log line against messages assembled with little-endian writers of
 * the test's own, so a wrong offset or byte order in the decoder is not repeated here.
 * HandMadeCommand supplies the fields both transports share, and the datagram tests then write the
 * identifier, sender and sequence over its zero bytes. Exact sizes, wrong sizes and unprintable
 * identifiers are covered.
 */
#include "tests/sim_host/command_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Overwrites in place, lowest byte first; `bytes` must already reach `at` + 4.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
    // The cast keeps the low 32 bits, which go first.
    PutU32(bytes, at, static_cast<uint32_t>(value));
    PutU32(bytes, at + 4, static_cast<uint32_t>(value >> 32));
}

void PutF32(std::vector<uint8_t>& bytes, size_t at, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(bytes, at, bits);
}

// A command laid out by hand, byte by byte: version 1, zoom, tick 0x0102030405060708, dx -1.5, dy 0.25.
std::vector<uint8_t> HandMadeCommand(size_t size) {
    // `size` must be at least 24; whatever lies beyond the command stays zero.
    std::vector<uint8_t> bytes(size, 0);
    PutU32(bytes, 0, 1);
    PutU32(bytes, 4, 4);
    PutU64(bytes, 8, 0x0102030405060708ull);
    PutF32(bytes, 16, -1.5f);
    PutF32(bytes, 20, 0.25f);
    return bytes;
}

// -1.5 and 0.25 are exact in binary, so both the floats and their text can be compared for
// equality. In the hex, 0000c0bf is -1.5 and 0000803e is 0.25.
TEST(CommandDecode, MailslotMessageFieldsAtTheirOffsets) {
    const std::vector<uint8_t> bytes = HandMadeCommand(24);
    const DecodedCommand command = DecodeMailslotMessage(bytes.data(), bytes.size());
    ASSERT_TRUE(command.valid);
    EXPECT_EQ(command.version, 1u);
    EXPECT_EQ(command.mode, 4);
    EXPECT_EQ(command.tickCount, 0x0102030405060708ull);
    EXPECT_EQ(command.dx, -1.5f);
    EXPECT_EQ(command.dy, 0.25f);
    EXPECT_EQ(CommandLogLine("mailslot camera=x", bytes.data(), bytes.size(), command, false),
              "mailslot camera=x bytes=24 hex=010000000400000008070605040302010000c0bf0000803e"
              " version=1 mode=4 tickCount=72623859790382856 dx=-1.5 dy=0.25");
}

// The sender id has its top bit set, so printing it as a signed number would fail here. The
// identifier mixes letter case to show that it is kept as sent.
TEST(CommandDecode, DatagramCarriesCameraSenderAndSequence) {
    std::vector<uint8_t> bytes = HandMadeCommand(72);
    const std::string id = "0123456789abcdef0123456789ABCDEF";
    std::memcpy(&bytes[24], id.data(), 32);
    PutU64(bytes, 56, 0xFEDCBA9876543210ull);
    PutU64(bytes, 64, 7);
    const DecodedCommand command = DecodeDatagram(bytes.data(), bytes.size());
    ASSERT_TRUE(command.valid);
    EXPECT_EQ(command.mode, 4);
    EXPECT_EQ(command.cameraId, id);
    EXPECT_EQ(command.senderId, 0xFEDCBA9876543210ull);
    EXPECT_EQ(command.sequence, 7u);
    const std::string line = CommandLogLine("udp port=1", bytes.data(), bytes.size(), command, true);
    EXPECT_NE(line.find(" dx=-1.5 dy=0.25 cameraId=" + id + " senderId=18364758544493064720 sequence=7"),
              std::string::npos)
        << line;
}

TEST(CommandDecode, WrongSizesAreLoggedAsMalformed) {
    const std::vector<uint8_t> bytes = HandMadeCommand(72);
    // 72 is the other transport's valid size, as 24 is in the loop below: neither decoder accepts
    // the other's message.
    for (size_t size : {0u, 23u, 25u, 72u}) {
        EXPECT_FALSE(DecodeMailslotMessage(bytes.data(), size).valid) << size;
    }
    for (size_t size : {24u, 71u, 73u}) {
        // A buffer of its own for each size, since 73 is more than `bytes` holds.
        std::vector<uint8_t> sized(size, 0xAB);
        EXPECT_FALSE(DecodeDatagram(sized.data(), size).valid) << size;
    }
    // The three bytes are the start of the version field, 01 00 00.
    const DecodedCommand command = DecodeMailslotMessage(bytes.data(), 3);
    EXPECT_EQ(CommandLogLine("m", bytes.data(), 3, command, false), "m bytes=3 hex=010000 malformed");
}

TEST(CommandDecode, UnprintableIdentifierBytesAreShownAsQuestionMarks) {
    std::vector<uint8_t> bytes = HandMadeCommand(72);
    std::memset(&bytes[24], 'a', 32);
    bytes[24] = 0;
    bytes[25] = ' ';
    const DecodedCommand command = DecodeDatagram(bytes.data(), bytes.size());
    const std::string line = CommandLogLine("u", bytes.data(), bytes.size(), command, true);
    // The zero byte and the space each become one '?'. The closing space checks that exactly 30
    // letters follow before the next field.
    EXPECT_NE(line.find(" cameraId=??" + std::string(30, 'a') + " "), std::string::npos) << line;
}

}  // namespace
