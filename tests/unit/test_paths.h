// Where the test programs find what the build put beside them.
#pragma once

#include <windows.h>

#include <string>

#include "tests/ndi_double_client.h"

// A build variant of the runtime double: "normal", "no_export", "null_table" or "cpu_refused".
inline std::wstring DoublePath(const wchar_t* variant) {
    return NdiDoubleFile(NdiDoubleFolder(variant));
}

// Points the runtime search at one folder only; the other candidates are cleared.
inline void UseOnlyRuntimeFolder(const std::wstring& folder) {
    SetEnvironmentVariableW(L"NDI_RUNTIME_DIR_V6", folder.c_str());
    SetEnvironmentVariableW(L"NDI_RUNTIME_DIR_V5", nullptr);
    SetEnvironmentVariableW(L"ProgramFiles", nullptr);
}
