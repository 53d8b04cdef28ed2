/*
 * Checks the receiver's frame rules: which captured records are accepted, which aspect ratio a
 * picture gets, what a default record holds and how rows are packed. Acceptance cases start from
 * the default record and override the fields under test. Copy cases lay a known byte pattern in
 * padded rows, pack it next to guard bytes and read it back. The tests share no changing state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "receiver/frame_acceptance.h"
#include "tests/case_names.h"

namespace {

// Only the address matters, as a p_data that is not null. The largest case declares 8192 rows of
// 32768 bytes over these 16, so the check has to decide from the record's fields without reading
// pixels.
uint8_t g_somePixels[16];

// Fields not set here keep their defaults. Nothing is checked or corrected, so a case can combine
// values that contradict each other.
NDIlib_video_frame_v2_t Frame(int32_t xres, int32_t yres, int32_t stride, uint32_t fourcc, bool withData = true) {
    NDIlib_video_frame_v2_t video = DefaultVideoFrameRecord();
    video.xres = xres;
    video.yres = yres;
    video.line_stride_in_bytes = stride;
    video.FourCC = fourcc;
    video.p_data = withData ? g_somePixels : nullptr;
    return video;
}

struct AcceptCase {
    const char* what;
    NDIlib_video_frame_v2_t video;
    bool accepted;
};

class FrameAcceptance : public testing::TestWithParam<AcceptCase> {};

TEST_P(FrameAcceptance, TakesOnlyPackedBgraOrBgrxWithinBounds) {
    EXPECT_EQ(AcceptableVideoFrame(GetParam().video), GetParam().accepted) << GetParam().what;
}

// Each refused case breaks one rule and keeps the others, so a failure points at that rule. 8193
// wide comes with its full stride of 4 * 8193 = 32772, and width -10 with a stride of 40, which a
// test of stride against 4 * width alone would let through. At 100 pixels a row needs 400 bytes:
// 512 passes as padding, 399 is one short.
INSTANTIATE_TEST_SUITE_P(Cases,
                         FrameAcceptance,
                         testing::Values(AcceptCase{"1080p BGRX", Frame(1920, 1080, 7680, NDI_FOURCC_BGRX), true},
                                         AcceptCase{"BGRA", Frame(64, 64, 256, NDI_FOURCC_BGRA), true},
                                         AcceptCase{"largest", Frame(8192, 8192, 32768, NDI_FOURCC_BGRX), true},
                                         AcceptCase{"1 x 1", Frame(1, 1, 4, NDI_FOURCC_BGRX), true},
                                         AcceptCase{"padded stride", Frame(100, 10, 512, NDI_FOURCC_BGRX), true},
                                         AcceptCase{"8193 wide", Frame(8193, 10, 32772, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"8193 high", Frame(10, 8193, 40, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"zero width", Frame(0, 10, 40, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"zero height", Frame(10, 0, 40, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"negative width", Frame(-10, 10, 40, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"negative height", Frame(10, -10, 40, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"stride one short", Frame(100, 10, 399, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"bottom-up stride", Frame(100, 10, -400, NDI_FOURCC_BGRX), false},
                                         AcceptCase{"no data", Frame(100, 10, 400, NDI_FOURCC_BGRX, false), false},
                                         AcceptCase{"UYVY", Frame(100, 10, 400, NDI_FOURCC_UYVY), false},
                                         AcceptCase{"RGBA", Frame(100, 10, 400, NDI_FOURCC_RGBA), false},
                                         AcceptCase{"RGBX", Frame(100, 10, 400, NDI_FOURCC_RGBX), false}),
                         CaseNamedByWhat());

// Zero, negative and NaN ratios all fall back to 1920 / 1080. NaN has its own line because it
// compares false with everything, so a test for "zero or less" would miss it. 1440 x 1080 is 4:3
// by its pixels, which shows that a positive ratio wins over the size.
TEST(FrameAspectRatio, PositiveRatioElseWidthOverHeight) {
    EXPECT_FLOAT_EQ(FrameAspectRatio(0.0f, 1920, 1080), 1.7777778f);
    EXPECT_FLOAT_EQ(FrameAspectRatio(-1.0f, 1920, 1080), 1.7777778f);
    EXPECT_FLOAT_EQ(FrameAspectRatio(std::numeric_limits<float>::quiet_NaN(), 1920, 1080), 1.7777778f);
    EXPECT_FLOAT_EQ(FrameAspectRatio(16.0f / 9.0f, 1440, 1080), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(FrameAspectRatio(0.5f, 100, 100), 0.5f);
}

// A record left untouched is not an acceptable frame: its size is zero, its format is UYVY and it
// has no data.
TEST(DefaultVideoFrameRecord, HoldsTheRuntimeDefaults) {
    const NDIlib_video_frame_v2_t video = DefaultVideoFrameRecord();
    EXPECT_EQ(video.xres, 0);
    EXPECT_EQ(video.yres, 0);
    EXPECT_EQ(video.FourCC, NDI_FOURCC_UYVY);
    EXPECT_EQ(video.frame_rate_N, 30000);
    EXPECT_EQ(video.frame_rate_D, 1001);
    EXPECT_EQ(video.picture_aspect_ratio, 0.0f);
    EXPECT_EQ(video.frame_format_type, 1);
    EXPECT_EQ(video.timecode, INT64_MAX);
    EXPECT_EQ(video.p_data, nullptr);
    EXPECT_EQ(video.line_stride_in_bytes, 0);
    EXPECT_EQ(video.p_metadata, nullptr);
    EXPECT_EQ(video.timestamp, 0);
}

struct CopyCase {
    const char* what;
    int32_t width, height, stride;
    size_t destinationOffset;  // shifts the packed rows off 16-byte alignment
};

class CopyFrameRowsSizes : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyFrameRowsSizes, PacksRowsAndDropsRowPadding) {
    const CopyCase c = GetParam();
    const size_t rowBytes = static_cast<size_t>(c.width) * 4;
    // Padding bytes start as 0xEE and the loop below overwrites only the picture bytes, so padding
    // copied along would push the following rows out of place.
    std::vector<uint8_t> source(static_cast<size_t>(c.stride) * c.height, 0xEE);
    for (int32_t y = 0; y < c.height; ++y) {
        for (size_t x = 0; x < rowBytes; ++x) {
            // Neighbouring bytes differ by 13 and neighbouring rows by 7, modulo 256, so a copy
            // shifted by a byte or a row does not match. Row 1, byte 2 holds 7 + 26 = 33.
            source[static_cast<size_t>(y) * c.stride + x] = static_cast<uint8_t>(y * 7 + x * 13);
        }
    }
    // One extra byte at the end serves as a guard. For 3 x 4 pixels without an offset that is 48
    // packed bytes and the guard at index 48.
    std::vector<uint8_t> packed(rowBytes * c.height + c.destinationOffset + 1, 0x11);
    CopyFrameRows(source.data(), c.stride, c.width, c.height, packed.data() + c.destinationOffset);
    for (size_t i = 0; i < c.destinationOffset; ++i) {
        ASSERT_EQ(packed[i], 0x11) << "wrote before the buffer";
    }
    for (int32_t y = 0; y < c.height; ++y) {
        for (size_t x = 0; x < rowBytes; ++x) {
            ASSERT_EQ(packed[c.destinationOffset + y * rowBytes + x], static_cast<uint8_t>(y * 7 + x * 13))
                << "row " << y << " byte " << x;
        }
    }
    EXPECT_EQ(packed.back(), 0x11) << "wrote past the buffer";
}

// Padding per row is 8, 0, 512, 96 and 4 bytes in turn. Rows of 1001 pixels take 4004 bytes, 4
// more than a multiple of 16, so with an offset of 4 the packed rows begin at 4, 8, 12 and 0 past
// a 16-byte step, over and over.
INSTANTIATE_TEST_SUITE_P(Sizes,
                         CopyFrameRowsSizes,
                         testing::Values(CopyCase{"small plain copies", 3, 4, 20, 0},
                                         CopyCase{"large and packed", 1920, 40, 7680, 0},
                                         CopyCase{"large with padded rows", 1920, 40, 8192, 0},
                                         CopyCase{"rows that start off alignment", 1001, 70, 4100, 4},
                                         CopyCase{"rows shorter than one streamed block", 5, 20000, 24, 8}),
                         CaseNamedByWhat());

}  // namespace
