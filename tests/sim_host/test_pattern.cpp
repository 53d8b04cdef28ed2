/*
 * Draws the simulated host's frames into a caller's buffer and moves the camera they are seen
 * through. ApplyCameraCommand changes a CameraView, which RenderPattern then uses to map each
 * frame pixel to a world point and pick its colour; RenderSolid needs no camera. Both renderers
 * find their rows through RowOffset and finish each with FillPadding, so the buffer must hold
 * FrameBytes for the same layout. Nothing is kept between calls.
 */
#include "tests/sim_host/test_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A drag of one window pixel moves the world about as far as the picture's scale-down makes it look right.
constexpr double WORLD_PER_DRAG_PIXEL = 2.0;
constexpr double ZOOM_PER_NOTCH = 1.25;
constexpr int CELL = 64;
constexpr int RING_RADIUS = 160;
constexpr int RING_WIDTH = 8;
constexpr int BAR_WIDTH = 24;
constexpr int BAR_PIXELS_PER_FRAME = 8;

// Alpha goes in the top byte and blue in the lowest, the order StorePixel writes out: Bgr(0, 229,
// 255) is 0xFF00E5FF.
constexpr uint32_t Bgr(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

constexpr uint32_t CELL_DARK = Bgr(22, 30, 46);
constexpr uint32_t CELL_LIGHT = Bgr(38, 54, 80);
constexpr uint32_t GRID = Bgr(90, 120, 160);
constexpr uint32_t AXIS_X = Bgr(220, 60, 60);
constexpr uint32_t AXIS_Y = Bgr(60, 200, 90);
constexpr uint32_t RING = Bgr(255, 190, 0);
constexpr uint32_t BAR = Bgr(0, 229, 255);

// The % operator keeps the dividend's sign, so -1 % 64 is -1; this gives 63. The modulus must be
// positive.
int FloorMod(int value, int modulus) {
    const int m = value % modulus;
    return m < 0 ? m + modulus : m;
}

// Rounds down where / rounds towards zero: -1 gives cell -1, not 0. Otherwise the cells on both
// sides of the origin would merge into one of double width.
int FloorDiv(int value, int divisor) {
    return (value - FloorMod(value, divisor)) / divisor;
}

// Writing single bytes fixes the order in memory and needs no alignment, as a stride such as 402
// puts rows at addresses that are not multiples of 4.
void StorePixel(uint8_t* p, uint32_t pixel) {
    p[0] = static_cast<uint8_t>(pixel);
    p[1] = static_cast<uint8_t>(pixel >> 8);
    p[2] = static_cast<uint8_t>(pixel >> 16);
    p[3] = static_cast<uint8_t>(pixel >> 24);
}

// Pixels that fit in a row: a stride shorter than 4 * width holds fewer.
int PixelsPerRow(const FrameLayout& layout) {
    const int rowBytes = std::abs(layout.stride);
    return std::min(layout.width, rowBytes / 4);
}

void FillPadding(const FrameLayout& layout, uint8_t* row) {
    const int rowBytes = std::abs(layout.stride);
    for (int i = PixelsPerRow(layout) * 4; i < rowBytes; ++i) {
        row[i] = PADDING_BYTES[i % 4];
    }
}

}  // namespace

void ApplyCameraCommand(CameraView& view, int32_t mode, float dx, float dy) {
    // Dividing by the zoom keeps the shift on screen constant: a drag of 10 is 20 world units at
    // zoom 1 and 10 at zoom 2, both 20 frame pixels.
    const double stepX = dx * WORLD_PER_DRAG_PIXEL / view.zoom;
    const double stepY = dy * WORLD_PER_DRAG_PIXEL / view.zoom;
    switch (mode) {
        case MODE_LOOK:
        case MODE_ORBIT:
            view.x += stepX;
            view.y += stepY;
            break;
        case MODE_PAN:
            view.x -= stepX;
            view.y -= stepY;
            break;
        case MODE_ZOOM:
            // A NaN or huge notch count must not leave the view unusable.
            if (std::isfinite(dx)) {
                // Limiting the notches first keeps the power finite; the outer clamp then holds
                // the zoom in range.
                view.zoom =
                    std::clamp(view.zoom * std::pow(ZOOM_PER_NOTCH, std::clamp(dx, -64.0f, 64.0f)), MIN_ZOOM, MAX_ZOOM);
            }
            break;
        default:
            break;
    }
}

