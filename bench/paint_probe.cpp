// Times the GDI calls of the viewer's paint, one at a time, at the sizes the viewer meets, in a window
// of the viewer's size: where a frame's time on the main thread goes. Also the copies a frame goes
// through before it is painted.

#include <windows.h>

// WIN32_LEAN_AND_MEAN leaves out the COM types that the GDI+ headers use.
#include <objidl.h>

#include <gdiplus.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bitmap_header.h"
#include "app/icon_path.h"
#include "app/paint.h"
#include "app/window_layout.h"
#include "tests/soak/process_meter.h"
#include "tests/test_support.h"

namespace {

constexpr int WINDOW_WIDTH = 720;
constexpr int WINDOW_HEIGHT = 460;

// GDI may queue calls per thread, so the flush sits inside the timed span; without it a call's
// cost could fall into a later sample. The median keeps a few interrupted rounds from moving the
// result.
double MedianMs(int rounds, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const double start = WallSeconds();
        work();
        GdiFlush();
        samples.push_back((WallSeconds() - start) * 1000.0);
    }
    return Percentile(samples, 0.5);
}

// Times the scaling alone, into an off-screen bitmap of the client's size, so no copy to the
// window is included. Both modes stretch the same pixels to the same rectangle and differ only in
// the stretch setting.
void ProbeStretch(HDC window, int clientWidth, int clientHeight, int width, int height, int rounds) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // i * 7 repeats every 256 bytes, and the probed row lengths are multiples of 256, so
        // without the i >> 12 term the rows would be identical.
        pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    }
    BITMAPINFO info = TopDownBitmapInfo(width, height);
    HDC memory = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, clientWidth, clientHeight);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // 0: no declared ratio, so the pixel counts give the shape.
    const PixelRect fit = FitPicture(clientWidth, clientHeight, SELECTOR_BAND_HEIGHT, width, height, 0.0f);
    for (int mode : {HALFTONE, COLORONCOLOR}) {
        SetStretchBltMode(memory, mode);
        // Windows asks for the brush origin to be set again after HALFTONE is chosen, or brushes
        // may be misaligned.
        SetBrushOrgEx(memory, 0, 0, nullptr);
        const double ms = MedianMs(rounds, [&] {
            // In a client of 704x421, a 1280x720 frame filling the width would need about 396
            // rows, but only 377 lie under the band, so it becomes 670x377 at x 17.
            StretchDIBits(memory, fit.x, fit.y, fit.width, fit.height, 0, 0, width, height, pixels.data(), &info,
                          DIB_RGB_COLORS, SRCCOPY);
        });
        std::printf("StretchDIBits %dx%d -> %dx%d %s: %.2f ms\n", width, height, fit.width, fit.height,
                    mode == HALFTONE ? "HALFTONE" : "COLORONCOLOR", ms);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// The rest of a paint: memory context and bitmap, fills, the copy to the window, with and without the
// two text lines of the waiting status.
void ProbePaintFrame(HWND hwnd, int clientWidth, int clientHeight) {
    HFONT title = CreateFontW(-23, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    HFONT ui = CreateFontW(-16, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    HBRUSH background = CreateSolidBrush(0x201912);
    HDC window = GetDC(hwnd);
    // The two flags build nested variants of the same paint, so subtracting their medians isolates
    // the window copy and the text. The memory context and bitmap are created and freed on each
    // call, as part of the measured cost.
    auto paint = [&](bool text, bool copy) {
        HDC memory = CreateCompatibleDC(window);
        HBITMAP bitmap = CreateCompatibleBitmap(window, clientWidth, clientHeight);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        RECT all = {0, 0, clientWidth, clientHeight};
        FillRect(memory, &all, background);
        RECT picture = {0, SELECTOR_BAND_HEIGHT, clientWidth, clientHeight};
        FillRect(memory, &picture, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (text) {
            const int cy = SELECTOR_BAND_HEIGHT + PictureAreaHeight(clientHeight, SELECTOR_BAND_HEIGHT) / 2;
            RECT line1 = {20, cy - 30, clientWidth - 20, cy};
            RECT line2 = {20, cy + 5, clientWidth - 20, cy + 30};
            SetBkMode(memory, TRANSPARENT);
            HGDIOBJ font = SelectObject(memory, title);
            SetTextColor(memory, TITLE_TEXT_COLOR);
            DrawTextW(memory, L"WAITING FOR SIGNAL", -1, &line1, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(memory, ui);
            SetTextColor(memory, STATUS_TEXT_COLOR);
            DrawTextW(memory, L"Waiting for VANTREL NDI source", -1, &line2,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            SelectObject(memory, font);
        }
        if (copy) {
            BitBlt(window, 0, 0, clientWidth, clientHeight, memory, 0, 0, SRCCOPY);
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    };
    // The band's icon, drawn on every paint the way the viewer draws it.
    const std::wstring iconPath = ExecutableFolder() + ICON_FILE_NAME;
    // Loaded once, outside the timing. GDI+ must already be started, and the image dies when this
    // function returns, before main shuts GDI+ down.
    Gdiplus::Image icon(iconPath.c_str());
    HDC iconDc = CreateCompatibleDC(window);
    HBITMAP iconBitmap = CreateCompatibleBitmap(window, clientWidth, clientHeight);
    HGDIOBJ iconPrevious = SelectObject(iconDc, iconBitmap);
    const double iconMs = MedianMs(60, [&] {
        Gdiplus::Graphics graphics(iconDc);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.DrawImage(&icon, 8, 7, 28, 28);
    });
    SelectObject(iconDc, iconPrevious);
    DeleteObject(iconBitmap);
    DeleteDC(iconDc);
    std::printf("band icon through GDI+ (%s): %.2f ms\n", icon.GetLastStatus() == Gdiplus::Ok ? "loaded" : "NOT loaded",
                iconMs);
    // These are medians of separate runs, so a difference printed below can be slightly off or
    // even negative when the step is cheap.
    const double bare = MedianMs(60, [&] { paint(false, false); });
    const double copied = MedianMs(60, [&] { paint(false, true); });
    const double waiting = MedianMs(60, [&] { paint(true, true); });
    std::printf(
        "paint without picture: bitmap and fills %.2f ms, plus BitBlt %dx%d to the window %.2f ms, "
        "plus the two status lines %.2f ms\n",
        bare, clientWidth, clientHeight, copied - bare, waiting - copied);
    // Milliseconds per paint times 30 paints, over 1000 ms: 2 ms gives 0.060 of a core.
    std::printf("waiting-status paint in all, icon included, %.2f ms: at 30 paints a second %.3f of a core\n",
                waiting + iconMs, (waiting + iconMs) * 30 / 1000.0);
    ReleaseDC(hwnd, window);
    DeleteObject(background);
    DeleteObject(ui);
    DeleteObject(title);
}

// The copies' results are otherwise unused; a volatile store of one copied byte keeps the compiler
// from dropping the work.
volatile uint8_t g_sink;

// What a frame costs before it is painted. The runtime double, per capture of a published frame, opens
// the publisher's mapping, takes a fresh buffer, fills it and copies the frame in; the receiver then
// copies it once more, into a reused buffer up to 64 MiB and a fresh one above.
void ProbeCopies(int width, int height, int rounds) {
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const std::wstring name = L"Local\\HoverpanePaintProbe.Pixels" + std::to_wstring(width);
    // The mapping is backed by the paging file, and its size is passed as two 32-bit halves. This
    // handle must stay open through the capture rounds, which find the mapping by name.
    HANDLE published = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                          static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes), name.c_str());
    uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(published, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    std::memset(view, 0x33, bytes);
    std::unique_ptr<uint8_t[]> captured;
    const double capture = MedianMs(rounds, [&] {
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
        const void* source = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, bytes);
        // The new buffer is allocated before reset frees the last one, so both exist for a moment.
        // It starts uninitialised, which makes the memset below its first touch.
        captured.reset(new uint8_t[bytes]);
        std::memset(captured.get(), 0xEE, bytes);
        std::memcpy(captured.get(), source, bytes);
        UnmapViewOfFile(source);
        CloseHandle(mapping);
        g_sink = captured[bytes / 2];
    });
    // Filling the vector touches its pages before timing, so these rounds measure only the copy.
    // They read the captured buffer, so the capture rounds must come first.
    std::vector<uint8_t> reused(bytes, 0x44);
    const double warm = MedianMs(rounds, [&] {
        std::memcpy(reused.data(), captured.get(), bytes);
        g_sink = reused[bytes / 3];
    });
    const double fresh = MedianMs(rounds, [&] {
        // Allocation, first touch and release all fall inside the timed lambda, which is what
        // separates this figure from the reused one.
        std::unique_ptr<uint8_t[]> frame(new uint8_t[bytes]);
        std::memcpy(frame.get(), captured.get(), bytes);
        g_sink = frame[bytes / 3];
    });
    std::printf(
        "%dx%d frame: the double's capture %.2f ms; the receiver's copy into a reused buffer %.2f ms, "
        "into a fresh one %.2f ms\n",
        width, height, capture, warm, fresh);
    UnmapViewOfFile(view);
    CloseHandle(published);
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main() {
    // Must come before the window is created, so that client sizes are real pixels and the system
    // does not scale the window.
    SetProcessDPIAware();
    Gdiplus::GdiplusStartupInput startup;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &startup, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HoverpanePaintProbe";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"paint probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80,
                                400, WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, nullptr, wc.hInstance, nullptr);
    if (hwnd == nullptr) {
        std::printf("no window\n");
        return 2;
    }
    MSG msg;
    // Handles what creation left queued, including the first paint, which DefWindowProcW
    // validates; otherwise WM_PAINT would keep coming back and the loop would not end. No message
    // loop runs after this one.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    std::printf("Paint probe in a %dx%d window, client %ldx%ld (medians)\n", WINDOW_WIDTH, WINDOW_HEIGHT, client.right,
                client.bottom);
    HDC window = GetDC(hwnd);
    ProbeStretch(window, client.right, client.bottom, 1280, 720, 40);
    ProbeStretch(window, client.right, client.bottom, 1920, 1080, 40);
    // One such frame is 8192 * 8192 * 4 bytes, 256 MiB, so it gets 5 rounds instead of 40.
    ProbeStretch(window, client.right, client.bottom, 8192, 8192, 5);
    ReleaseDC(hwnd, window);
    ProbePaintFrame(hwnd, client.right, client.bottom);
    ProbeCopies(1280, 720, 40);
    ProbeCopies(1920, 1080, 40);
    ProbeCopies(8192, 8192, 5);
    DestroyWindow(hwnd);
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
