// The real viewer for a minute under a host that never keeps still: sources come and go every few
// hundred ms with frames of changing size and format, some of them invalid, while the user keeps
// choosing sources and toggling compact mode. It must stay up and responsive, keep its memory flat,
// still show a picture afterwards, and close with code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include "receiver/ndi_abi.h"
#include "tests/e2e/viewer_test.h"
#include "tests/ndi_double_client.h"
#include "tests/soak/process_meter.h"

namespace {

constexpr double SOAK_S = 62.0;
constexpr double WARM_UP_FROM_S = 10.0;
constexpr double WARM_UP_TO_S = 20.0;
constexpr double LAST_S = 10.0;
constexpr DWORD CHURN_MS = 250;
constexpr DWORD SEND_MS = 40;
constexpr DWORD KIND_MS = 300;
constexpr DWORD DRIVE_MS = 150;
constexpr DWORD SAMPLE_MS = 250;
constexpr UINT ANSWER_TIMEOUT_MS = 2000;
// Four full-HD frames: more than the frames and spare buffers in flight may swing by, far less than
// what a frame or a bitmap lost per selection or per paint would add up to in a minute.
constexpr double ALLOWED_GROWTH_MIB = 32.0;

struct SourceEntry {
    const char* name;
    const char* url;
};

// Viewports with and without camera tags, a host source that is no viewport, and a stranger's source.
const SourceEntry POOL[] = {
    {"VANTREL - Viewport [camera:0123456789abcdef0123456789ABCDEF] [port:5970] Main", "127.0.0.1:5961"},
    {"VANTREL - Viewport [camera:fedcba9876543210FEDCBA9876543210] Side", "127.0.0.1:5962"},
    {"VANTREL - Viewport Top", "127.0.0.1:5963"},
    {"VANTREL - Viewport Front", nullptr},
    {"VANTREL - Render Output", "127.0.0.1:5964"},
    {"Another Studio Feed", "127.0.0.1:5965"},
};
constexpr int POOL_SIZE = sizeof(POOL) / sizeof(POOL[0]);

struct FrameKind {
    int width;
    int height;
    uint32_t fourCC;
    int stride;  // 0: 4 * width
    float aspect;
};

// Valid frames of several sizes, shapes and both accepted formats, between frames the viewer must refuse.
const FrameKind FRAME_KINDS[] = {
    {640, 360, NDI_FOURCC_BGRX, 0, 16.0f / 9.0f},
    {1920, 1080, NDI_FOURCC_BGRX, 0, 0.0f},
    {640, 360, NDI_FOURCC_UYVY, 1280, 0.0f},   // refused: format
    {1280, 720, NDI_FOURCC_BGRA, 5200, 0.0f},  // padded rows
    {8193, 4, NDI_FOURCC_BGRX, 0, 0.0f},       // refused: too wide
    {1080, 1920, NDI_FOURCC_BGRX, 0, 0.0f},    // portrait
    {640, 360, NDI_FOURCC_BGRX, -2560, 0.0f},  // refused: bottom-up rows
    {320, 240, NDI_FOURCC_BGRA, 0, 4.0f / 3.0f},
    {640, 360, NDI_FOURCC_BGRX, 2559, 0.0f},  // refused: rows shorter than the picture
    {1, 1, NDI_FOURCC_BGRX, 0, 0.0f},
    {800, 600, NDI_FOURCC_RGBA, 0, 0.0f},  // refused: format
};
constexpr int KIND_COUNT = sizeof(FRAME_KINDS) / sizeof(FRAME_KINDS[0]);

// A host that publishes and withdraws sources at random and sends every live one frames from FRAME_KINDS.
class ChurningHost {
  public:
    explicit ChurningHost(const NdiDoubleClient& ndi) : ndi_(ndi) {
        size_t largest = 0;
        for (const FrameKind& kind : FRAME_KINDS) {
            largest = std::max(largest, BufferBytes(kind));
        }
        pixels_.resize(largest);
    }
    ~ChurningHost() { Stop(); }

