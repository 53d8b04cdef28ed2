// Geometry of the client area: the band's controls, the picture area and the fitted picture. Pure.
#pragma once

#include <cstdint>

constexpr int32_t SELECTOR_BAND_HEIGHT = 44;

struct PixelRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct BandControls {
    PixelRect selector;
    PixelRect pinButton;
};

// Where WM_CREATE first puts the selector and the pin button.
BandControls BandControlsAtCreation();

// Where WM_SIZE puts the selector and the pin button for a client width.
BandControls BandControlsFor(int32_t clientWidth);

// 0 in compact mode, else SELECTOR_BAND_HEIGHT.
int32_t BandHeight(bool compact);

// The picture area's height under the band, never below 1.
int32_t PictureAreaHeight(int32_t clientHeight, int32_t band);

// The picture rectangle for a frame shown at FrameAspectRatio, centred in the picture area
// {0, band, clientWidth, band + vh}.
PixelRect FitPicture(int32_t clientWidth,
                     int32_t clientHeight,
                     int32_t band,
                     int32_t frameWidth,
                     int32_t frameHeight,
                     float aspectRatio);
