// Our own declarations of the NDI runtime's function table and records, for 64-bit Windows.
// The runtime is loaded at run time, so these must match its binary layout exactly:
// every offset the receiver relies on is pinned by a static assertion below.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives the receiver worker the types and constants it needs to call NDI through a table of
// function pointers. The load function yields the table, which creates an opaque finder and
// receiver. Source records listed by the finder go to recv_connect, and recv_capture_v2 then fills
// a video record. Each captured video frame goes back through recv_free_video_v2, and both handles
// are destroyed before the library is unloaded.
typedef void* NDIlib_find_instance_t;
typedef void* NDIlib_recv_instance_t;

struct NDIlib_source_t {
    const char* p_ndi_name;     // UTF-8, may be NULL
    const char* p_url_address;  // UTF-8, may be NULL
};

// The two int32 fields fill bytes 16 to 23 and the bool takes byte 24, so seven padding bytes put
// the name pointer at 32.
struct NDIlib_recv_create_v3_t {
    NDIlib_source_t source_to_connect_to;
    int32_t color_format;
    int32_t bandwidth;
    bool allow_video_fields;
    const char* p_ndi_recv_name;
};

// The seven 4-byte fields end at byte 28; four padding bytes then align timecode to 32. Another
// four after the stride, which ends at 52, put p_metadata at 56.
struct NDIlib_video_frame_v2_t {
    int32_t xres;
    int32_t yres;
    uint32_t FourCC;
    int32_t frame_rate_N;
    int32_t frame_rate_D;
    // Zero, negative or NaN makes FrameAspectRatio fall back to xres / yres.
    float picture_aspect_ratio;
    int32_t frame_format_type;
    int64_t timecode;
    // Points into the runtime's buffer until recv_free_video_v2, so BuildVideoFrame copies the
    // rows while FrameGuard still holds the frame.
    uint8_t* p_data;
    // Signed, and may exceed the packed row: a 1920-pixel BGRA row needs at least 7680.
    int32_t line_stride_in_bytes;
    const char* p_metadata;
    int64_t timestamp;
};

// The version-5 table. Slots we never call are kept as opaque padding so the used ones sit where the runtime puts them.
struct NDIlib_v5 {
    void* unusedSlots0to2[3];
    bool (*is_supported_CPU)(void);
    void* unusedSlot4;
    NDIlib_find_instance_t (*find_create_v2)(const void* settings);
    void (*find_destroy)(NDIlib_find_instance_t finder);
    // Slots 7 to 22 inclusive are 16 pointers, so recv_destroy is slot 23, at 23 * 8 = 184. To use
    // slot 10, split this into 3 slots before it and 12 after.
    void* unusedSlots7to22[16];
    void (*recv_destroy)(NDIlib_recv_instance_t receiver);
    void* unusedSlots24to42[19];
    const NDIlib_source_t* (*find_get_current_sources)(NDIlib_find_instance_t finder, uint32_t* count);
    void* unusedSlots44to46[3];
    void (*recv_free_video_v2)(NDIlib_recv_instance_t receiver, const NDIlib_video_frame_v2_t* video);
    void* unusedSlot48;
    // Returns an NDI_FRAME_TYPE value. The worker passes null for audio and metadata, and its
    // timeout lets the loop recheck `running` between captures.
    int32_t (*recv_capture_v2)(NDIlib_recv_instance_t receiver,
                               NDIlib_video_frame_v2_t* video,
                               void* audio,
                               void* metadata,
                               uint32_t timeout_ms);
    void* unusedSlots50to83[34];
    NDIlib_recv_instance_t (*recv_create_v3)(const NDIlib_recv_create_v3_t* settings);
    // Discover passes a null source when nothing is chosen, which disconnects the receiver.
    void (*recv_connect)(NDIlib_recv_instance_t receiver, const NDIlib_source_t* source);
};

typedef const NDIlib_v5* (*NDIlib_v5_load_fn)(void);

constexpr int32_t NDI_FRAME_TYPE_NONE = 0;
constexpr int32_t NDI_FRAME_TYPE_VIDEO = 1;
constexpr int32_t NDI_FRAME_TYPE_AUDIO = 2;
constexpr int32_t NDI_FRAME_TYPE_METADATA = 3;
constexpr int32_t NDI_FRAME_TYPE_ERROR = 4;
constexpr int32_t NDI_FRAME_TYPE_STATUS_CHANGE = 100;

