// Starting and stopping the programs under test from a test executable: child processes with their own
// environment, and the simulated host with its ready file and command log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

// A path in the temporary folder that no other run uses: "<temp>\<stem>-<pid>-<tick>-<counter><suffix>".
std::wstring UniqueTempPath(const std::wstring& stem, const std::wstring& suffix);

// Variables to change in a child's environment; an empty value removes the variable.
using EnvironmentChanges = std::vector<std::pair<std::wstring, std::wstring>>;

// A started child. Its destructor ends it when it still runs, so a failing test leaves nothing behind.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `exe` with `args` (each quoted as needed) and this process's environment changed by `changes`,
    // in this process's own world of published sources (UsePrivateSourceScope).
    bool Start(const std::wstring& exe, const std::vector<std::wstring>& args, const EnvironmentChanges& changes);

    // Waits up to `timeoutMs` for the exit; true with its code when it has ended.
    bool WaitExit(DWORD timeoutMs, DWORD& exitCode);

    bool Running() const;

    // TerminateProcess when still running, then waits for it and closes the handles.
    void Kill();

    DWORD Id() const { return id_; }

  private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// The command line the system splits back into exactly `args` (CommandLineToArgvW rules).
std::wstring QuoteArgument(const std::wstring& arg);

// The simulated host, started with the normal runtime double, quiet, with a log and a ready file.
class SimHost {
  public:
    SimHost() = default;
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // Starts sim_host.exe with `args` and waits up to 10 s until it has published its sources and listens.
    // On failure Failure() says why.
    bool Start(const std::vector<std::wstring>& args);
    const std::string& Failure() const { return failure_; }

    // The command log's lines so far.
    std::vector<std::string> LogLines() const;

    // Waits up to `timeoutMs` until the log holds at least `count` lines; returns the lines it then holds.
    std::vector<std::string> WaitForLogLines(size_t count, DWORD timeoutMs) const;

    // The published sources as the ready file lists them: the name as viewers see it, and the URL.
    std::vector<std::pair<std::string, std::string>> Sources() const;

    // The tick count (GetTickCount64) from which its timed options count.
    ULONGLONG StartTick() const;

    void Kill() { process_.Kill(); }
    ChildProcess& Process() { return process_; }

  private:
    ChildProcess process_;
    std::wstring logPath_;
    std::wstring readyPath_;
    std::string failure_;
};

// The whole file, or "" when it cannot be read; shared reading, since the writer keeps it open.
std::string ReadWholeFile(const std::wstring& path);

// The lines of a file that another process may still be writing, without a last line that has no line end.
std::vector<std::string> CompleteLines(const std::wstring& path);

// A UDP port on 127.0.0.1 that nobody holds right now: other test runs on this machine bind theirs too.
uint16_t FreeUdpPort();

// The value after " key=" in one of the host's log lines, up to the next space; "<missing>" without the key.
std::string LogField(const std::string& line, const std::string& key);
