// Reading back what the viewer put on the screen, and drawing what it should look like to compare.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Pixels of a rectangle, as COLORREF values (0x00BBGGRR), row by row from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> values;

    COLORREF At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// The screen's pixels inside `rect` (screen coordinates).
Pixels CaptureScreen(const RECT& rect);

// One line of text as the viewer draws it: a Segoe UI font of `fontHeight` (negative: character height)
// and `weight`, ClearType, transparent over `background`, into a `width` x `height` rectangle with the
// DrawTextW `format`. Drawn into a bitmap compatible with the screen, the way the viewer double-buffers.
Pixels RenderTextLine(const std::wstring& text,
                      int fontHeight,
                      int weight,
                      COLORREF colour,
                      COLORREF background,
                      int width,
                      int height,
                      UINT format);

// How many pixels differ; sizes that differ count every pixel.
size_t CountDifferences(const Pixels& a, const Pixels& b);

// How many pixels of `pixels` have the value `colour`.
size_t CountColour(const Pixels& pixels, COLORREF colour);

// "0xBBGGRR" for messages.
std::string ColourText(COLORREF colour);
