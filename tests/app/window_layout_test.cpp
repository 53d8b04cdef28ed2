/*
 * Checks the arithmetic that places the picture and the controls in the window's client area. The
 * band height depends on compact mode and is taken off the client height; the picture is then
 * fitted and centred in what remains. The band's own controls are laid out from the client width
 * alone. Results are whole pixels, so the expected numbers also fix the rounding, which cuts
 * fractions off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/window_layout.h"
#include "tests/case_names.h"

namespace {

// The frame size gives the ratio when aspectRatio is not a usable positive number; otherwise the
// declared ratio decides.
struct FitCase {
    const char* what;
    int32_t clientWidth;
    int32_t clientHeight;
    bool compact;
    int32_t frameWidth;
    int32_t frameHeight;
    float aspectRatio;
    PixelRect expected;
};

class PictureFit : public testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, KeepsTheShownRatioCentredInThePictureArea) {
    const FitCase& c = GetParam();
    // The band height comes from BandHeight, not from the table, so a changed band moves the
    // expected rectangles of the cases that show it.
    const PixelRect r =
        FitPicture(c.clientWidth, c.clientHeight, BandHeight(c.compact), c.frameWidth, c.frameHeight, c.aspectRatio);
    EXPECT_EQ(r.x, c.expected.x) << c.what;
    EXPECT_EQ(r.y, c.expected.y) << c.what;
    EXPECT_EQ(r.width, c.expected.width) << c.what;
    EXPECT_EQ(r.height, c.expected.height) << c.what;
}

// Comparisons such as NaN <= 0 are false, so a check for zero and below would let this value
// through.
const float NAN_RATIO = std::numeric_limits<float>::quiet_NaN();

// In the first case 421 - 44 leaves 377 rows. Filling the width would need 704 / (16 / 9) = 396
// rows, so the height is filled: 377 * 16 / 9 = 670.2 gives width 670, and x is (704 - 670) / 2 =
// 17. With the huge ratio the height becomes 0 and y is 44 + 377 / 2 = 232.
INSTANTIATE_TEST_SUITE_P(
    Frames,
    PictureFit,
    testing::Values(
        FitCase{"16:9 declared, band shown, fills the height",
                704,
                421,
                false,
                1920,
                1080,
                16.0f / 9.0f,
                {17, 44, 670, 377}},
        FitCase{"ratio 0 falls back to the pixel counts", 704, 421, false, 1920, 1080, 0.0f, {17, 44, 670, 377}},
        FitCase{"negative ratio falls back to the pixel counts",
                704,
                421,
                false,
                1920,
                1080,
                -1.0f,
                {17, 44, 670, 377}},
        FitCase{"NaN ratio falls back to the pixel counts", 704, 421, false, 1920, 1080, NAN_RATIO, {17, 44, 670, 377}},
        FitCase{"declared ratio wins over 4:3 pixels", 704, 421, false, 1440, 1080, 16.0f / 9.0f, {17, 44, 670, 377}},
        FitCase{"portrait frame in compact mode", 704, 421, true, 1080, 1920, 0.0f, {234, 0, 236, 421}},
        FitCase{"wide area in compact mode fills the width",
                700,
                400,
                true,
                1920,
                1080,
                16.0f / 9.0f,
                {0, 3, 700, 393}},
        FitCase{"client one row taller than the band: one-row area at the band",
                704,
                45,
                false,
                1920,
                1080,
                0.0f,
                {351, 44, 1, 1}},
        FitCase{"client shorter than the band: one-row area at the band",
                704,
                30,
                false,
                1920,
                1080,
                0.0f,
                {351, 44, 1, 1}},
        // W / a beyond the int32 range: bounded before conversion, so the height is filled and the
        // width truncates to nothing.
        FitCase{"tiny positive ratio overflowing int32", 704, 421, false, 1920, 1080, 1e-30f, {352, 44, 0, 377}},
        FitCase{"tiny positive ratio just inside int32", 704, 421, false, 1920, 1080, 1e-6f, {352, 44, 0, 377}},
        FitCase{"huge ratio gives a zero-height strip", 704, 421, false, 1920, 1080, 1e30f, {0, 232, 704, 0}}),
    CaseNamedByWhat());

TEST(PictureArea, IsNeverLowerThanOneRow) {
    struct Case {
        int32_t clientHeight;
        int32_t band;
        int32_t expected;
    };
    // The result is the client height minus the band, raised to 1 where that is lower: 46 - 44
    // gives 2, while 0 - 44 gives 1.
    const Case cases[] = {{421, 44, 377}, {45, 44, 1}, {46, 44, 2}, {44, 44, 1}, {0, 44, 1}, {0, 0, 1}, {400, 0, 400}};
    for (const Case& c : cases) {
        EXPECT_EQ(PictureAreaHeight(c.clientHeight, c.band), c.expected) << c.clientHeight << " " << c.band;
    }
    EXPECT_EQ(BandHeight(false), 44);
    EXPECT_EQ(BandHeight(true), 0);
}

TEST(BandLayout, SelectorAndPinButtonFollowTheClientWidth) {
    // Above the limits the selector is W - 144 wide and the button starts at W - 88. The limits
    // end at different widths: at 264 the selector reaches its minimum of 120 exactly, while the
    // button would be at 176 and is held at 180 until W is 268.
    struct Case {
        int32_t clientWidth;
        int32_t selectorWidth;
        int32_t buttonX;
    };
    // Minimised (0), the two clamps, and the usual widths where the right edges sit at W - 100 and W - 8.
    const Case cases[] = {{0, 120, 180},   {264, 120, 180}, {268, 124, 180},
                          {269, 125, 181}, {400, 256, 312}, {704, 560, 616}};
    for (const Case& c : cases) {
        const BandControls controls = BandControlsFor(c.clientWidth);
        EXPECT_EQ(controls.selector.x, 44) << c.clientWidth;
        EXPECT_EQ(controls.selector.y, 8) << c.clientWidth;
        EXPECT_EQ(controls.selector.width, c.selectorWidth) << c.clientWidth;
        EXPECT_EQ(controls.selector.height, 300) << c.clientWidth;
        EXPECT_EQ(controls.pinButton.x, c.buttonX) << c.clientWidth;
        EXPECT_EQ(controls.pinButton.y, 7) << c.clientWidth;
        EXPECT_EQ(controls.pinButton.width, 80) << c.clientWidth;
        EXPECT_EQ(controls.pinButton.height, 28) << c.clientWidth;
    }
}

}  // namespace