    void Start() {
        running_ = true;
        thread_ = std::thread(&ChurningHost::Run, this);
    }
    void Stop() {
        running_ = false;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int& handle : handles_) {
            if (handle >= 0) {
                ndi_.unpublish(handle);
                handle = -1;
            }
        }
    }
    int Publications() const { return publications_.load(); }
    int FramesSent() const { return framesSent_.load(); }

  private:
    void Run() {
        std::mt19937 random(20240611);
        ULONGLONG nextChurn = 0;
        ULONGLONG nextKind = 0;
        int kind = 0;
        while (running_) {
            const ULONGLONG now = GetTickCount64();
            if (now >= nextChurn) {
                const int i = static_cast<int>(random() % POOL_SIZE);
                if (handles_[i] >= 0) {
                    ndi_.unpublish(handles_[i]);
                    handles_[i] = -1;
                } else if ((handles_[i] = ndi_.publishSource(POOL[i].name, POOL[i].url)) >= 0) {
                    ++publications_;
                }
                nextChurn = now + CHURN_MS / 2 + random() % CHURN_MS;
            }
            if (now >= nextKind) {
                kind = (kind + 1) % KIND_COUNT;
                nextKind = now + KIND_MS;
            }
            for (int i = 0; i < POOL_SIZE; ++i) {
                if (handles_[i] >= 0) {
                    Send(handles_[i], FRAME_KINDS[(kind + i) % KIND_COUNT], 0x00302010u * (i + 1) + kind);
                }
            }
            Sleep(SEND_MS);
        }
    }

    static int Stride(const FrameKind& kind) { return kind.stride != 0 ? kind.stride : 4 * kind.width; }
    static size_t BufferBytes(const FrameKind& kind) {
        const int stride = Stride(kind);
        return static_cast<size_t>(stride < 0 ? -stride : stride) * kind.height;
    }

    void Send(int handle, const FrameKind& kind, uint32_t colour) {
        uint32_t* words = reinterpret_cast<uint32_t*>(pixels_.data());
        std::fill(words, words + BufferBytes(kind) / 4, colour | 0xFF000000u);
        // A negative stride hands over the buffer's first byte: the double points the receiver at its last row.
        ndi_.sendVideo(handle, kind.width, kind.height, kind.fourCC, Stride(kind), kind.aspect, pixels_.data());
        ++framesSent_;
    }

    const NdiDoubleClient& ndi_;
    std::vector<uint8_t> pixels_;
    int handles_[POOL_SIZE] = {-1, -1, -1, -1, -1, -1};
    std::atomic<bool> running_{false};
    std::atomic<int> publications_{0};
    std::atomic<int> framesSent_{0};
    std::thread thread_;
};

struct MemoryPoint {
    double at;
    double workingSetMiB;
};

double MedianBetween(const std::vector<MemoryPoint>& points, double from, double to) {
    std::vector<double> values;
    for (const MemoryPoint& p : points) {
        if (p.at >= from && p.at < to) {
            values.push_back(p.workingSetMiB);
        }
    }
    return Percentile(values, 0.5);
}

bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ANSWER_TIMEOUT_MS, &result) != 0;
}

using ViewerSoak = ViewerTest;

