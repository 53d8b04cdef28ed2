#include "app/window_layout.h"

#include <algorithm>
#include <cmath>

#include "receiver/frame_acceptance.h"

namespace {

// The largest float below 2^31: every value up to it converts to int32_t without overflow.
constexpr float INT32_FLOAT_LIMIT = 2147483520.0f;

// Truncation toward zero, bounded to int32_t first: a tiny positive ratio can make W / a exceed the
// int32_t range, and converting such a float is undefined. NaN counts as 0.
int32_t TruncateToPixels(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, -INT32_FLOAT_LIMIT, INT32_FLOAT_LIMIT));
}

// The band's two controls. Creation and WM_SIZE share the left edge, the top and the height; the first
// WM_SIZE replaces the creation widths before the window is seen.
constexpr int32_t SELECTOR_X = 44;
constexpr int32_t SELECTOR_Y = 8;
// For a drop-down list this is the height with the list open; the closed field follows the font.
constexpr int32_t SELECTOR_DROPPED_HEIGHT = 300;
constexpr int32_t SELECTOR_CREATED_WIDTH = 440;
constexpr int32_t SELECTOR_MIN_WIDTH = 120;
constexpr int32_t SELECTOR_RIGHT_GAP = 100;  // from the selector's right edge to the client's
constexpr int32_t PIN_BUTTON_Y = 7;
constexpr int32_t PIN_BUTTON_HEIGHT = 28;
constexpr int32_t PIN_BUTTON_CREATED_X = 580;
constexpr int32_t PIN_BUTTON_CREATED_WIDTH = 112;
constexpr int32_t PIN_BUTTON_WIDTH = 80;
constexpr int32_t PIN_BUTTON_MIN_X = 180;
constexpr int32_t PIN_BUTTON_RIGHT_GAP = 8;

}  // namespace

BandControls BandControlsAtCreation() {
    BandControls controls;
    controls.selector = {SELECTOR_X, SELECTOR_Y, SELECTOR_CREATED_WIDTH, SELECTOR_DROPPED_HEIGHT};
    controls.pinButton = {PIN_BUTTON_CREATED_X, PIN_BUTTON_Y, PIN_BUTTON_CREATED_WIDTH, PIN_BUTTON_HEIGHT};
    return controls;
}

BandControls BandControlsFor(int32_t clientWidth) {
    BandControls controls;
    controls.selector = {SELECTOR_X, SELECTOR_Y,
                         std::max(SELECTOR_MIN_WIDTH, clientWidth - SELECTOR_RIGHT_GAP - SELECTOR_X),
                         SELECTOR_DROPPED_HEIGHT};
    controls.pinButton = {std::max(PIN_BUTTON_MIN_X, clientWidth - PIN_BUTTON_RIGHT_GAP - PIN_BUTTON_WIDTH),
                          PIN_BUTTON_Y, PIN_BUTTON_WIDTH, PIN_BUTTON_HEIGHT};
    return controls;
}

int32_t BandHeight(bool compact) {
    return compact ? 0 : SELECTOR_BAND_HEIGHT;
}

int32_t PictureAreaHeight(int32_t clientHeight, int32_t band) {
    const int32_t vh = clientHeight - band;
    return vh > 1 ? vh : 1;
}

PixelRect FitPicture(int32_t clientWidth,
                     int32_t clientHeight,
                     int32_t band,
                     int32_t frameWidth,
                     int32_t frameHeight,
                     float aspectRatio) {
    const int32_t vh = PictureAreaHeight(clientHeight, band);
    const float a = FrameAspectRatio(aspectRatio, frameWidth, frameHeight);
    // Fill the width; when that is too tall, fill the height instead. The shape is the declared
    // ratio, not the pixel counts.
    int32_t dw = clientWidth;
    int32_t dh = TruncateToPixels(static_cast<float>(clientWidth) / a);
    if (dh > vh) {
        dh = vh;
        dw = TruncateToPixels(static_cast<float>(vh) * a);
    }
    return {(clientWidth - dw) / 2, band + (vh - dh) / 2, dw, dh};
}
