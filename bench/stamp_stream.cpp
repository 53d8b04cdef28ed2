#include "bench/stamp_stream.h"

#include <algorithm>

#include "app/bitmap_header.h"
#include "receiver/ndi_abi.h"
#include "tests/e2e/viewer_app.h"
#include "tests/soak/process_meter.h"

namespace {

// Grey that the decoder reads as neither black nor white, so the picture around the stamp never passes.
constexpr uint8_t BACKGROUND_LEVEL = 0x50;

// Sleeps until `deadline` (WallSeconds): coarse sleeps first, then short ones, so frames leave on time.
void SleepUntil(double deadline) {
    for (;;) {
        const double left = deadline - WallSeconds();
        if (left <= 0) {
            return;
        }
        Sleep(left > 0.003 ? static_cast<DWORD>((left - 0.002) * 1000.0) : 0);
    }
}

}  // namespace

void StampSender::Start(int width, int height, float aspect, double fps) {
    Stop();
    running_ = true;
    thread_ = std::thread(&StampSender::Run, this, width, height, aspect, fps);
}

void StampSender::Stop() {
    running_ = false;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void StampSender::Run(int width, int height, float aspect, double fps) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, BACKGROUND_LEVEL);
    const double period = 1.0 / fps;
    double due = WallSeconds();
    while (running_ && !Exhausted()) {
        const uint32_t counter = next_.load();
        WriteStamp(pixels.data(), width, height, counter);
        ndi_.sendVideo(handle_, width, height, NDI_FOURCC_BGRX, width * 4, aspect, pixels.data());
        // Noted once the double holds it: from here on a receiver can take it.
        times_.published[counter] = WallSeconds();
        next_ = counter + 1;
        due += period;
        // A sender that fell behind (a huge frame takes longer than a period) does not try to catch up.
        due = std::max(due, WallSeconds());
        SleepUntil(due);
    }
}

StampOnScreen LocateStamp(const RECT& clientOnScreen, int width, int height, float aspect) {
    const RECT fit = FitRectangle(clientOnScreen.right - clientOnScreen.left,
                                  clientOnScreen.bottom - clientOnScreen.top, width, height, aspect);
    const double scaleX = static_cast<double>(fit.right - fit.left) / width;
    const double scaleY = static_cast<double>(fit.bottom - fit.top) / height;
    const int cell = StampCellSize(height);
    StampOnScreen where;
    where.capture = {clientOnScreen.left + fit.left, clientOnScreen.top + fit.top,
                     clientOnScreen.left + fit.left + static_cast<int>(STAMP_COLUMNS * cell * scaleX) + 1,
                     clientOnScreen.top + fit.top + static_cast<int>(STAMP_ROWS * cell * scaleY) + 1};
    for (int r = 0; r < STAMP_ROWS; ++r) {
        for (int c = 0; c < STAMP_COLUMNS; ++c) {
            where.cells[r * STAMP_COLUMNS + c] = {static_cast<LONG>((c * cell + cell / 2) * scaleX),
                                                  static_cast<LONG>((r * cell + cell / 2) * scaleY)};
        }
    }
    return where;
}

void ScreenWatcher::Start(const StampOnScreen& where) {
    Stop();
    reads_ = 0;
    readSeconds_ = 0.0;
    running_ = true;
    thread_ = std::thread(&ScreenWatcher::Run, this, where);
}

void ScreenWatcher::Stop() {
    running_ = false;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ScreenWatcher::Run(StampOnScreen where) {
    const int width = where.capture.right - where.capture.left;
    const int height = where.capture.bottom - where.capture.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = TopDownBitmapInfo(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const uint32_t* rows = static_cast<const uint32_t*>(bits);
    const double start = WallSeconds();
    while (running_ && bits != nullptr) {
        // One small transfer of the region per look: GetPixel per cell would cost a round trip each.
        BitBlt(memory, 0, 0, width, height, screen, where.capture.left, where.capture.top, SRCCOPY);
        GdiFlush();
        // Taken after the read, so a stamp counts as seen no earlier than it surely was on the screen.
        const double now = WallSeconds();
        uint32_t cells[STAMP_ROWS * STAMP_COLUMNS];
        for (int i = 0; i < STAMP_ROWS * STAMP_COLUMNS; ++i) {
            cells[i] = rows[static_cast<size_t>(where.cells[i].y) * width + where.cells[i].x];
        }
        uint32_t counter = 0;
        if (DecodeStamp(cells, counter) && times_.seen[counter] == 0.0) {
            times_.seen[counter] = now;
        }
        ++reads_;
    }
    readSeconds_ = WallSeconds() - start;
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}
