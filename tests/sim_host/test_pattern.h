// The simulated host's pictures: a moving test pattern seen through a camera that the viewer steers, or a
// solid colour for pixel checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the viewport's camera looks: the world point at the frame's centre and the magnification.
struct CameraView {
    double x = 0.0;
    double y = 0.0;
    double zoom = 1.0;
};

// The host's camera modes as it reads them from a command.
constexpr int32_t MODE_LOOK = 1;
constexpr int32_t MODE_PAN = 2;
constexpr int32_t MODE_ORBIT = 3;
constexpr int32_t MODE_ZOOM = 4;

constexpr double MIN_ZOOM = 0.125;
constexpr double MAX_ZOOM = 8.0;

// Look and orbit turn the camera (the scene moves against the drag), pan drags the scene along, zoom
// magnifies by 1.25 per notch; other modes change nothing.
void ApplyCameraCommand(CameraView& view, int32_t mode, float dx, float dy);

struct FrameLayout {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one image row to the next in memory; negative: bottom-up
};

// Bytes a frame of this layout takes: |stride| * height.
size_t FrameBytes(const FrameLayout& layout);

// Offset of image row `y` in the buffer.
size_t RowOffset(const FrameLayout& layout, int y);

// The 4 bytes blue, green, red, 0xFF of a 0xRRGGBB colour, as one little-endian value.
uint32_t SolidPixel(uint32_t rgb);

// Fills `buffer` (FrameBytes long): the image rows above height / 2 with `upper`, the others with `lower`
// (the same value for one solid colour; two show whether rows arrive upside down). Row bytes past
// 4 * width are filled with PADDING_BYTES over and over, so a reader that ignores the stride shows stripes.
void RenderSolid(const FrameLayout& layout, uint32_t upper, uint32_t lower, uint8_t* buffer);

// Fills `buffer`: the world grid, checker cells, axes and a ring around the origin as `view` sees them,
// with a bar that sweeps across the frame as `frameIndex` grows.
void RenderPattern(const FrameLayout& layout, const CameraView& view, int64_t frameIndex, uint8_t* buffer);

constexpr uint8_t PADDING_BYTES[4] = {0xFF, 0x00, 0xFF, 0xFF};
