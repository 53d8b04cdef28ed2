// Measures the real viewer as a user meets it: how long a frame takes from the host to the screen, how
// many frames reach the screen, what the viewer costs in CPU, and how much memory it holds. This program
// plays the host itself through the runtime double, and reads the viewer's picture back from the screen.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/stamp_stream.h"
#include "tests/e2e/viewer_app.h"
#include "tests/real_ndi/real_sender.h"
#include "tests/soak/process_meter.h"

namespace {

constexpr double FPS = 60.0;
constexpr double WARM_UP_S = 2.0;
constexpr double LATENCY_S = 10.0;
constexpr double CPU_S = 5.0;
// Long enough that the 10 ms ticks in which Linux counts CPU time resolve a hundredth of a core.
constexpr double IDLE_CPU_S = 10.0;
constexpr double REFRESH_MS = 33.0;
constexpr int HUGE_SIDE = 8192;
constexpr double HUGE_FPS = 15.0;
constexpr double HUGE_S = 8.0;
constexpr double REFUSED_S = 4.0;
constexpr int UHD_WIDTH = 3840;
constexpr int UHD_HEIGHT = 2160;
constexpr double UHD_SHOWN_S = 5.0;
constexpr double LEFT_S = 10.0;
// Above the idle working set once a 4K source has gone: room for one frame that is still being let go.
constexpr double LEFT_GOAL_MIB = 40.0;
const char SOURCE_NAME[] = "VANTREL - Viewport Bench";
const char SOURCE_URL[] = "127.0.0.1:5960";
const wchar_t NO_SOURCE_STATUS[] = L"Waiting for VANTREL NDI source";

int g_missed = 0;

void Verdict(bool met) {
    std::printf("  %s\n", met ? "met" : "MISSED");
    g_missed += met ? 0 : 1;
}

void SleepSeconds(double seconds) {
    Sleep(static_cast<DWORD>(seconds * 1000.0));
}

// One BGRX frame of that size.
double FrameMiB(int width, int height) {
    return static_cast<double>(width) * height * 4 / MIB;
}

// Withdraws the source, waits for the viewer to say so, lets it settle for `settleSeconds` and samples it
// then. False when the waiting status never showed.
bool SampleAfterLeaving(const NdiDoubleClient& ndi,
                        int handle,
                        const ViewerApp& app,
                        const ProcessMeter& viewer,
                        double settleSeconds,
                        ProcessSample& after) {
    ndi.unpublish(handle);
    std::string why;
    const bool waiting = app.WaitForWaitingStatus(NO_SOURCE_STATUS, 5000, why);
    SleepSeconds(settleSeconds);
    viewer.Sample(after);
    return waiting;
}

// CPU seconds per wall second over `seconds`, and the working set at the end. Also what GetProcessTimes
// claims over the same stretch, which under Wine is not the truth.
// The threads' shares too: the first thread runs the window (timer, paint), the receiver's worker runs the
// capture and the frame copies.
double CpuShare(const ProcessMeter& viewer, double seconds, ProcessSample& end, double& reported) {
    ProcessSample begin;
    double reportedBegin = 0.0, reportedEnd = 0.0;
    viewer.Sample(begin);
    viewer.ReportedCpuSeconds(reportedBegin);
    const std::vector<ThreadTime> threadsBegin = viewer.Threads();
    const double wallBegin = WallSeconds();
    SleepSeconds(seconds);
    viewer.Sample(end);
    viewer.ReportedCpuSeconds(reportedEnd);
    const std::vector<ThreadTime> threadsEnd = viewer.Threads();
    const double wall = WallSeconds() - wallBegin;
    reported = (reportedEnd - reportedBegin) / wall;
    std::vector<std::pair<double, std::string>> shares;
    for (const ThreadTime& after : threadsEnd) {
        double before = 0.0;
        for (const ThreadTime& t : threadsBegin) {
            before = t.id == after.id ? t.cpuSeconds : before;
        }
        const double share = (after.cpuSeconds - before) / wall;
        if (share >= 0.005) {
            shares.emplace_back(share, (after.id == viewer.UnixId() ? "main " : "") + after.name);
        }
    }
    std::sort(shares.rbegin(), shares.rend());
    std::printf("  busiest threads:");
    for (const auto& share : shares) {
        std::printf(" %s %.3f;", share.second.c_str(), share.first);
    }
    std::printf("%s\n", shares.empty() ? " none above 0.005" : "");
    return (end.cpuSeconds - begin.cpuSeconds) / wall;
}

struct ScreenFigures {
    size_t published = 0;
    std::vector<double> latencyMs;
    double shownPerSecond = 0.0;
    size_t gaps = 0;        // intervals between new pictures longer than 1.5 refresh periods
    double meanStep = 0.0;  // frames published from one shown picture to the next
};

// The frames published from `first` to before `last` and what of them reached the screen.
ScreenFigures Evaluate(const StampTimes& times, uint32_t first, uint32_t last) {
    ScreenFigures f;
    std::vector<double> shownAt;
    uint32_t firstShown = 0, lastShown = 0;
    for (uint32_t k = first; k < last; ++k) {
        if (times.published[k] == 0.0) {
            continue;
        }
        ++f.published;
        if (times.seen[k] < times.published[k]) {
            continue;  // never seen (0), or an old frame's stamp read again
        }
        f.latencyMs.push_back((times.seen[k] - times.published[k]) * 1000.0);
        firstShown = shownAt.empty() ? k : firstShown;
        lastShown = k;
        shownAt.push_back(times.seen[k]);
    }
    if (shownAt.size() > 1) {
        std::sort(shownAt.begin(), shownAt.end());
        const double span = shownAt.back() - shownAt.front();
        f.shownPerSecond = span > 0 ? (shownAt.size() - 1) / span : 0.0;
        for (size_t i = 1; i < shownAt.size(); ++i) {
            f.gaps += (shownAt[i] - shownAt[i - 1]) * 1000.0 > 1.5 * REFRESH_MS ? 1 : 0;
        }
        f.meanStep = static_cast<double>(lastShown - firstShown) / (shownAt.size() - 1);
    }
    return f;
}

void PrintScreenFigures(const char* what, const ScreenFigures& f, bool withGoals) {
    const double median = Percentile(f.latencyMs, 0.5);
    const double p95 = Percentile(f.latencyMs, 0.95);
    std::printf("%s: %zu frames published, %zu reached the screen\n", what, f.published, f.latencyMs.size());
    std::printf("  glass-to-glass latency median %.1f ms (goal <= 25), p95 %.1f ms (goal <= 45), min %.1f, max %.1f",
                median, p95, Percentile(f.latencyMs, 0.0), Percentile(f.latencyMs, 1.0));
    if (withGoals) {
        Verdict(!f.latencyMs.empty() && median <= 25.0 && p95 <= 45.0);
    } else {
        std::printf("\n");
    }
    std::printf(
        "  frames reaching the screen %.1f/s (goal ~30, a new picture every refresh tick), %zu gaps longer than "
        "%.0f ms, on average every %.2f-th frame shown",
        f.shownPerSecond, f.gaps, 1.5 * REFRESH_MS, f.meanStep);
    if (withGoals) {
        Verdict(f.shownPerSecond >= 28.0);
    } else {
        std::printf("\n");
    }
}

// Streams frames of one size with the watcher on: warm-up, then the measured stretch.
ScreenFigures MeasureScreen(StampSender& sender,
                            ScreenWatcher& watcher,
                            const StampTimes& times,
                            const RECT& client,
                            int width,
                            int height,
                            float aspect,
                            double fps,
                            double seconds) {
    sender.Start(width, height, aspect, fps);
    watcher.Start(LocateStamp(client, width, height, aspect));
    SleepSeconds(WARM_UP_S);
    const uint32_t first = sender.NextCounter();
    const double readsFrom = static_cast<double>(watcher.Reads());
    const double from = WallSeconds();
    SleepSeconds(seconds);
    const uint32_t last = sender.NextCounter();
    const double readRate = (watcher.Reads() - readsFrom) / (WallSeconds() - from);
    // Time for the last frames to arrive before the watcher stops.
    SleepSeconds(0.3);
    watcher.Stop();
    std::printf("  (screen read every %.2f ms)\n", 1000.0 / readRate);
    return Evaluate(times, first, last);
}

// A 4K source shown, then gone: what the viewer keeps of it once nothing shows it.
void MeasureSourceLeaving(const NdiDoubleClient& ndi,
                          const ViewerApp& app,
                          const ProcessMeter& viewer,
                          const ProcessSample& idle) {
    std::printf("%dx%d at %.0f fps for %.0f s, then the source leaves\n", UHD_WIDTH, UHD_HEIGHT, FPS, UHD_SHOWN_S);
    const int handle = ndi.publishSource(SOURCE_NAME, SOURCE_URL);
    if (handle < 0) {
        std::printf("  cannot publish a source\n");
        Verdict(false);
        return;
    }
    StampTimes times;
    StampSender sender(ndi, handle, times);
    sender.Start(UHD_WIDTH, UHD_HEIGHT, 16.0f / 9.0f, FPS);
    SleepSeconds(UHD_SHOWN_S);
    ProcessSample showing;
    viewer.Sample(showing);
    sender.Stop();
    ProcessSample left;
    const bool waiting = SampleAfterLeaving(ndi, handle, app, viewer, LEFT_S, left);
    std::printf(
        "%dx%d: working set idle %.1f MiB, while shown %.1f MiB, %.0f s after the source left %.1f MiB "
        "(one frame is %.1f MiB)\n",
        UHD_WIDTH, UHD_HEIGHT, idle.workingSet / MIB, showing.workingSet / MIB, LEFT_S, left.workingSet / MIB,
        FrameMiB(UHD_WIDTH, UHD_HEIGHT));
    const double above = (static_cast<double>(left.workingSet) - static_cast<double>(idle.workingSet)) / MIB;
    std::printf("  %.0f s after the 4K source left: %.1f MiB above idle (goal <= %.0f)%s", LEFT_S, above, LEFT_GOAL_MIB,
                waiting ? "" : " (the viewer never showed the waiting status)");
    Verdict(waiting && above <= LEFT_GOAL_MIB);
}

// The 1080p60 figure again with the real runtime, decoding included, when the namespace harness gave it a
// network and a sender; printed beside the double's.
void MeasureThroughRealRuntime(double doubleCpu) {
    const char what[] = "1920x1080@60 shown through the real NDI runtime";
    const std::string skip = RealNdiSkipReason();
    if (!skip.empty()) {
        std::printf("%s: skipped, %s\n", what, skip.c_str());
        return;
    }
    RealSender sender;
    std::string why;
    const COLORREF colour = RGB(0x2A, 0x8C, 0xD2);
    const std::string request =
        PublishRequest("bench", 1920, 1080, static_cast<int>(FPS), colour, colour, 0, SOURCE_NAME);
    if (!sender.Connect(why) || (why = sender.Request(request)) != "ok") {
        std::printf("%s: no source, %s\n", what, why.c_str());
        Verdict(false);
        return;
    }
    ViewerApp app;
    if (!StartOnRealRuntime(app)) {
        std::printf("%s: hoverpane.exe did not show its window\n", what);
        Verdict(false);
        return;
    }
    const bool shown = WaitUntil(
        [&] {
            const Pixels client = app.CaptureClient();
            const RECT fit = FitRectangle(client.width, client.height, 1920, 1080, 0.0f);
            return PictureFaults(client, fit, BAND_HEIGHT, colour, colour, COMPRESSED_TOLERANCE).empty();
        },
        20000);
    SleepSeconds(1.0);
    const ProcessMeter viewer(app.Process().Id(), L"hoverpane.exe");
    ProcessSample showing;
    double reported = 0.0;
    const double realCpu = CpuShare(viewer, CPU_S, showing, reported);
    if (!shown) {
        std::printf("%s: the picture never showed", what);
        Verdict(false);
    }
    std::printf("%s: viewer CPU %.3f of a core, through the double %.3f\n", what, realCpu, doubleCpu);
    DWORD code = 0;
    app.Close(5000, code);
    sender.Request("leave bench");
}

}  // namespace

