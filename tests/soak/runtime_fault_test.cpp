// Every way an installed runtime can be unusable, seen from outside: the real viewer keeps its window
// up, asks for the runtime on its status line, stays responsive and closes normally.
#include <gtest/gtest.h>

#include <memory>

#include "tests/case_names.h"
#include "tests/e2e/viewer_test.h"

namespace {

const wchar_t INSTALL_STATUS[] = L"Install NDI 6 Runtime and restart Hoverpane";

struct RuntimeFault {
    const char* what;
    const wchar_t* doubleBuild;  // a build of the runtime double under bin\ndi, or NULL for an empty folder
};

class BrokenRuntime : public ViewerTest, public ::testing::WithParamInterface<RuntimeFault> {};

TEST_P(BrokenRuntime, LeavesTheWindowUpAskingForTheRuntimeAndClosesWith0) {
    const RuntimeFault& fault = GetParam();
    std::unique_ptr<EmptyFolder> empty;
    std::wstring folder;
    if (fault.doubleBuild != nullptr) {
        folder = NdiDoubleFolder(fault.doubleBuild);
    } else {
        empty = std::make_unique<EmptyFolder>();
        folder = empty->Path();
    }
    ASSERT_TRUE(app.Start(folder)) << fault.what;
    std::string why;
    EXPECT_TRUE(app.WaitForWaitingStatus(INSTALL_STATUS, 5000, why)) << fault.what << ": " << why;
    // The worker has ended; the window carries on, still showing it a second later.
    Sleep(1000);
    EXPECT_TRUE(app.ShowsWaitingStatus(INSTALL_STATUS)) << fault.what;
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutW(app.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result), 0) << fault.what;
    EXPECT_TRUE(IsWindowVisible(app.Window())) << fault.what;

    DWORD code = 1234;
    ASSERT_TRUE(app.Close(5000, code)) << fault.what << ": still running 5 s after WM_CLOSE";
    EXPECT_EQ(code, 0u) << fault.what;
}

INSTANTIATE_TEST_SUITE_P(EachFault,
                         BrokenRuntime,
                         ::testing::Values(RuntimeFault{"library without the entry point", L"no_export"},
                                           RuntimeFault{"entry point returning no table", L"null_table"},
                                           RuntimeFault{"CPU refused by the runtime", L"cpu_refused"},
                                           RuntimeFault{"no library in the folder", nullptr}),
                         CaseNamedByWhat());

}  // namespace
