#include "receiver/runtime_loader.h"

#include <vector>

namespace {

constexpr DWORD RUNTIME_LOAD_FLAGS = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// The length of the variable's value in `buffer`, or 0 when it is missing, empty or does not fit.
DWORD ReadVariable(const wchar_t* name, std::vector<wchar_t>& buffer) {
    const DWORD n = GetEnvironmentVariableW(name, buffer.data(), ENVIRONMENT_BUFFER_CHARS);
    return UsableVariableLength(n) ? n : 0;
}

}  // namespace

bool UsableVariableLength(DWORD length) {
    // A value too long for the buffer comes back as the size it would need, terminator included.
    return length > 0 && length < ENVIRONMENT_BUFFER_CHARS;
}

std::wstring RuntimePathInFolder(const std::wstring& folder) {
    // Not trimmed: a trailing backslash gives two, and the loader gets the path as it stands.
    return folder + L"\\" + NDI_RUNTIME_FILE_NAME;
}

NdiRuntime LoadNdiRuntime() {
    NdiRuntime runtime;
    // One buffer for all three variables; only the paths are allocated.
    std::vector<wchar_t> buffer(ENVIRONMENT_BUFFER_CHARS);
    for (const wchar_t* variable : {L"NDI_RUNTIME_DIR_V6", L"NDI_RUNTIME_DIR_V5"}) {
        const DWORD n = ReadVariable(variable, buffer);
        if (n == 0) {
            continue;
        }
        const std::wstring path = RuntimePathInFolder(std::wstring(buffer.data(), n));
        runtime.module = LoadLibraryExW(path.c_str(), nullptr, RUNTIME_LOAD_FLAGS);
        if (runtime.module != nullptr) {
            break;
        }
    }
    if (runtime.module == nullptr) {
        const DWORD n = ReadVariable(L"ProgramFiles", buffer);
        if (n > 0) {
            const std::wstring path = std::wstring(buffer.data(), n) + NDI_RUNTIME_PROGRAM_FILES_PATH;
            runtime.module = LoadLibraryExW(path.c_str(), nullptr, RUNTIME_LOAD_FLAGS);
        }
    }
    if (runtime.module == nullptr) {
        return runtime;
    }
    // The export name is the one narrow string we hand to Win32.
    const auto load =
        reinterpret_cast<NDIlib_v5_load_fn>(reinterpret_cast<void*>(GetProcAddress(runtime.module, "NDIlib_v5_load")));
    if (load != nullptr) {
        runtime.api = load();
    }
    if (runtime.api != nullptr && !runtime.api->is_supported_CPU()) {
        runtime.api = nullptr;
    }
    return runtime;
}
