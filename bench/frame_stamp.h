// A frame counter drawn into the top-left corner of a BGRX frame as black and white cells, big enough
// to be read back from the screen after the viewer has scaled the frame down.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int STAMP_COLUMNS = 8;
constexpr int STAMP_ROWS = 2;
constexpr int STAMP_COUNTER_BITS = 12;
constexpr uint32_t STAMP_COUNTER_LIMIT = 1u << STAMP_COUNTER_BITS;

// Side of one cell in frame pixels for a frame `height` rows high.
int StampCellSize(int height);

// The 16 cell values for `counter` (below STAMP_COUNTER_LIMIT): 12 counter bits and a 4-bit check.
uint16_t StampBits(uint32_t counter);

// Writes the cells into packed BGRX rows `width` pixels wide.
void WriteStamp(uint8_t* pixels, int width, int height, uint32_t counter);

// Reads the counter back from the centre pixel of each cell, 32-bit colours in any channel order,
// in cell order, row 0 first. False when a cell is neither clearly black nor clearly white
// or the check does not match (a torn or blended read, or no stamp at all).
bool DecodeStamp(const uint32_t* cellColours, uint32_t& counter);