size_t FrameBytes(const FrameLayout& layout) {
    return static_cast<size_t>(std::abs(layout.stride)) * static_cast<size_t>(std::max(layout.height, 0));
}

size_t RowOffset(const FrameLayout& layout, int y) {
    // Bottom-up, row 0 of 180 starts 179 strides in. `y` must lie within 0..height - 1.
    const size_t row = layout.stride >= 0 ? static_cast<size_t>(y) : static_cast<size_t>(layout.height - 1 - y);
    return row * static_cast<size_t>(std::abs(layout.stride));
}

uint32_t SolidPixel(uint32_t rgb) {
    return 0xFF000000u | (rgb & 0x00FFFFFFu);
}

void RenderSolid(const FrameLayout& layout, uint32_t upper, uint32_t lower, uint8_t* buffer) {
    const int pixels = PixelsPerRow(layout);
    for (int y = 0; y < layout.height; ++y) {
        uint8_t* row = buffer + RowOffset(layout, y);
        const uint32_t pixel = y < layout.height / 2 ? upper : lower;
        for (int x = 0; x < pixels; ++x) {
            StorePixel(row + 4 * x, pixel);
        }
        FillPadding(layout, row);
    }
}

// Later layers paint over earlier ones: cells, grid, ring, x axis, y axis, bar.
void RenderPattern(const FrameLayout& layout, const CameraView& view, int64_t frameIndex, uint8_t* buffer) {
    const int pixels = PixelsPerRow(layout);
    // World coordinates of every column, once per frame rather than once per pixel.
    std::vector<int> worldX(static_cast<size_t>(std::max(pixels, 0)));
    for (int x = 0; x < pixels; ++x) {
        // Rounding down keeps world columns equally wide across zero; a plain cast would make
        // column 0 twice as wide.
        worldX[x] = static_cast<int>(std::floor((x - layout.width / 2.0) / view.zoom + view.x));
    }
    // Widths are in world units, so lines stay visible when zoomed out: at zoom 0.125 a line is 16
    // units, or 2 frame pixels.
    const int line = std::max(1, static_cast<int>(2.0 / view.zoom));
    const int axis = std::max(2, static_cast<int>(4.0 / view.zoom));
    const int sweep = layout.width + BAR_WIDTH;
    // Frame 0 puts the bar at -24, just outside the left edge, and frame 10 at 56. At width 320 it
    // starts over after 344 / 8 = 43 frames.
    const int barLeft = static_cast<int>((frameIndex * BAR_PIXELS_PER_FRAME) % sweep) - BAR_WIDTH;
    // Comparing squared distances avoids a square root per pixel; the bounds are 156 and 164
    // squared.
    const long long ringInner = static_cast<long long>(RING_RADIUS - RING_WIDTH / 2) * (RING_RADIUS - RING_WIDTH / 2);
    const long long ringOuter = static_cast<long long>(RING_RADIUS + RING_WIDTH / 2) * (RING_RADIUS + RING_WIDTH / 2);

    for (int y = 0; y < layout.height; ++y) {
        uint8_t* row = buffer + RowOffset(layout, y);
        const int wy = static_cast<int>(std::floor((y - layout.height / 2.0) / view.zoom + view.y));
        const int cellY = FloorDiv(wy, CELL);
        const bool gridRow = FloorMod(wy, CELL) < line;
        const bool axisRow = std::abs(wy) < axis;
        for (int x = 0; x < pixels; ++x) {
            const int wx = worldX[x];
            uint32_t pixel = ((FloorDiv(wx, CELL) + cellY) & 1) ? CELL_LIGHT : CELL_DARK;
            if (gridRow || FloorMod(wx, CELL) < line) {
                pixel = GRID;
            }
            const long long r2 = static_cast<long long>(wx) * wx + static_cast<long long>(wy) * wy;
            if (r2 >= ringInner && r2 <= ringOuter) {
                pixel = RING;
            }
            if (axisRow) {
                pixel = AXIS_X;
            }
            if (std::abs(wx) < axis) {
                pixel = AXIS_Y;
            }
            // Tested in frame columns rather than world ones, so the camera does not move the bar.
            if (x >= barLeft && x < barLeft + BAR_WIDTH) {
                pixel = BAR;
            }
            StorePixel(row + 4 * x, pixel);
        }
        FillPadding(layout, row);
    }
}
