/*
 * Checks the input arithmetic on plain integers, with no window or messages involved. Two helpers
 * pack signed values into message words, and table-driven tests pass them, or plain positions and
 * flags, to the rule functions. The tables concentrate on the edges: negative coordinates, the
 * first row below the band, competing modifier keys and the limits of 16 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "app/input_rules.h"

namespace {

// A packed lParam as Windows fills it: the two 16-bit words, sign-extended to 64 bits as the system does.
intptr_t PackPosition(int16_t x, int16_t y) {
    // The casts to uint16_t stop a negative x from spreading its sign bits over y: (-3, -10) packs
    // to 0xFFF6FFFD.
    const uint32_t packed = static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    // Going through int32_t is what copies the top bit of y into the upper half of a 64-bit value.
    return static_cast<intptr_t>(static_cast<int32_t>(packed));
}

// The turn goes in the high word and the key flags in the low one: 120 with flags 0x000C gives
// 0x0078000C. The result is not sign-extended.
uintptr_t PackWheel(int16_t delta, uint16_t keyFlags) {
    const uint32_t packed = keyFlags | (static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16);
    return packed;
}

TEST(MousePositionFromMessage, ReadsBothWordsAsSignedValues) {
    struct Case {
        int16_t x, y;
    };
    // Negative values come with the capture held and the cursor left of or above the client area.
    const Case cases[] = {{100, 200}, {0, 0}, {-3, -10}, {-1, 44}, {32767, -32768}, {-32768, 32767}};
    for (const Case& c : cases) {
        const MousePosition p = PositionFromLParam(PackPosition(c.x, c.y));
        EXPECT_EQ(p.x, c.x) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.y) << c.x << "," << c.y;
    }
    // Bits above the two words carry nothing.
    const MousePosition high = PositionFromLParam(static_cast<intptr_t>(0x12345678) << 32 | 0x00C80064);
    // 0x0064 is 100 and 0x00C8 is 200; the 0x12345678 above them must not leak into either value.
    EXPECT_EQ(high.x, 100);
    EXPECT_EQ(high.y, 200);
}

TEST(SelectorBand, PressesAndWheelTurnsAboveItsLowerEdgeAreOnTheBand) {
    struct Case {
        int32_t y;
        int32_t band;
        bool onBand;
    };
    // The edge itself is already outside the band: with height 44, row 43 is on it and row 44 is
    // not. With height 0 only negative rows remain on it.
    const Case cases[] = {
        {43, 44, true},   {44, 44, false},   {0, 44, true}, {-5, 44, true},  // above the client area with the capture
        {400, 44, false}, {5000, 44, false}, {0, 0, false}, {-1, 0, true},   // compact: everything below the caption
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointIsOnBand(c.y, c.band), c.onBand) << "y " << c.y << " band " << c.band;
    }
}

TEST(DragMode, MiddleButtonOrShiftPansCtrlOrbitsElseLook) {
    constexpr uintptr_t MK_LBUTTON_FLAG = 0x0001;
    constexpr uintptr_t MK_RBUTTON_FLAG = 0x0002;
    constexpr uintptr_t MK_MBUTTON_FLAG = 0x0010;
    struct Case {
        const char* what;
        bool middle;
        uintptr_t flags;
        CameraMode mode;
    };
    // Shift wins over Ctrl, and a middle press pans whatever the keys. The `middle` argument names
    // the button just pressed; the middle-button bit in the flags only says it is held and does
    // not change the mode.
    const Case cases[] = {
        {"left plain", false, MK_LBUTTON_FLAG, CameraMode::Look},
        {"left with Ctrl", false, MK_LBUTTON_FLAG | KEY_FLAG_CONTROL, CameraMode::Orbit},
        {"left with Shift", false, MK_LBUTTON_FLAG | KEY_FLAG_SHIFT, CameraMode::Pan},
        {"left with Shift and Ctrl", false, MK_LBUTTON_FLAG | KEY_FLAG_SHIFT | KEY_FLAG_CONTROL, CameraMode::Pan},
        {"middle plain", true, MK_MBUTTON_FLAG, CameraMode::Pan},
        {"middle with Ctrl", true, MK_MBUTTON_FLAG | KEY_FLAG_CONTROL, CameraMode::Pan},
        {"left while the middle button is held", false, MK_LBUTTON_FLAG | MK_MBUTTON_FLAG, CameraMode::Look},
        {"left with the right button held", false, MK_LBUTTON_FLAG | MK_RBUTTON_FLAG, CameraMode::Look},
        {"left with Ctrl while the middle button is held", false, MK_LBUTTON_FLAG | MK_MBUTTON_FLAG | KEY_FLAG_CONTROL,
         CameraMode::Orbit},
        {"no flags at all", false, 0, CameraMode::Look},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseDragMode(c.middle, c.flags), c.mode) << c.what;
    }
}

TEST(DragDelta, IsTheDifferenceFromThePreviousPosition) {
    struct Case {
        MousePosition from, to;
        float dx, dy;
    };
    const Case cases[] = {
        {{100, 200}, {97, 210}, -3.0f, 10.0f},
        {{100, 200}, {100, 200}, 0.0f, 0.0f},                     // a move in place still sends 0, 0
        {{10, 50}, {-5, -20}, -15.0f, -70.0f},                    // outside the client area with the capture
        {{-32768, 32767}, {32767, -32768}, 65535.0f, -65535.0f},  // beyond 16 bits: no wrap
    };
    for (const Case& c : cases) {
        const DragDelta d = DragDeltaBetween(c.from, c.to);
        // Exact comparison holds even for the widest case, 32767 - (-32768) = 65535, which a float
        // represents exactly.
        EXPECT_EQ(d.dx, c.dx);
        EXPECT_EQ(d.dy, c.dy);
    }
}

TEST(WheelNotches, AreTheSignedHighWordOverOneHundredTwenty) {
    struct Case {
        int16_t delta;
        uint16_t keyFlags;
        float notches;
    };
    // The last row, about -273.07, has no exact float value, so its expectation is written as the
    // float division itself.
    const Case cases[] = {
        {120, 0, 1.0f},    {-120, 0, -1.0f},
        {-240, 0, -2.0f},  {30, 0, 0.25f},
        {-30, 0, -0.25f},  {120, 0x0004 | 0x0008, 1.0f},  // key flags in the low word are ignored
        {0, 0x0001, 0.0f}, {-32768, 0, -32768.0f / 120.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WheelNotches(PackWheel(c.delta, c.keyFlags)), c.notches) << c.delta;
    }
}

}  // namespace