int main() {
    SetProcessDPIAware();
    std::printf("Viewer benchmark: hoverpane.exe with the runtime double, this program as host and eye\n");
    NdiDoubleClient ndi;
    if (!LoadNdiDouble(NormalRuntimeFolder(), ndi)) {
        std::printf("cannot load the runtime double from bin\\ndi\\normal\n");
        return 2;
    }
    if (!ViewerWindows().empty()) {
        std::printf("a viewer already runs on this display\n");
        return 2;
    }
    ViewerApp app;
    if (!app.Start(NormalRuntimeFolder())) {
        std::printf("hoverpane.exe did not show its window\n");
        return 2;
    }
    const ProcessMeter viewer(app.Process().Id(), L"hoverpane.exe");
    ProcessSample sample;
    if (!viewer.Sample(sample)) {
        std::printf("cannot read the viewer's times and memory\n");
        return 2;
    }
    std::printf("viewer CPU time read from %s\n", viewer.CpuSource().c_str());
    std::string why;
    if (!app.WaitForWaitingStatus(NO_SOURCE_STATUS, 10000, why)) {
        std::printf("the viewer never showed \"Waiting for VANTREL NDI source\": %s\n", why.c_str());
        return 2;
    }
    const RECT client = app.ClientOnScreen();
    std::printf("client area %ld x %ld at (%ld, %ld)\n", client.right - client.left, client.bottom - client.top,
                client.left, client.top);

    SleepSeconds(2.0);
    ProcessSample idle;
    double reported = 0.0;
    const double idleCpu = CpuShare(viewer, IDLE_CPU_S, idle, reported);
    std::printf("no source: viewer CPU %.3f of a core (goal <= 0.01; GetProcessTimes claims %.3f)", idleCpu, reported);
    Verdict(idleCpu <= 0.01);
    std::printf("no source: working set %.1f MiB\n", idle.workingSet / MIB);

    // First, while nothing else has grown the heap: what the viewer keeps of a 4K source once it has gone.
    MeasureSourceLeaving(ndi, app, viewer, idle);

    StampTimes times;
    const int handle = ndi.publishSource(SOURCE_NAME, SOURCE_URL);
    if (handle < 0) {
        std::printf("cannot publish a source\n");
        return 2;
    }
    StampSender sender(ndi, handle, times);
    ScreenWatcher watcher(times);

    std::printf("1280x720 at %.0f fps\n", FPS);
    const ScreenFigures hd = MeasureScreen(sender, watcher, times, client, 1280, 720, 16.0f / 9.0f, FPS, LATENCY_S);
    PrintScreenFigures("1280x720@60", hd, true);
    std::printf("1920x1080 at %.0f fps\n", FPS);
    const ScreenFigures fullHd =
        MeasureScreen(sender, watcher, times, client, 1920, 1080, 16.0f / 9.0f, FPS, LATENCY_S);
    PrintScreenFigures("1920x1080@60", fullHd, true);

    // The same stream with nobody reading the screen: what the viewer alone costs.
    sender.Start(1920, 1080, 16.0f / 9.0f, FPS);
    SleepSeconds(1.0);
    ProcessSample showing;
    const double showingCpu = CpuShare(viewer, CPU_S, showing, reported);
    std::printf("1920x1080@60 shown: viewer CPU %.3f of a core (goal <= 0.35; GetProcessTimes claims %.3f)", showingCpu,
                reported);
    Verdict(showingCpu <= 0.35);
    std::printf("1920x1080@60 shown: working set %.1f MiB, peak so far %.1f MiB (one frame is %.1f MiB)\n",
                showing.workingSet / MIB, showing.peakWorkingSet / MIB, FrameMiB(1920, 1080));

    // Frames one pixel too wide: the double captures each (its shared view and its private copy) and the
    // receiver refuses it, so this peak is what the double alone adds.
    std::printf("%dx%d, refused by the viewer, at up to %.0f fps for %.0f s\n", HUGE_SIDE + 1, HUGE_SIDE, HUGE_FPS,
                REFUSED_S);
    sender.Start(HUGE_SIDE + 1, HUGE_SIDE, 0.0f, HUGE_FPS);
    SleepSeconds(REFUSED_S);
    sender.Stop();
    ProcessSample refused;
    viewer.Sample(refused);
    const double frameMiB = FrameMiB(HUGE_SIDE, HUGE_SIDE);
    std::printf("%dx%d refused: peak working set %.1f MiB, %.2f frames of %.0f MiB above the idle working set\n",
                HUGE_SIDE + 1, HUGE_SIDE, refused.peakWorkingSet / MIB,
                (refused.peakWorkingSet - idle.workingSet) / MIB / frameMiB, frameMiB);

    std::printf("%dx%d at up to %.0f fps for %.0f s\n", HUGE_SIDE, HUGE_SIDE, HUGE_FPS, HUGE_S);
    const ScreenFigures huge =
        MeasureScreen(sender, watcher, times, client, HUGE_SIDE, HUGE_SIDE, 1.0f, HUGE_FPS, HUGE_S);
    sender.Stop();
    PrintScreenFigures("8192x8192", huge, false);
    ProcessSample afterHuge;
    viewer.Sample(afterHuge);
    const double alive = (afterHuge.peakWorkingSet - idle.workingSet) / MIB / frameMiB;
    std::printf(
        "8192x8192: peak working set %.1f MiB, %.1f MiB above the idle %.1f MiB = %.2f frames of %.0f MiB "
        "(goal <= 3 frames' worth alive at once)",
        afterHuge.peakWorkingSet / MIB, (afterHuge.peakWorkingSet - idle.workingSet) / MIB, idle.workingSet / MIB,
        alive, frameMiB);
    Verdict(alive <= 3.0);

    ProcessSample gone;
    SampleAfterLeaving(ndi, handle, app, viewer, 2.0, gone);
    std::printf("after the huge source went: working set %.1f MiB\n", gone.workingSet / MIB);

    DWORD code = 1234;
    const bool closed = app.Close(5000, code);
    std::printf("closed with WM_CLOSE: %s, exit code %lu\n", closed ? "ended" : "STILL RUNNING",
                static_cast<unsigned long>(code));

    MeasureThroughRealRuntime(showingCpu);
    std::printf("%d goal(s) missed\n", g_missed);
    return closed && code == 0 ? 0 : 1;
}