// Four ASCII characters, the first in the lowest byte: 0x41524742 lies in memory as 42 47 52 41,
// "BGRA".
constexpr uint32_t NDI_FOURCC_BGRA = 0x41524742;
constexpr uint32_t NDI_FOURCC_BGRX = 0x58524742;
constexpr uint32_t NDI_FOURCC_UYVY = 0x59565955;
constexpr uint32_t NDI_FOURCC_RGBA = 0x41424752;
constexpr uint32_t NDI_FOURCC_RGBX = 0x58424752;

constexpr int32_t NDI_RECV_COLOR_FORMAT_BGRX_BGRA = 0;
constexpr int32_t NDI_RECV_BANDWIDTH_HIGHEST = 100;
constexpr int32_t NDI_FRAME_FORMAT_PROGRESSIVE = 1;
constexpr int64_t NDI_TIMECODE_SYNTHESIZE = INT64_MAX;

// Offsets are slot number times 8; a miscounted padding array stops the build instead of calling
// through the wrong pointer.
static_assert(offsetof(NDIlib_v5, is_supported_CPU) == 24, "is_supported_CPU slot");
static_assert(offsetof(NDIlib_v5, find_create_v2) == 40, "find_create_v2 slot");
static_assert(offsetof(NDIlib_v5, find_destroy) == 48, "find_destroy slot");
static_assert(offsetof(NDIlib_v5, recv_destroy) == 184, "recv_destroy slot");
static_assert(offsetof(NDIlib_v5, find_get_current_sources) == 344, "find_get_current_sources slot");
static_assert(offsetof(NDIlib_v5, recv_free_video_v2) == 376, "recv_free_video_v2 slot");
static_assert(offsetof(NDIlib_v5, recv_capture_v2) == 392, "recv_capture_v2 slot");
static_assert(offsetof(NDIlib_v5, recv_create_v3) == 672, "recv_create_v3 slot");
static_assert(offsetof(NDIlib_v5, recv_connect) == 680, "recv_connect slot");
static_assert(sizeof(NDIlib_v5) == 688, "table of 86 slots");

static_assert(sizeof(NDIlib_source_t) == 16, "source_t size");
static_assert(offsetof(NDIlib_source_t, p_ndi_name) == 0, "p_ndi_name");
static_assert(offsetof(NDIlib_source_t, p_url_address) == 8, "p_url_address");

static_assert(sizeof(NDIlib_recv_create_v3_t) == 40, "recv_create_v3_t size");
static_assert(offsetof(NDIlib_recv_create_v3_t, source_to_connect_to) == 0, "source_to_connect_to");
static_assert(offsetof(NDIlib_recv_create_v3_t, color_format) == 16, "color_format");
static_assert(offsetof(NDIlib_recv_create_v3_t, bandwidth) == 20, "bandwidth");
static_assert(offsetof(NDIlib_recv_create_v3_t, allow_video_fields) == 24, "allow_video_fields");
static_assert(offsetof(NDIlib_recv_create_v3_t, p_ndi_recv_name) == 32, "p_ndi_recv_name");

// The runtime writes this record through a pointer, so a smaller struct would let it write past
// the caller's variable.
static_assert(sizeof(NDIlib_video_frame_v2_t) == 72, "video_frame_v2_t size");
static_assert(offsetof(NDIlib_video_frame_v2_t, xres) == 0, "xres");
static_assert(offsetof(NDIlib_video_frame_v2_t, yres) == 4, "yres");
static_assert(offsetof(NDIlib_video_frame_v2_t, FourCC) == 8, "FourCC");
static_assert(offsetof(NDIlib_video_frame_v2_t, frame_rate_N) == 12, "frame_rate_N");
static_assert(offsetof(NDIlib_video_frame_v2_t, frame_rate_D) == 16, "frame_rate_D");
static_assert(offsetof(NDIlib_video_frame_v2_t, picture_aspect_ratio) == 20, "picture_aspect_ratio");
static_assert(offsetof(NDIlib_video_frame_v2_t, frame_format_type) == 24, "frame_format_type");
static_assert(offsetof(NDIlib_video_frame_v2_t, timecode) == 32, "timecode");
static_assert(offsetof(NDIlib_video_frame_v2_t, p_data) == 40, "p_data");
static_assert(offsetof(NDIlib_video_frame_v2_t, line_stride_in_bytes) == 48, "line_stride_in_bytes");
static_assert(offsetof(NDIlib_video_frame_v2_t, p_metadata) == 56, "p_metadata");
static_assert(offsetof(NDIlib_video_frame_v2_t, timestamp) == 64, "timestamp");
