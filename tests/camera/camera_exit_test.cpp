/*
 * Launches camera_exit_child once per case and compares its exit code and whole stdout with the
 * expected text. RunChild hands the child the write end of a pipe, drains the read end until it
 * closes, then fetches the exit code into a ChildRun. One test sends to a real UDP listener held
 * here, and the table cases cover commands that must leave Winsock unstarted.
 */
#include <gtest/gtest.h>

#include <string>

#include "camera_test_support.h"
#include "tests/case_names.h"

namespace {

struct ChildRun {
    // Stays at this value when the pipe, the start or the wait fails, so the check for exit code 0
    // fails too.
    DWORD exitCode = 0xffffffff;
    std::string output;
};

// Runs the child with `arguments`, collecting its stdout, and waits up to 60 s for it.
ChildRun RunChild(const std::wstring& arguments) {
    ChildRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return run;
    }
    // CreatePipe made both ends inheritable; the child is to get the write end only.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // Kept in a non-const string because CreateProcessW may write into the command line buffer.
    std::wstring commandLine = L"\"" + ExecutableFolder() + L"camera_exit_child.exe\" " + arguments;
    const BOOL started =
        CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // While this copy stayed open the pipe would never report its end, and the read loop below
    // would hang after the child's exit.
    CloseHandle(writeEnd);
    if (started) {
        char buffer[256];
        DWORD read = 0;
        // Ends when the child's end of the pipe closes with its exit.
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
            run.output.append(buffer, read);
        }
        if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &run.exitCode);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return run;
}

TEST(CameraLinkAtExit, UdpTransportReleasesWinsockBeforeTheProcessEnds) {
    // Winsock is started per process, so this listener does not affect what the child reports.
    UdpListener host;
    ASSERT_TRUE(host.IsOpen());
    const ChildRun run = RunChild(L"udp " + std::to_wstring(host.Port()));
    EXPECT_EQ(run.exitCode, 0u);
    // Running in main proves the probe can see Winsock; stopped at exit proves the socket's release ran first.
    EXPECT_EQ(run.output, "sent:1\nmain:running\nexit:stopped\n");
    Bytes datagram;
    ASSERT_TRUE(host.Next(datagram, 2000));
    ASSERT_EQ(datagram.size(), 72u);
    // The child is a new process sending one command, so its sequence number is the first, 1.
    EXPECT_EQ(ReadLe64(datagram, 64), 1u);
}

struct QuietCase {
    const char* what;
    const wchar_t* arguments;
    const char* output;
};

class CameraLinkWithoutUdp : public testing::TestWithParam<QuietCase> {};

TEST_P(CameraLinkWithoutUdp, NeverStartsWinsock) {
    const ChildRun run = RunChild(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Transports,
    CameraLinkWithoutUdp,
    testing::Values(QuietCase{"name without port tag", L"noport", "sent:0\nmain:stopped\nexit:stopped\n"},
                    QuietCase{"empty URL", L"emptyurl", "sent:0\nmain:stopped\nexit:stopped\n"},
                    QuietCase{"host on this machine", L"mailslot", "sent:1\nmain:stopped\nexit:stopped\n"}),
    CaseNamedByWhat());

}  // namespace
