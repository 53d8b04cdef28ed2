/*
 * Runs sim_host.exe as a child process for tests and reads back what it did. SimHost::Start passes
 * the child two fresh temporary paths, starts it through ChildProcess and polls until the ready
 * file appears. From then on all results come from those files: Sources and StartTick read the
 * ready file, while LogLines and WaitForLogLines read the log again on each call. The other
 * functions serve tests more widely, with free ports, unique paths, argument quoting and picking
 * fields out of log lines.
 */
#include "tests/sim_host/sim_host_launch.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cwctype>

namespace {

constexpr DWORD READY_TIMEOUT_MS = 10000;
constexpr DWORD POLL_MS = 20;

// Compares without regard to case, as Windows treats variable names. The "=" must come right after
// the name, so PATH does not match the entry PATHEXT=.EXE.
bool SameVariable(const std::wstring& entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::towupper(entry[i]) != std::towupper(name[i])) {
            return false;
        }
    }
    return true;
}

// This process's environment with `changes` applied, as a double-zero-terminated block.
std::vector<wchar_t> EnvironmentBlock(const EnvironmentChanges& changes) {
    std::vector<std::wstring> entries;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings, and an empty string ends it.
    for (const wchar_t* p = strings; p != nullptr && *p != L'\0'; p += wcslen(p) + 1) {
        entries.emplace_back(p);
    }
    FreeEnvironmentStringsW(strings);
    for (const auto& change : changes) {
        std::vector<std::wstring> kept;
        for (const std::wstring& entry : entries) {
            if (!SameVariable(entry, change.first)) {
                kept.push_back(entry);
            }
        }
        // An empty value removes the variable from the child's environment instead of setting it
        // to nothing.
        if (!change.second.empty()) {
            kept.push_back(change.first + L"=" + change.second);
        }
        entries.swap(kept);
    }
    std::vector<wchar_t> block;
    for (const std::wstring& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    // A second zero after the last entry's own marks the end of the block.
    block.push_back(L'\0');
    return block;
}

}  // namespace

std::wstring UniqueTempPath(const std::wstring& stem, const std::wstring& suffix) {
    // Tells apart paths made within the same tick by this process; being atomic, it does so across
    // threads too.
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // Process ids come round again; the tick count keeps a later run from meeting an earlier run's files.
    return std::wstring(temp) + stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter) + suffix;
}

std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            // Held back until the next character shows whether the run stands before a quote.
            ++backslashes;
            continue;
        }
        // Backslashes are literal except before a quote, where each must be doubled.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows these, so they are doubled as well; otherwise the last one would
    // escape it.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

bool ChildProcess::Start(const std::wstring& exe,
                         const std::vector<std::wstring>& args,
                         const EnvironmentChanges& changes) {
    // An object holds one child at a time, so an earlier one is ended and its handle closed before
    // the new one takes its place.
    Kill();
    UsePrivateSourceScope();
    // The program's own path goes first because the child finds it in argv[0] and reads its
    // options from argv[1] on.
    std::wstring commandLine = QuoteArgument(exe);
    for (const std::wstring& arg : args) {
        commandLine += L" " + QuoteArgument(arg);
    }
    std::vector<wchar_t> environment = EnvironmentBlock(changes);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer and not a
    // constant.
    auto create = [&] {
        return CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                              environment.data(), nullptr, &startup, &info) != 0;
    };
    // Wine now and then loses a new process inside its own start-up, before any of the program runs, and says
    // ERROR_INTERNAL_ERROR (seen once in five full runs); one more try tells that from a program that cannot start.
    if (!create() && (GetLastError() != ERROR_INTERNAL_ERROR || !create())) {
        return false;
    }
    // The thread handle is not needed. The process handle stays open until Kill, which keeps the
    // exit code readable after the child has ended.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    return true;
}

// exitCode has a meaning only when this returns true. False covers no child, a child still running
// at the timeout and a failed query; a timeout of 0 makes it a plain poll.
bool ChildProcess::WaitExit(DWORD timeoutMs, DWORD& exitCode) {
    if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        return false;
    }
    return GetExitCodeProcess(process_, &exitCode) != 0;
}

