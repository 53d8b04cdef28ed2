#include "app/window_layout.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

BandControls BandControlsFor(int32_t clientWidth) {
    BandControls controls;
    controls.selector = {44, 8, std::max(120, clientWidth - 144), 300};
    controls.pinButton = {std::max(180, clientWidth - 88), 7, 80, 28};
    return controls;
}

int32_t BandHeight(bool compact) {
    return compact ? 0 : SELECTOR_BAND_HEIGHT;
}

int32_t PictureAreaHeight(int32_t clientHeight, int32_t band) {
    const int32_t vh = clientHeight - band;
    return vh > 1 ? vh : 1;
}

float DisplayAspectRatio(int32_t width, int32_t height, float aspectRatio) {
    if (aspectRatio > 0.0f) {  // false for NaN as well
        return aspectRatio;
    }
    return static_cast<float>(width) / static_cast<float>(height);
}

PixelRect FitPicture(int32_t clientWidth,
                     int32_t clientHeight,
                     int32_t band,
                     int32_t frameWidth,
                     int32_t frameHeight,
                     float aspectRatio) {
    const int32_t vh = PictureAreaHeight(clientHeight, band);
    const float a = DisplayAspectRatio(frameWidth, frameHeight, aspectRatio);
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

bool FrameIsFreshAt(const std::shared_ptr<const VideoFrame>& frame, int64_t nowNs) {
    return frame && nowNs - frame->receivedAt < FRESH_FRAME_NS;
}
