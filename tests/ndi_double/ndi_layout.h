// The double's own view of the NDI runtime's binary layout on 64-bit Windows. Written separately from the
// receiver's declarations on purpose: a slip in either one shows up when the two meet in a test.
#pragma once

#include <cstddef>
#include <cstdint>

// Fixes the function table and the records passed through it byte for byte, and stops the build
// when one of them moves. NdiTable is a plain run of pointers whose named members must land on set
// slots; callers find them by number, not by name. The records travel by pointer through those
// functions, so widths, order and padding are part of the agreement. The assertions at the end pin
// all this, and an edit to a struct must leave them true as they stand.
constexpr int TABLE_SLOTS = 86;

// Return values of recvCaptureV2. The runtime uses 2 and 3 for audio and metadata.
constexpr int FRAME_NONE = 0;
constexpr int FRAME_VIDEO = 1;
constexpr int FRAME_ERROR = 4;

// Character codes with the first letter in the lowest byte, so a little-endian machine stores them
// in reading order.
constexpr uint32_t FOURCC_UYVY = 0x59565955;
constexpr uint32_t FOURCC_BGRX = 0x58524742;

// Either pointer may be null: listings can hold a source without a url or without a name.
struct NdiSource {
    const char* name;
    const char* url;
};

struct NdiRecvCreate {
    NdiSource sourceToConnectTo;
    int32_t colorFormat;
    int32_t bandwidth;
    // One byte at offset 24; seven bytes of padding follow so that the pointer after it starts at
    // 32.
    bool allowVideoFields;
    const char* receiverName;
};

struct NdiVideoFrame {
    int32_t xres;
    int32_t yres;
    uint32_t fourCC;
    int32_t frameRateN;
    int32_t frameRateD;
    float pictureAspectRatio;
    int32_t frameFormatType;
    // The seven 4-byte fields above end at 28, so 4 bytes of padding bring this 8-byte field to
    // 32.
    int64_t timecode;
    uint8_t* data;
    // Signed and only 4 bytes wide, at 48; padding again moves the next pointer from 52 to 56.
    int32_t lineStride;
    const char* metadata;
    int64_t timestamp;
};

using FindHandle = void*;
using RecvHandle = void*;
using AnySlot = void (*)();

// Slot numbers in the comments; the gaps are padding so the used slots land where the runtime has them.
struct NdiTable {
    AnySlot unused0To2[3];
    bool (*isSupportedCpu)();                                                       // 3
    AnySlot unused4;                                                                // 4
    FindHandle (*findCreateV2)(const void* settings);                               // 5
    void (*findDestroy)(FindHandle finder);                                         // 6
    // A run's length is last minus first plus one: 22 - 7 + 1 = 16. One entry too few would shift
    // every later function down a slot.
    AnySlot unused7To22[16];                                                        // 7..22
    void (*recvDestroy)(RecvHandle receiver);                                       // 23
    AnySlot unused24To42[19];                                                       // 24..42
    // The array stays with the double and is good until the next listing on the same finder;
    // `count` receives its length.
    const NdiSource* (*findGetCurrentSources)(FindHandle finder, uint32_t* count);  // 43
    AnySlot unused44To46[3];                                                        // 44..46
    void (*recvFreeVideoV2)(RecvHandle receiver, const NdiVideoFrame* frame);       // 47
    AnySlot unused48;                                                               // 48
    // `audio` and `metadata` may be null. The result says what arrived, and a captured video frame
    // is handed back through recvFreeVideoV2.
    int32_t (*recvCaptureV2)(RecvHandle receiver,
                             NdiVideoFrame* video,
                             void* audio,  // 49
                             void* metadata,
                             uint32_t timeoutMs);
    AnySlot unused50To83[34];                                           // 50..83
    RecvHandle (*recvCreateV3)(const NdiRecvCreate* settings);          // 84
    // A null source disconnects; the log shows it as source=none.
    void (*recvConnect)(RecvHandle receiver, const NdiSource* source);  // 85
};

// These sizes assume 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(NdiSource) == 16, "source record");
static_assert(offsetof(NdiSource, url) == 8, "source url");

static_assert(sizeof(NdiRecvCreate) == 40, "receive settings");
static_assert(offsetof(NdiRecvCreate, colorFormat) == 16, "color format");
static_assert(offsetof(NdiRecvCreate, bandwidth) == 20, "bandwidth");
static_assert(offsetof(NdiRecvCreate, allowVideoFields) == 24, "fields");
static_assert(offsetof(NdiRecvCreate, receiverName) == 32, "receiver name");

static_assert(sizeof(NdiVideoFrame) == 72, "video frame");
static_assert(offsetof(NdiVideoFrame, yres) == 4, "yres");
static_assert(offsetof(NdiVideoFrame, fourCC) == 8, "FourCC");
static_assert(offsetof(NdiVideoFrame, frameRateN) == 12, "frame rate N");
static_assert(offsetof(NdiVideoFrame, frameRateD) == 16, "frame rate D");
static_assert(offsetof(NdiVideoFrame, pictureAspectRatio) == 20, "aspect");
static_assert(offsetof(NdiVideoFrame, frameFormatType) == 24, "frame format");
static_assert(offsetof(NdiVideoFrame, timecode) == 32, "timecode");
static_assert(offsetof(NdiVideoFrame, data) == 40, "data");
static_assert(offsetof(NdiVideoFrame, lineStride) == 48, "stride");
static_assert(offsetof(NdiVideoFrame, metadata) == 56, "metadata");
static_assert(offsetof(NdiVideoFrame, timestamp) == 64, "timestamp");

// Nine used slots and 77 unused ones make 86, or 688 bytes.
static_assert(sizeof(NdiTable) == TABLE_SLOTS * 8, "table size");
// Each offset is the slot number times 8: 3 gives 24, 43 gives 344, 85 gives 680. The total size
// alone would still fit if one gap were short and another equally long.
static_assert(offsetof(NdiTable, isSupportedCpu) == 24, "is_supported_CPU");
static_assert(offsetof(NdiTable, findCreateV2) == 40, "find_create_v2");
static_assert(offsetof(NdiTable, findDestroy) == 48, "find_destroy");
static_assert(offsetof(NdiTable, recvDestroy) == 184, "recv_destroy");
static_assert(offsetof(NdiTable, findGetCurrentSources) == 344, "find_get_current_sources");
static_assert(offsetof(NdiTable, recvFreeVideoV2) == 376, "recv_free_video_v2");
static_assert(offsetof(NdiTable, recvCaptureV2) == 392, "recv_capture_v2");
static_assert(offsetof(NdiTable, recvCreateV3) == 672, "recv_create_v3");
static_assert(offsetof(NdiTable, recvConnect) == 680, "recv_connect");