TEST_F(ViewerSoak, StaysUpWithFlatMemoryThroughAMinuteOfChurnAndStillShowsAndClosesWith0) {
    NdiDoubleClient ndi;
    ASSERT_TRUE(LoadNdiDouble(NormalRuntimeFolder(), ndi));
    ASSERT_TRUE(app.Start(NormalRuntimeFolder()));
    const HWND window = app.Window();
    const HWND selector = app.Selector();
    ASSERT_NE(selector, nullptr);
    const ProcessMeter meter(app.Process().Id(), L"hoverpane.exe");

    ChurningHost host(ndi);
    host.Start();
    std::mt19937 random(7);
    std::vector<MemoryPoint> memory;
    int selections = 0, toggles = 0;
    const double start = WallSeconds();
    double nextSample = 0.0;
    for (int step = 0;; ++step) {
        const double at = WallSeconds() - start;
        if (at >= SOAK_S) {
            break;
        }
        ASSERT_TRUE(app.Process().Running()) << "the viewer ended after " << at << " s";
        if (at >= nextSample) {
            ProcessSample sample;
            ASSERT_TRUE(meter.Sample(sample));
            memory.push_back({at, sample.workingSet / MIB});
            ASSERT_TRUE(Answers(window)) << "the viewer did not answer for 2 s after " << at << " s";
            nextSample = at + SAMPLE_MS / 1000.0;
        }
        DWORD_PTR count = 0;
        SendMessageTimeoutW(selector, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, ANSWER_TIMEOUT_MS, &count);
        ASSERT_TRUE(app.ChooseSelectorItem(static_cast<int>(random() % (count > 0 ? count : 1))))
            << "a selection went unanswered after " << at << " s";
        ++selections;
        if (step % 3 == 0) {
            PostMessageW(window, WM_KEYDOWN, VK_F11, 1);
            ++toggles;
        }
        if (step % 17 == 0) {
            PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
        }
        Sleep(DRIVE_MS);
    }
    host.Stop();

    const double early = MedianBetween(memory, WARM_UP_FROM_S, WARM_UP_TO_S);
    const double late = MedianBetween(memory, SOAK_S - LAST_S, SOAK_S);
    std::printf(
        "%d publications, %d frames sent, %d selections, %d compact toggles; working set median %.1f MiB "
        "in seconds %.0f-%.0f, %.1f MiB in the last %.0f s (allowed growth %.0f MiB)\n",
        host.Publications(), host.FramesSent(), selections, toggles, early, WARM_UP_FROM_S, WARM_UP_TO_S, late, LAST_S,
        ALLOWED_GROWTH_MIB);
    EXPECT_GT(host.Publications(), 60);
    EXPECT_LE(late, early + ALLOWED_GROWTH_MIB) << "the working set grew";

    // Afterwards it still does its job: a steady source, chosen automatically, reaches the screen.
    const int steady = ndi.publishSource("VANTREL - Viewport Steady", "127.0.0.1:5966");
    ASSERT_GE(steady, 0);
    ASSERT_TRUE(app.ChooseSelectorItem(0));
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
    constexpr COLORREF STEADY = RGB(0x3C, 0xB4, 0x78);
    std::vector<uint32_t> frame(640 * 360, 0xFF000000u | (GetBValue(STEADY) | GetGValue(STEADY) << 8 |
                                                          static_cast<uint32_t>(GetRValue(STEADY)) << 16));
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        while (sending) {
            ndi.sendVideo(steady, 640, 360, NDI_FOURCC_BGRX, 640 * 4, 0.0f,
                          reinterpret_cast<const unsigned char*>(frame.data()));
            Sleep(33);
        }
    });
    COLORREF centre = 0;
    const bool shown = WaitUntil(
        [&] {
            const RECT client = app.ClientOnScreen();
            const int x = (client.right - client.left) / 2, y = (client.bottom - client.top) / 2;
            centre = app.CaptureClientRect(RECT{x, y, x + 1, y + 1}).At(0, 0);
            return centre == STEADY;
        },
        8000);
    sending = false;
    sender.join();
    EXPECT_TRUE(shown) << "the picture's centre is " << ColourText(centre) << ", not the steady source's "
                       << ColourText(STEADY);

    DWORD code = 1234;
    ASSERT_TRUE(app.Close(5000, code)) << "still running 5 s after WM_CLOSE";
    EXPECT_EQ(code, 0u);
}

}  // namespace
