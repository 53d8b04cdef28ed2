#include "app/paint.h"

// WIN32_LEAN_AND_MEAN leaves out the COM types that the GDI+ headers use.
#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/bitmap_header.h"
#include "app/window_globals.h"
#include "app/window_layout.h"
#include "camera/camera_control.h"
#include "common/utf8.h"

namespace {

constexpr wchar_t WAITING_TITLE[] = L"WAITING FOR SIGNAL";
constexpr wchar_t STALE_FRAME_TEXT[] = L"No recent video frames";
constexpr int ICON_X = 8;
constexpr int ICON_Y = 7;
constexpr int ICON_SIZE = 28;
constexpr int TEXT_MARGIN = 20;

class PaintScope {
  public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd) { hdc_ = BeginPaint(hwnd, &paint_); }
    ~PaintScope() { EndPaint(hwnd_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const { return hdc_; }

  private:
    HWND hwnd_;
    PAINTSTRUCT paint_ = {};
    HDC hdc_;
};

// One GDI object made for this paint, released by `Release` when the scope ends.
template <typename Handle, BOOL(WINAPI* Release)(Handle)>
class GdiObject {
  public:
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() { Release(handle_); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    Handle Get() const { return handle_; }

  private:
    Handle handle_;
};

BOOL WINAPI ReleaseBrush(HBRUSH brush) {
    return DeleteObject(brush);
}

using MemoryDc = GdiObject<HDC, DeleteDC>;
using SolidBrush = GdiObject<HBRUSH, ReleaseBrush>;

// A bitmap made for and selected into a memory context; the previous bitmap goes back in before it is deleted.
class SelectedBitmap {
  public:
    SelectedBitmap(HDC compatibleWith, HDC memoryDc, int width, int height)
        : memoryDc_(memoryDc), bitmap_(CreateCompatibleBitmap(compatibleWith, width, height)) {
        previous_ = SelectObject(memoryDc_, bitmap_);
    }
    ~SelectedBitmap() {
        SelectObject(memoryDc_, previous_);
        DeleteObject(bitmap_);
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;

  private:
    HDC memoryDc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

void FillArea(HDC hdc, int left, int top, int right, int bottom, HBRUSH brush) {
    const RECT rect = {left, top, right, bottom};
    FillRect(hdc, &rect, brush);
}

void DrawBandIcon(HDC hdc) {
    // The graphics object is made and deleted even when the image did not load; drawing it then draws nothing.
    Gdiplus::Graphics graphics(hdc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.DrawImage(g_icon, ICON_X, ICON_Y, ICON_SIZE, ICON_SIZE);
}

void DrawFrame(HDC hdc, const VideoFrame& frame, int clientWidth, int clientHeight, int band) {
    const PixelRect picture = FitPicture(clientWidth, clientHeight, band, frame.width, frame.height, frame.aspectRatio);
    const BITMAPINFO info = TopDownBitmapInfo(frame.width, frame.height);
    SetStretchBltMode(hdc, HALFTONE);
    SetBrushOrgEx(hdc, 0, 0, nullptr);  // HALFTONE needs the brush origin reset after the mode is set
    // Straight from the shared buffer: the frame is never changed once published, so no copy is needed.
    StretchDIBits(hdc, picture.x, picture.y, picture.width, picture.height, 0, 0, frame.width, frame.height,
                  frame.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void DrawWaitingStatus(HDC hdc, int clientWidth, int band, int vh, bool holdsFrame) {
    const int cy = band + vh / 2;
    const RECT titleLine = {TEXT_MARGIN, cy - 30, clientWidth - TEXT_MARGIN, cy};
    DrawTextLine(hdc, WAITING_TITLE, titleLine, g_titleFont, TITLE_TEXT_COLOR, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // A held frame here is a stale one; the receiver's status speaks only while none is held.
    const std::wstring status = holdsFrame ? std::wstring(STALE_FRAME_TEXT) : Utf8ToWide(g_snapshot.status);
    const RECT statusLine = {TEXT_MARGIN, cy + 5, clientWidth - TEXT_MARGIN, cy + 30};
    DrawTextLine(hdc, status.c_str(), statusLine, g_uiFont, STATUS_TEXT_COLOR,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

}  // namespace

LRESULT OnPaint(HWND hwnd) {
    // Declared first so it is dropped last, after EndPaint.
    std::shared_ptr<const VideoFrame> frame;
    PaintScope paint(hwnd);
    RECT client = {};
    GetClientRect(hwnd, &client);
    const int width = client.right;
    const int height = client.bottom;

    // Drawn whole into a memory bitmap and copied in one transfer, so the 33 ms repaint does not flicker.
    const MemoryDc memory(CreateCompatibleDC(paint.Dc()));
    SelectedBitmap bitmap(paint.Dc(), memory.Get(), std::max(1, width), std::max(1, height));
    const HDC hdc = memory.Get();

    FillArea(hdc, 0, 0, width, height, g_backgroundBrush);
    const int band = BandHeight(g_compact);
    const int vh = PictureAreaHeight(height, band);
    FillArea(hdc, 0, band, width, band + vh, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    if (!g_compact) {
        if (g_icon != nullptr) {
            DrawBandIcon(hdc);
        }
        const SolidBrush separator(CreateSolidBrush(SEPARATOR_COLOR));
        FillArea(hdc, 0, SELECTOR_BAND_HEIGHT - 1, width, SELECTOR_BAND_HEIGHT, separator.Get());
    }

    frame = g_snapshot.frame;
    // The clock is read only when a frame is held.
    if (frame && FrameIsFreshAt(frame, SteadyNowNs())) {
        DrawFrame(hdc, *frame, width, height, band);
    } else {
        DrawWaitingStatus(hdc, width, band, vh, frame != nullptr);
    }

    // The client size, not the clamped bitmap size; WS_CLIPCHILDREN keeps the copy off the controls.
    BitBlt(paint.Dc(), 0, 0, width, height, hdc, 0, 0, SRCCOPY);
    return 0;
}

LRESULT OnEraseBkgnd() {
    // Every paint covers the whole client area; erasing first would only flicker.
    return 1;
}

LRESULT OnDrawItem(const DRAWITEMSTRUCT* item) {
    // The pin button is the only owner-drawn item; its face follows g_pinned alone, pressed or not.
    FillRect(item->hDC, &item->rcItem, g_controlBrush);
    const wchar_t* text = g_pinned ? L"PINNED" : L"PIN";
    const COLORREF color = g_pinned ? PINNED_TEXT_COLOR : UNPINNED_TEXT_COLOR;
    DrawTextLine(item->hDC, text, item->rcItem, g_smallFont, color, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (item->itemState & ODS_FOCUS) {
        DrawFocusRect(item->hDC, &item->rcItem);
    }
    return 1;
}

LRESULT OnCtlColor(HDC hdc) {
    SetTextColor(hdc, TITLE_TEXT_COLOR);
    SetBkColor(hdc, CONTROL_COLOR);
    return reinterpret_cast<LRESULT>(g_controlBrush);
}

void DrawTextLine(HDC hdc, const wchar_t* text, const RECT& rect, HFONT font, COLORREF color, UINT format) {
    RECT bounds = rect;  // DrawTextW may write to it; the caller's stays as it was
    const HGDIOBJ previousFont = SelectObject(hdc, font);
    SetTextColor(hdc, color);
    SetBkMode(hdc, TRANSPARENT);
    DrawTextW(hdc, text, -1, &bounds, format);
    SelectObject(hdc, previousFont);
}
