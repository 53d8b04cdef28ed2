// The header that describes a picture held as tightly packed 32-bit rows, blue byte first, top row first:
// a frame's pixels for StretchDIBits, and a screen read-back for GetDIBits.
#pragma once

#include <windows.h>

inline BITMAPINFO TopDownBitmapInfo(LONG width, LONG height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
