/*
 * Checks the exact bytes of the camera messages, because a receiver reads them by offset. Commands
 * and datagrams are built by the production functions, copied out as raw memory and compared byte
 * by byte; a datagram must begin with the unchanged bytes of its command. The sender id that goes
 * into a datagram has its own table of values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camera/camera_command.h"
#include "tests/case_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the whole object, including any padding, so an unexpected gap or a changed field size
// makes the comparison fail. The record must be trivially copyable.
template <typename Record>
Bytes BytesOf(const Record& record) {
    Bytes bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

struct CommandCase {
    const char* what;
    CameraMode mode;
    uint64_t tickCount;
    float dx;
    float dy;
    Bytes expected;
};

class CameraCommandBytes : public testing::TestWithParam<CommandCase> {};

TEST_P(CameraCommandBytes, AreTheHostsLittleEndianLayout) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(BytesOf(MakeCameraCommand(c.mode, c.tickCount, c.dx, c.dy)), c.expected) << c.what;
}

// Each command is 24 bytes: a constant 1 in bytes 0 to 3, the mode in 4 to 7, the tick count in 8
// to 15, then dx and dy as floats. The lowest byte comes first: 1.5f is 0x3FC00000 and appears as
// 00 00 c0 3f. Modes run from 1 for Look to 4 for Zoom.
INSTANTIATE_TEST_SUITE_P(
    Modes,
    CameraCommandBytes,
    testing::Values(
        CommandCase{"look drag", CameraMode::Look, 0x0102030405060708ull, 1.5f, -2.0f, {0x01, 0,    0,    0,    0x01,
                                                                                        0,    0,    0,    0x08, 0x07,
                                                                                        0x06, 0x05, 0x04, 0x03, 0x02,
                                                                                        0x01, 0x00, 0x00, 0xc0, 0x3f,
                                                                                        0x00, 0x00, 0x00, 0xc0}},
        CommandCase{"pan drag", CameraMode::Pan, 0, 0.25f, 0.0f, {0x01, 0, 0, 0, 0x02, 0,    0,    0,    0, 0, 0, 0,
                                                                  0,    0, 0, 0, 0x00, 0x00, 0x80, 0x3e, 0, 0, 0, 0}},
        CommandCase{"orbit drag", CameraMode::Orbit, 0xffffffffffffffffull, -1.0f, 1.5f, {0x01, 0,    0,    0,    0x03,
                                                                                          0,    0,    0,    0xff, 0xff,
                                                                                          0xff, 0xff, 0xff, 0xff, 0xff,
                                                                                          0xff, 0x00, 0x00, 0x80, 0xbf,
                                                                                          0x00, 0x00, 0xc0, 0x3f}},
        CommandCase{"zoom one notch towards the user",
                    CameraMode::Zoom,
                    0x2a,
                    -1.0f,
                    0.0f,
                    {0x01, 0, 0, 0, 0x04, 0, 0, 0, 0x2a, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xbf, 0, 0, 0, 0}}),
    CaseNamedByWhat());

TEST(CameraDatagramBytes, CarryTheCommandIdentifierSenderAndSequence) {
    const CameraCommand command = MakeCameraCommand(CameraMode::Orbit, 0x1122334455667788ull, -1.0f, 1.5f);
    const std::string identifier = "0123456789abcdefABCDEF0123456789";
    const CameraDatagram datagram = MakeCameraDatagram(command, identifier, 0x0102030405060708ull, 0x1ffull);

    const Bytes bytes = BytesOf(datagram);
    // Must hold before the slices below, whose offsets would otherwise run past the end. 72 is 24
    // for the command, 32 for the identifier and 8 each for sender and sequence.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 24), BytesOf(command));
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 56), identifier);
    // The extra parentheses keep the commas of the braced list from being read as macro arguments.
    EXPECT_EQ(Bytes(bytes.begin() + 56, bytes.begin() + 64), (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    // 0x1ff needs two bytes, so ff 01 shows the order as well as the value.
    EXPECT_EQ(Bytes(bytes.begin() + 64, bytes.end()), (Bytes{0xff, 0x01, 0, 0, 0, 0, 0, 0}));
}

TEST(CameraDatagramBytes, IdentifierIsExactly32BytesWithoutTerminator) {
    const CameraCommand command = MakeCameraCommand(CameraMode::Look, 1, 0.0f, 0.0f);
    // The sender only ever passes 32 characters; longer text must not spill into senderId.
    const CameraDatagram longer = MakeCameraDatagram(command, std::string(40, 'F'), 7, 1);
    // The explicit length is needed because the field has no terminator; without it the read would
    // run on into the sender id.
    EXPECT_EQ(std::string(longer.cameraId, 32), std::string(32, 'F'));
    EXPECT_EQ(longer.senderId, 7u);
}

struct SenderCase {
    const char* what;
    uint64_t tickCount;
    uint32_t processId;
    uint64_t senderId;
};

class CameraSenderIds : public testing::TestWithParam<SenderCase> {};

// The id is the tick count shifted left by 20 bits, XORed with the process id. In the third case
// the shift leaves 0x100000, which clears bit 20 of 0x12345678 and gives 0x12245678. OR would
// leave the pid unchanged there, and addition would carry into higher bits, so the table tells the
// three apart.
TEST_P(CameraSenderIds, ShiftTheTickCountAndMixInTheProcessId) {
    const SenderCase& c = GetParam();
    EXPECT_EQ(CameraSenderId(c.tickCount, c.processId), c.senderId);
}

INSTANTIATE_TEST_SUITE_P(
    Values,
    CameraSenderIds,
    testing::Values(SenderCase{"tick count alone", 1, 0, 0x100000ull},
                    SenderCase{"process id alone", 0, 0x2a, 0x2aull},
                    // Bit 20 of the pid is flipped by the tick count's lowest bit.
                    SenderCase{"top 20 tick bits fall away", 0xfffff00000000001ull, 0x12345678, 0x12245678ull},
                    SenderCase{"every pid bit set", 0xabcdef12345ull, 0xffffffff, 0xabcdef12cbafffffull}),
    CaseNamedByWhat());

}  // namespace
