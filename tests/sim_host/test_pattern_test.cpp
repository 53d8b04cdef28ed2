#include "tests/sim_host/test_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Picture {
    FrameLayout layout;
    std::vector<uint8_t> bytes;

    uint32_t Pixel(int x, int y) const {
        uint32_t value = 0;
        std::memcpy(&value, &bytes[RowOffset(layout, y) + 4 * static_cast<size_t>(x)], 4);
        return value;
    }
};

// Frame 0 keeps the sweeping bar just left of the picture, so only the camera decides what is seen.
Picture Render(const CameraView& view, int stride = 4 * 320) {
    Picture picture{{320, 180, stride}, {}};
    picture.bytes.assign(FrameBytes(picture.layout), 0);
    RenderPattern(picture.layout, view, 0, picture.bytes.data());
    return picture;
}

TEST(TestPattern, SolidFrameHasTheColourInBlueGreenRedOrderAndMagentaPadding) {
    const FrameLayout layout{3, 2, 4 * 3 + 6};
    std::vector<uint8_t> bytes(FrameBytes(layout), 0);
    RenderSolid(layout, SolidPixel(0x123456), SolidPixel(0x123456), bytes.data());
    const std::vector<uint8_t> row = {0x56, 0x34, 0x12, 0xFF, 0x56, 0x34, 0x12, 0xFF, 0x56,
                                      0x34, 0x12, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18), row);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()), row);
}

TEST(TestPattern, LowerHalfTakesItsOwnColour) {
    for (int stride : {4 * 2, -4 * 2}) {
        const FrameLayout layout{2, 5, stride};
        std::vector<uint8_t> bytes(FrameBytes(layout), 0);
        RenderSolid(layout, SolidPixel(0x0000FF), SolidPixel(0xFF0000), bytes.data());
        for (int y = 0; y < 5; ++y) {
            // Rows 0 and 1 are the upper half; row 2, the middle one of five, is already the lower.
            EXPECT_EQ(bytes[RowOffset(layout, y)], y < 2 ? 0xFF : 0x00) << stride << " row " << y;
            EXPECT_EQ(bytes[RowOffset(layout, y) + 2], y < 2 ? 0x00 : 0xFF) << stride << " row " << y;
        }
    }
}

TEST(TestPattern, NegativeStrideStoresTheTopRowLast) {
    const Picture down = Render({3.0, -7.0, 1.0});
    const Picture up = Render({3.0, -7.0, 1.0}, -4 * 320);
    EXPECT_EQ(RowOffset(up.layout, 0), static_cast<size_t>(179 * 4 * 320));
    for (int y = 0; y < 180; y += 17) {
        for (int x = 0; x < 320; x += 13) {
            ASSERT_EQ(up.Pixel(x, y), down.Pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(TestPattern, ShortStrideRowsHoldOnlyWholePixels) {
    const Picture shortRows = Render({}, 4 * 100 + 2);
    // Each row holds 100 pixels and two padding bytes; nothing beyond the buffer is touched.
    EXPECT_EQ(shortRows.bytes.size(), static_cast<size_t>(402 * 180));
    EXPECT_EQ(shortRows.bytes[400], 0xFF);
    EXPECT_EQ(shortRows.bytes[401], 0x00);
}

TEST(TestPattern, PatternIsNotUniform) {
    const Picture picture = Render({});
    std::vector<uint32_t> colours;
    for (int x = 0; x < 320; ++x) {
        const uint32_t p = picture.Pixel(x, 40);  // row 90 is the x axis, all one colour
        if (std::find(colours.begin(), colours.end(), p) == colours.end()) {
            colours.push_back(p);
        }
    }
    EXPECT_GE(colours.size(), 3u);
}

TEST(TestPattern, BarSweepsAcrossTheFrameOverTime) {
    Picture a = Render({});
    Picture b = a;
    RenderPattern(b.layout, {}, 10, b.bytes.data());  // bar at x 56..79
    EXPECT_NE(a.Pixel(60, 5), b.Pixel(60, 5));
    EXPECT_EQ(a.Pixel(200, 5), b.Pixel(200, 5));
}

// A drag of d window pixels moves the world 2 * d frame pixels at zoom 1: look turns against the drag,
// pan drags the scene along.
TEST(TestPattern, LookAndPanShiftThePictureOppositeWays) {
    const Picture before = Render({});
    struct Case {
        int32_t mode;
        int shift;  // where a world point moves, in frame pixels
    };
    for (const Case c : {Case{MODE_LOOK, -20}, Case{MODE_ORBIT, -20}, Case{MODE_PAN, 20}}) {
        CameraView view;
        ApplyCameraCommand(view, c.mode, 10.0f, 0.0f);
        const Picture after = Render(view);
        for (int y = 0; y < 180; y += 11) {
            for (int x = 30; x < 290; x += 7) {
                ASSERT_EQ(after.Pixel(x + c.shift, y), before.Pixel(x, y)) << c.mode << " " << x << "," << y;
            }
        }
    }
}

TEST(TestPattern, ZoomMagnifiesPerNotchWithinLimits) {
    CameraView view;
    ApplyCameraCommand(view, MODE_ZOOM, 1.0f, 0.0f);
    EXPECT_DOUBLE_EQ(view.zoom, 1.25);
    ApplyCameraCommand(view, MODE_ZOOM, -2.0f, 0.0f);
    EXPECT_DOUBLE_EQ(view.zoom, 1.25 / 1.5625);
    ApplyCameraCommand(view, MODE_ZOOM, 1000.0f, 0.0f);
    EXPECT_DOUBLE_EQ(view.zoom, MAX_ZOOM);
    ApplyCameraCommand(view, MODE_ZOOM, NAN, 0.0f);
    EXPECT_DOUBLE_EQ(view.zoom, MAX_ZOOM);
    ApplyCameraCommand(view, MODE_ZOOM, -1000.0f, 0.0f);
    EXPECT_DOUBLE_EQ(view.zoom, MIN_ZOOM);
    EXPECT_EQ(view.x, 0.0);

    // Zoomed in 2x, the pixel at distance d from the centre shows the world point at d / 2.
    CameraView doubled;
    doubled.zoom = 2.0;
    const Picture near = Render(doubled);
    const Picture normal = Render({});
    EXPECT_EQ(near.Pixel(160 + 60, 90 + 30), normal.Pixel(160 + 30, 90 + 15));
}

TEST(TestPattern, UnknownModesLeaveTheCameraAlone) {
    CameraView view{1.0, 2.0, 3.0};
    for (int32_t mode : {0, 5, -1}) {
        ApplyCameraCommand(view, mode, 10.0f, 10.0f);
    }
    EXPECT_EQ(view.x, 1.0);
    EXPECT_EQ(view.y, 2.0);
    EXPECT_EQ(view.zoom, 3.0);
}

}  // namespace
