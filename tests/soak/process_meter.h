// What another process costs: its CPU time and its working set.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

struct ProcessSample {
    double cpuSeconds = 0.0;  // user plus kernel time so far
    size_t workingSet = 0;
    size_t peakWorkingSet = 0;
};

// CPU time of one thread of the process, as Linux sees it (under Wine only).
struct ThreadTime {
    long id = 0;  // Linux thread id; the process's first thread has the process's id
    std::string name;
    double cpuSeconds = 0.0;
};

// One process to meter, opened by its id.
class ProcessMeter {
  public:
    // `exeName` is the file name of its executable, used to find it from the Linux side under Wine.
    ProcessMeter(DWORD id, const std::wstring& exeName);
    ~ProcessMeter();
    ProcessMeter(const ProcessMeter&) = delete;
    ProcessMeter& operator=(const ProcessMeter&) = delete;

    // False when it cannot be read (no rights, or it has gone).
    bool Sample(ProcessSample& sample) const;
    // CPU seconds as GetProcessTimes gives them, whatever the platform.
    bool ReportedCpuSeconds(double& seconds) const;
    // Every thread's CPU time so far; empty when not under Wine.
    std::vector<ThreadTime> Threads() const;
    long UnixId() const { return unixPid_; }
    // Where the CPU time comes from, for messages.
    std::string CpuSource() const;

  private:
    HANDLE process_ = nullptr;
    long unixPid_ = 0;  // 0 when not running under Wine, or not found
};

// Seconds on the performance counter since an arbitrary start, for wall-clock intervals.
double WallSeconds();

// The value at rank ceil(q * n) of the sorted samples (q = 0.5 is the median); 0 for no samples.
double Percentile(std::vector<double> samples, double q);

constexpr double MIB = 1024.0 * 1024.0;
