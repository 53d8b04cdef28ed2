#include "tests/e2e/screen_check.h"

#include <cstdio>

namespace {

// Reads a bitmap back as 32-bit top-down rows and turns its blue, green, red bytes into COLORREFs.
Pixels ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height) {
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    std::vector<DWORD> raw(static_cast<size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), raw.data(), &info, DIB_RGB_COLORS);
    pixels.values.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const DWORD p = raw[i];
        pixels.values[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    return pixels;
}

}  // namespace

Pixels CaptureScreen(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);
    Pixels pixels = ReadBitmap(memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

Pixels RenderTextLine(const std::wstring& text,
                      int fontHeight,
                      int weight,
                      COLORREF colour,
                      COLORREF background,
                      int width,
                      int height,
                      UINT format) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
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
    SelectObject(memory, previousBitmap);
    Pixels pixels = ReadBitmap(memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

size_t CountDifferences(const Pixels& a, const Pixels& b) {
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
    std::snprintf(text, sizeof(text), "0x%06lX", static_cast<unsigned long>(colour));
    return text;
}
