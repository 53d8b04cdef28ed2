/*
 * Turns a 12-bit counter into 16 black or white cells and reads it back. WriteStamp and
 * DecodeStamp both go through StampBits, so they agree on the check; bit i is cell i, row by row.
 * No state is kept, so calls need no order.
 */
#include "bench/frame_stamp.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t BLACK = 0xFF000000;
// Channels this far from 0 or 255 mean the cell was read while the picture changed or was blended.
constexpr int CLEAR_MARGIN = 64;

// Counter 0x123 gives 3 + 6 + 5 = 14, and 14 ^ 0xA is 4, so its bits are 0x4123. The XOR gives
// counter 0 the check 10, so an all-black area is rejected.
uint32_t Check(uint32_t counter) {
    const uint32_t n0 = counter & 15, n1 = (counter >> 4) & 15, n2 = (counter >> 8) & 15;
    return ((n0 + 3 * n1 + 5 * n2) ^ 0xA) & 15;
}

}  // namespace

int StampCellSize(int height) {
    return std::max(64, height / 16);
}

uint16_t StampBits(uint32_t counter) {
    counter &= STAMP_COUNTER_LIMIT - 1;
    return static_cast<uint16_t>(counter | (Check(counter) << STAMP_COUNTER_BITS));
}

void WriteStamp(uint8_t* pixels, int width, int height, uint32_t counter) {
    const int cell = StampCellSize(height);
    const uint16_t bits = StampBits(counter);
    for (int r = 0; r < STAMP_ROWS; ++r) {
        for (int c = 0; c < STAMP_COLUMNS; ++c) {
            const uint32_t value = (bits >> (r * STAMP_COLUMNS + c)) & 1 ? WHITE : BLACK;
            const int right = std::min(width, (c + 1) * cell);
            for (int y = r * cell; y < std::min(height, (r + 1) * cell); ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * width * 4);
                // The max makes the range empty when a cell starts past the right edge.
                std::fill(row + c * cell, row + std::max(c * cell, right), value);
            }
        }
    }
}

bool DecodeStamp(const uint32_t* cellColours, uint32_t& counter) {
    uint32_t bits = 0;
    for (int i = 0; i < STAMP_ROWS * STAMP_COLUMNS; ++i) {
        const uint32_t colour = cellColours[i];
        int low = 0, high = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const int v = static_cast<int>((colour >> (8 * channel)) & 0xFF);
            low += v < CLEAR_MARGIN ? 1 : 0;
            high += v > 255 - CLEAR_MARGIN ? 1 : 0;
        }
        // All three channels must agree; the top byte is ignored.
        if (high == 3) {
            bits |= 1u << i;
        } else if (low != 3) {
            return false;
        }
    }
    counter = bits & (STAMP_COUNTER_LIMIT - 1);
    return StampBits(counter) == bits;
}
