// Pixel buffers of scripted frames: their size, where the program's pointer goes, and what they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// What a frame record says about its pixels, wherever the frame comes from.
struct FrameShape {
    int xres = 0;
    int yres = 0;
    int stride = 0;
    uint32_t fourCC = 0;
    float aspect = 0.0f;
};

// Bytes to allocate for a frame: |stride| rows of yres, but never less than packed rows so a program that
// reads 4 * xres per row from a too-small stride stays inside the buffer.
size_t FrameBufferBytes(const FrameShape& shape);

// Offset from the buffer's start to the pointer handed out: a negative stride points at the last row in
// memory, bottom-up as the runtime does it.
size_t FrameDataOffset(const FrameShape& shape);

// The four bytes of pixel (x, y), counted in image rows: `solidPixel` little-endian, or with 0 the
// coordinate pattern B = x, G = y, R = high nibbles of x and y, A = 0x7F.
void PatternPixel(int x, int y, uint32_t solidPixel, uint8_t out[4]);

// Fills a buffer of FrameBufferBytes: image rows in memory order as the stride says, row bytes past
// 4 * xres set to 0xEE.
void FillFrame(uint8_t* buffer, size_t bytes, const FrameShape& shape, uint32_t solidPixel);

// 32-bit FNV-1a of the bytes up to the terminator; NULL hashes like the empty text.
uint32_t Fnv1a32(const char* text);

// A buffer for a frame of `bytes`: a spare one of that size when one was handed back, else a new one.
// Fresh pages for every large frame would cost more than the copy and swamp what benchmarks measure.
std::unique_ptr<uint8_t[]> TakeFrameBuffer(size_t bytes);

// Keeps a freed frame's buffer for the next frame of its size; a few at most.
void KeepFrameBuffer(std::unique_ptr<uint8_t[]> buffer, size_t bytes);

// Frees the kept buffers: a receiver's source changed, so frames of their size may not come again.
void ReleaseFrameBuffers();
