/*
 * Works out how large a frame's pixel buffer is and where its image starts, paints it, and
 * recycles it. The byte count from FrameBufferBytes ties the steps together: it picks a spare
 * buffer or sizes a new one, bounds what FillFrame writes, and is stored again when the buffer is
 * handed back. The spares are shared by the whole process, and a mutex of their own guards them.
 */
#include "tests/ndi_double/frame_fill.h"

#include <mutex>
#include <vector>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t ROW_PADDING = 0xEE;

size_t Magnitude(int value) {
    // Widening to 64 bits before the negation keeps the lowest int defined: -2147483648 gives
    // 2147483648.
    return value < 0 ? static_cast<size_t>(-static_cast<int64_t>(value)) : static_cast<size_t>(value);
}

size_t Positive(int value) {
    return value > 0 ? static_cast<size_t>(value) : 0;
}

}  // namespace

size_t FrameBufferBytes(const FrameShape& shape) {
    const size_t rows = Positive(shape.yres);
    // A stride of 4 with 5 x 3 pixels still gets 20 bytes a row, 60 in all.
    const size_t rowBytes = std::max(Magnitude(shape.stride), 4 * Positive(shape.xres));
    // At least one byte, so every frame gets its own pointer even when it is empty.
    return std::max<size_t>(rowBytes * rows, 1);
}

size_t FrameDataOffset(const FrameShape& shape) {
    if (shape.stride >= 0 || shape.yres <= 1) {
        return 0;
    }
    // With stride -20 and 4 rows this is 60, so adding y * stride walks from 60 down to 0.
    return Magnitude(shape.stride) * (static_cast<size_t>(shape.yres) - 1);
}

void PatternPixel(int x, int y, uint32_t solidPixel, uint8_t out[4]) {
    if (solidPixel != 0) {
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<uint8_t>(solidPixel >> (8 * i));
        }
        return;
    }
    out[0] = static_cast<uint8_t>(x & 0xFF);
    out[1] = static_cast<uint8_t>(y & 0xFF);
    // At (300, 259) the bytes are 0x2C, 0x03 and 0x11; the pattern repeats every 4096 pixels.
    out[2] = static_cast<uint8_t>(((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
    out[3] = 0x7F;
}

void FillFrame(uint8_t* buffer, size_t bytes, const FrameShape& shape, uint32_t solidPixel) {
    // Padding goes in first; the pixels then overwrite all but the row tails.
    std::memset(buffer, ROW_PADDING, bytes);
    const size_t step = Magnitude(shape.stride);
    const size_t width = Positive(shape.xres);
    const int rows = shape.yres > 0 ? shape.yres : 0;
    for (int memoryRow = 0; memoryRow < rows; ++memoryRow) {
        const int y = shape.stride < 0 ? rows - 1 - memoryRow : memoryRow;
        const size_t start = step * static_cast<size_t>(memoryRow);
        // With a stride below 4 * xres the rows overlap; the later row wins, and nothing is written past the end.
        const size_t pixels = start >= bytes ? 0 : std::min(width, (bytes - start) / 4);
        uint8_t* row = buffer + start;
        for (size_t x = 0; x < pixels; ++x) {
            PatternPixel(static_cast<int>(x), y, solidPixel, row + 4 * x);
        }
    }
}

uint32_t Fnv1a32(const char* text) {
    uint32_t hash = 2166136261u;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        hash ^= static_cast<uint8_t>(*p);
        hash *= 16777619u;
    }
    return hash;
}

namespace {

constexpr size_t MAX_SPARE_FRAME_BUFFERS = 3;
// Huge frames are rare and would pin hundreds of megabytes in the program's process.
constexpr size_t MAX_SPARE_FRAME_BUFFER_BYTES = 64u * 1024 * 1024;

struct SpareBuffer {
    size_t bytes;
    std::unique_ptr<uint8_t[]> buffer;
};

std::mutex g_sparesMutex;
std::vector<SpareBuffer> g_spares;

}  // namespace

std::unique_ptr<uint8_t[]> TakeFrameBuffer(size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(g_sparesMutex);
        for (auto it = g_spares.begin(); it != g_spares.end(); ++it) {
            // Only an exact size matches. The old pixels are still in it, and a new buffer is
            // uninitialised too, so the caller must fill either.
            if (it->bytes == bytes) {
                std::unique_ptr<uint8_t[]> buffer = std::move(it->buffer);
                g_spares.erase(it);
                return buffer;
            }
        }
    }
    return std::unique_ptr<uint8_t[]>(new uint8_t[bytes]);
}

void KeepFrameBuffer(std::unique_ptr<uint8_t[]> buffer, size_t bytes) {
    if (!buffer || bytes > MAX_SPARE_FRAME_BUFFER_BYTES) {
        return;
    }
    // Declared before the lock, so the old buffer is freed after the mutex is released.
    std::unique_ptr<uint8_t[]> dropped;
    std::lock_guard<std::mutex> lock(g_sparesMutex);
    if (g_spares.size() == MAX_SPARE_FRAME_BUFFERS) {
        dropped = std::move(g_spares.front().buffer);  // the oldest goes
        g_spares.erase(g_spares.begin());
    }
    g_spares.push_back({bytes, std::move(buffer)});
}

void ReleaseFrameBuffers() {
    // Destroyed after the lock for the same reason.
    std::vector<SpareBuffer> released;
    std::lock_guard<std::mutex> lock(g_sparesMutex);
    released.swap(g_spares);
}
