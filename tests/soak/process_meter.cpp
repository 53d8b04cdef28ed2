#include "tests/soak/process_meter.h"

#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tests/sim_host/sim_host_launch.h"

namespace {

// Linux counts process times in clock ticks of 1/100 s.
constexpr double UNIX_TICKS_PER_SECOND = 100.0;

double FileTimeSeconds(const FILETIME& time) {
    const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7;  // 100 ns units
}

// A small Linux file seen through drive Z:, or "" when it cannot be read.
std::string ReadUnixFile(const std::wstring& path) {
    return ReadWholeFile(L"Z:" + path);
}

// The value of `name` in a /proc environ file (entries separated by zeros).
std::string EnvironValue(const std::string& variables, const std::string& name) {
    const std::string key = name + "=";
    for (size_t start = 0; start < variables.size();) {
        const size_t end = std::min(variables.find('\0', start), variables.size());
        if (variables.compare(start, key.size(), key) == 0) {
            return variables.substr(start + key.size(), end - start - key.size());
        }
        start = end + 1;
    }
    return std::string();
}

// Each Wine prefix has its own wineserver, and one prefix runs one viewer at a time (it is single
// instance), so the Unix process named after the executable in this program's prefix is the one.
long FindUnixProcess(const std::wstring& exeName) {
    const std::string prefix = EnvironValue(ReadUnixFile(L"\\proc\\self\\environ"), "WINEPREFIX");
    // Linux keeps 15 characters of a process name.
    const std::string comm = std::string(exeName.begin(), exeName.end()).substr(0, 15) + "\n";
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    long found = 0;
    do {
        const long pid = std::wcstol(entry.cFileName, nullptr, 10);
        const std::wstring dir = L"\\proc\\" + std::wstring(entry.cFileName);
        if (pid > found && ReadUnixFile(dir + L"\\comm") == comm &&
            EnvironValue(ReadUnixFile(dir + L"\\environ"), "WINEPREFIX") == prefix) {
            found = pid;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// User plus system time from /proc/<pid>/stat: fields 14 and 15, counted from the state (field 3)
// that follows the name in parentheses, since a name may hold spaces.
bool UnixCpuSeconds(const std::wstring& statPath, double& seconds) {
    const std::string stat = ReadUnixFile(statPath);
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) {
        return false;
    }
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    double ticks = 0.0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            ticks += std::strtod(field.c_str(), nullptr);
        }
    }
    if (!fields) {
        return false;
    }
    seconds = ticks / UNIX_TICKS_PER_SECOND;
    return true;
}

}  // namespace

ProcessMeter::ProcessMeter(DWORD id, const std::wstring& exeName)
    : process_(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, id)) {
    // Under Wine GetProcessTimes on another process hardly advances (it stays at a few hundredths of a
    // second however busy that process is), so the time is read where Linux keeps it.
    if (RunningUnderWine()) {
        unixPid_ = FindUnixProcess(exeName);
    }
}

ProcessMeter::~ProcessMeter() {
    if (process_ != nullptr) {
        CloseHandle(process_);
    }
}

bool ProcessMeter::ReportedCpuSeconds(double& seconds) const {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (process_ == nullptr || !GetProcessTimes(process_, &created, &exited, &kernel, &user)) {
        return false;
    }
    seconds = FileTimeSeconds(kernel) + FileTimeSeconds(user);
    return true;
}

bool ProcessMeter::Sample(ProcessSample& sample) const {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (process_ == nullptr || !GetProcessMemoryInfo(process_, &memory, sizeof(memory))) {
        return false;
    }
    sample.workingSet = memory.WorkingSetSize;
    sample.peakWorkingSet = memory.PeakWorkingSetSize;
    if (unixPid_ != 0) {
        return UnixCpuSeconds(L"\\proc\\" + std::to_wstring(unixPid_) + L"\\stat", sample.cpuSeconds);
    }
    return ReportedCpuSeconds(sample.cpuSeconds);
}

std::vector<ThreadTime> ProcessMeter::Threads() const {
    std::vector<ThreadTime> threads;
    if (unixPid_ == 0) {
        return threads;
    }
    const std::wstring tasks = L"\\proc\\" + std::to_wstring(unixPid_) + L"\\task\\";
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((L"Z:" + tasks + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return threads;
    }
    do {
        ThreadTime thread;
        thread.id = std::wcstol(entry.cFileName, nullptr, 10);
        const std::wstring dir = tasks + entry.cFileName;
        if (thread.id > 0 && UnixCpuSeconds(dir + L"\\stat", thread.cpuSeconds)) {
            thread.name = ReadUnixFile(dir + L"\\comm");
            while (!thread.name.empty() && thread.name.back() == '\n') {
                thread.name.pop_back();
            }
            threads.push_back(thread);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return threads;
}

std::string ProcessMeter::CpuSource() const {
    return unixPid_ != 0 ? "/proc/" + std::to_string(unixPid_) + "/stat" : "GetProcessTimes";
}

double WallSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

double Percentile(std::vector<double> samples, double q) {
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    const double rank = std::ceil(q * static_cast<double>(samples.size()));
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return samples[std::min(index, samples.size() - 1)];
}