bool ChildProcess::Running() const {
    // Asks the handle, not the exit code, because a process may itself end with 259, the value
    // that stands for "still active".
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

void ChildProcess::Kill() {
    if (process_ == nullptr) {
        return;
    }
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        // TerminateProcess returns before the process is gone. The wait, at most 5 s, gives it
        // time to let go of its files.
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
    process_ = nullptr;
    id_ = 0;
}

SimHost::~SimHost() {
    // The child goes first, so that it is no longer writing to the files when they are deleted.
    process_.Kill();
    for (const std::wstring& path : {logPath_, readyPath_}) {
        if (!path.empty()) {
            DeleteFileW(path.c_str());
        }
    }
}

bool SimHost::Start(const std::vector<std::wstring>& args) {
    logPath_ = UniqueTempPath(L"sim_host_log", L".txt");
    readyPath_ = UniqueTempPath(L"sim_host_ready", L".txt");
    std::vector<std::wstring> all = {L"--double=" + NdiDoubleFolder(L"normal"), L"--quiet", L"--log=" + logPath_,
                                     L"--ready=" + readyPath_};
    all.insert(all.end(), args.begin(), args.end());
    failure_.clear();
    if (!process_.Start(ExecutableFolder() + L"sim_host.exe", all, {})) {
        failure_ = "sim_host.exe not started, error " + std::to_string(GetLastError());
        return false;
    }
    const ULONGLONG deadline = GetTickCount64() + READY_TIMEOUT_MS;
    // That the file exists is enough, because the host writes it under another name and renames it
    // when complete.
    while (GetFileAttributesW(readyPath_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        DWORD code = 0;
        // A child that ended early will not write the file, so its exit code is reported at once
        // instead of after the full timeout.
        if (process_.WaitExit(0, code)) {
            failure_ = "sim_host.exe ended with code " + std::to_string(code) + " before it was ready";
            return false;
        }
        if (GetTickCount64() > deadline) {
            failure_ = "sim_host.exe not ready after 10 s";
            return false;
        }
        Sleep(POLL_MS);
    }
    return true;
}

std::vector<std::string> SimHost::LogLines() const {
    return CompleteLines(logPath_);
}

// Returns whatever is there when the time is up, so the result can hold fewer lines than asked
// for, or more. Callers must check the size before indexing.
std::vector<std::string> SimHost::WaitForLogLines(size_t count, DWORD timeoutMs) const {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    std::vector<std::string> lines = LogLines();
    while (lines.size() < count && GetTickCount64() < deadline) {
        Sleep(POLL_MS);
        lines = LogLines();
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> SimHost::Sources() const {
    std::vector<std::pair<std::string, std::string>> sources;
    for (const std::string& line : CompleteLines(readyPath_)) {
        if (line.rfind("started ", 0) == 0) {
            continue;
        }
        const size_t bar = line.rfind('|');
        sources.emplace_back(line.substr(0, bar), bar == std::string::npos ? std::string() : line.substr(bar + 1));
    }
    return sources;
}

// Skips the 8 characters of "started " and reads the number after them. Gives 0 when the file is
// missing or does not begin that way.
ULONGLONG SimHost::StartTick() const {
    const std::vector<std::string> lines = CompleteLines(readyPath_);
    return !lines.empty() && lines[0].rfind("started ", 0) == 0 ? std::stoull(lines[0].substr(8)) : 0;
}

// Must share writing, because the host keeps its log open for writing and the open would fail
// otherwise. A file that cannot be opened reads the same as an empty one.
std::string ReadWholeFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    CloseHandle(file);
    return text;
}

std::vector<std::string> CompleteLines(const std::wstring& path) {
    const std::string text = ReadWholeFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\nb\nc" gives "a" and "b"; the "c" is left for a later call, which reads the file from the
    // start again.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;  // a last line without its line end is still being written
}

// Binds to port 0, which makes the system choose a free port, and asks getsockname which one it
// was. Winsock counts its startups, so this pair does not disturb a caller that has its own.
uint16_t FreeUdpPort() {
    WSADATA wsa{};
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(s);
    WSACleanup();
    return ntohs(address.sin_port);
}

std::string LogField(const std::string& line, const std::string& key) {
    // The space in front keeps a key from matching the end of a longer one: "Id" is not found in "
    // cameraId=7".
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) {
        return "<missing>";
    }
    const size_t start = at + key.size() + 2;
    // For the last field find gives npos, and the huge count that results makes substr run to the
    // end of the line.
    return line.substr(start, line.find(' ', start) - start);
}
