// Loads a build of the NDI runtime double by folder and reaches its controls. The program loads the same
// file by the same full path, so both share one module and one script.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

struct NdiDoubleClient {
    HMODULE module = nullptr;
    const char* (*variant)(void) = nullptr;
    void (*reset)(void) = nullptr;
    void (*setSources)(int count, const char* const* names, const char* const* urls) = nullptr;
    void (*failFinderCreate)(int fail) = nullptr;
    void (*failReceiverCreate)(int fail) = nullptr;
    void (*queueCapture)(int frameType,
                         int xres,
                         int yres,
                         unsigned fourcc,
                         int stride,
                         float aspect,
                         int withData,
                         unsigned solidPixel) = nullptr;
    void (*setStreaming)(int enabled, int width, int height) = nullptr;
    unsigned (*sourcePixel)(const char* name) = nullptr;
    void (*setLogging)(int enabled) = nullptr;
    int (*getLog)(char* buffer, int size) = nullptr;
    int (*outstandingFrames)(void) = nullptr;
    int (*count)(const char* operation) = nullptr;
    int (*publishSource)(const char* name, const char* url) = nullptr;
    int (*sendVideo)(int handle,
                     int xres,
                     int yres,
                     unsigned fourcc,
                     int stride,
                     float aspect,
                     const unsigned char* data) = nullptr;
    void (*unpublish)(int handle) = nullptr;
};

// The folder of this executable, with a trailing backslash.
inline std::wstring ExecutableFolder() {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder;
}

// <folder of this executable>\ndi\<variant>: where the build puts each double.
inline std::wstring NdiDoubleFolder(const wchar_t* variant) {
    return ExecutableFolder() + L"ndi\\" + variant;
}

inline void UnloadNdiDouble(NdiDoubleClient& client) {
    if (client.module != nullptr) {
        FreeLibrary(client.module);
    }
    client = NdiDoubleClient{};
}

// Sources published by other processes are shared through named objects, so tests that run side by side
// would see each other's. Each test process gets a world of its own, which the programs it starts inherit.
inline void UsePrivateDoubleScope() {
    if (GetEnvironmentVariableW(L"NDI_DOUBLE_SCOPE", nullptr, 0) == 0) {
        SetEnvironmentVariableW(L"NDI_DOUBLE_SCOPE", (L"test-" + std::to_wstring(GetCurrentProcessId())).c_str());
    }
}

// Loads <folder>\Processing.NDI.Lib.x64.dll and every control; false (and nothing loaded) when any is missing.
// Keeps the published-sources scope the process has, so a host publishes for whatever viewer runs beside it.
inline bool LoadNdiDoubleInCurrentScope(const std::wstring& folder, NdiDoubleClient& client) {
    UnloadNdiDouble(client);
    client.module = LoadLibraryW((folder + L"\\Processing.NDI.Lib.x64.dll").c_str());
    if (client.module == nullptr) {
        return false;
    }
    bool complete = true;
    auto bind = [&](auto& pointer, const char* name) {
        FARPROC address = GetProcAddress(client.module, name);
        complete = complete && address != nullptr;
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(reinterpret_cast<void*>(address));
    };
    bind(client.variant, "NdiDouble_Variant");
    bind(client.reset, "NdiDouble_Reset");
    bind(client.setSources, "NdiDouble_SetSources");
    bind(client.failFinderCreate, "NdiDouble_FailFinderCreate");
    bind(client.failReceiverCreate, "NdiDouble_FailReceiverCreate");
    bind(client.queueCapture, "NdiDouble_QueueCapture");
    bind(client.setStreaming, "NdiDouble_SetStreaming");
    bind(client.sourcePixel, "NdiDouble_SourcePixel");
    bind(client.setLogging, "NdiDouble_SetLogging");
    bind(client.getLog, "NdiDouble_GetLog");
    bind(client.outstandingFrames, "NdiDouble_OutstandingFrames");
    bind(client.count, "NdiDouble_Count");
    bind(client.publishSource, "NdiDouble_PublishSource");
    bind(client.sendVideo, "NdiDouble_SendVideo");
    bind(client.unpublish, "NdiDouble_Unpublish");
    if (!complete) {
        UnloadNdiDouble(client);
    }
    return complete;
}

// The same in a world of the calling test's own.
inline bool LoadNdiDouble(const std::wstring& folder, NdiDoubleClient& client) {
    UsePrivateDoubleScope();
    return LoadNdiDoubleInCurrentScope(folder, client);
}

// The whole log, one line per table call.
inline std::string NdiDoubleLog(const NdiDoubleClient& client) {
    const int length = client.getLog(nullptr, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    client.getLog(&text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The log's lines, without their line ends.
inline std::vector<std::string> NdiDoubleLogLines(const NdiDoubleClient& client) {
    std::vector<std::string> lines;
    const std::string text = NdiDoubleLog(client);
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
