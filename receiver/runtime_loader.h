// Finding and loading the NDI runtime library at run time.
#pragma once

#include <windows.h>

#include <string>

#include "receiver/ndi_abi.h"

constexpr wchar_t NDI_RUNTIME_FILE_NAME[] = L"Processing.NDI.Lib.x64.dll";
constexpr wchar_t NDI_RUNTIME_PROGRAM_FILES_PATH[] = L"\\NDI\\NDI 6 Runtime\\v6\\Processing.NDI.Lib.x64.dll";
constexpr DWORD ENVIRONMENT_BUFFER_CHARS = 32768;

// Owns nothing by itself: the caller frees `module` whenever it is not NULL, also when `api` is NULL.
struct NdiRuntime {
    HMODULE module = nullptr;
    const NDIlib_v5* api = nullptr;
};

NdiRuntime LoadNdiRuntime();

// GetEnvironmentVariableW's result for a value that exists, is not empty and fits the buffer with its terminator.
bool UsableVariableLength(DWORD length);

// The candidate path for a runtime folder: the value as it stands, then "\" and the file name.
std::wstring RuntimePathInFolder(const std::wstring& folder);
