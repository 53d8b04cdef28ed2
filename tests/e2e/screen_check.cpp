/*
 * Turns areas of the screen and lines of text drawn with GDI into Pixels that can be compared
 * value for value. Both take the same path: they are drawn into a ScreenBitmap and fetched with
 * Read(), so both pass through the screen's own pixel format before they meet. The counting
 * functions work on those values alone and need no device context.
 */
#include "tests/e2e/screen_check.h"

#include <cstdio>

#include "app/bitmap_header.h"

namespace {

// Reads a bitmap back as 32-bit top-down rows and turns its blue, green, red bytes into COLORREFs.
Pixels ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height) {
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    std::vector<DWORD> raw(static_cast<size_t>(width) * height);
    BITMAPINFO info = TopDownBitmapInfo(width, height);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), raw.data(), &info, DIB_RGB_COLORS);
    pixels.values.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const DWORD p = raw[i];
        // A 32-bit DIB pixel reads as 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so 0x002A8CD2
        // becomes 0x00D28C2A. The masks drop the fourth byte, which therefore cannot cause a
        // difference.
        pixels.values[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    return pixels;
}

// A bitmap compatible with the screen, selected into a memory context while it is drawn into, the way
// the viewer double-buffers.
class ScreenBitmap {
  public:
    ScreenBitmap(int width, int height)
        : width_(width),
          height_(height),
          screen_(GetDC(nullptr)),
          memory_(CreateCompatibleDC(screen_)),
          bitmap_(CreateCompatibleBitmap(screen_, width, height)),
          previous_(SelectObject(memory_, bitmap_)) {}
    ~ScreenBitmap() {
        // A bitmap cannot be deleted while it is selected, so the context's first bitmap goes back
        // in before the deletions.
        SelectObject(memory_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }
    ScreenBitmap(const ScreenBitmap&) = delete;
    ScreenBitmap& operator=(const ScreenBitmap&) = delete;

    HDC Screen() const { return screen_; }
    HDC Dc() const { return memory_; }

    // GetDIBits wants the bitmap selected out of every context.
    Pixels Read() const {
        SelectObject(memory_, previous_);
        Pixels pixels = ReadBitmap(memory_, bitmap_, width_, height_);
        SelectObject(memory_, bitmap_);
        return pixels;
    }

  private:
    int width_;
    int height_;
    HDC screen_;
    HDC memory_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

}  // namespace

Pixels CaptureScreen(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const ScreenBitmap bitmap(width, height);
    BitBlt(bitmap.Dc(), 0, 0, width, height, bitmap.Screen(), rect.left, rect.top, SRCCOPY);
    return bitmap.Read();
}

Pixels RenderTextLine(const std::wstring& text,
                      int fontHeight,
                      int weight,
                      COLORREF colour,
                      COLORREF background,
                      int width,
                      int height,
                      UINT format) {
    const ScreenBitmap bitmap(width, height);
    const HDC memory = bitmap.Dc();
    HBRUSH brush = CreateSolidBrush(background);
    RECT rect = {0, 0, width, height};
    FillRect(memory, &rect, brush);
    DeleteObject(brush);
    HFONT font = CreateFontW(fontHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    HGDIOBJ previousFont = SelectObject(memory, font);
    SetTextColor(memory, colour);
    SetBkMode(memory, TRANSPARENT);
    DrawTextW(memory, text.c_str(), -1, &rect, format);
    SelectObject(memory, previousFont);
    DeleteObject(font);
    return bitmap.Read();
}

size_t CountDifferences(const Pixels& a, const Pixels& b) {
    // This also keeps the loop below inside b.values. A 2 x 2 picture against a 3 x 1 one gives 4
    // + 3 = 7.
    if (a.width != b.width || a.height != b.height) {
        return a.values.size() + b.values.size();
    }
    size_t differences = 0;
    for (size_t i = 0; i < a.values.size(); ++i) {
        differences += a.values[i] != b.values[i] ? 1 : 0;
    }
    return differences;
}

size_t CountColour(const Pixels& pixels, COLORREF colour) {
    size_t count = 0;
    for (COLORREF value : pixels.values) {
        count += value == colour ? 1 : 0;
    }
    return count;
}

std::string ColourText(COLORREF colour) {
    char text[16];
    // Blue comes first: RGB(0x2A, 0x8C, 0xD2) prints as 0xD28C2A.
    std::snprintf(text, sizeof(text), "0x%06lX", static_cast<unsigned long>(colour));
    return text;
}
