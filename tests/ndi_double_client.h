// Loads a build of the NDI runtime double by folder and reaches its controls. The program loads the same
// file by the same full path, so both share one module and one script.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>
#include <vector>

#include "tests/ndi_double/double_exports.h"
#include "tests/test_support.h"

// Each control typed after the double's own declaration, so the two cannot drift apart.
struct NdiDoubleClient {
    HMODULE module = nullptr;
    decltype(&NdiDouble_Variant) variant = nullptr;
    decltype(&NdiDouble_Reset) reset = nullptr;
    decltype(&NdiDouble_SetSources) setSources = nullptr;
    decltype(&NdiDouble_FailFinderCreate) failFinderCreate = nullptr;
    decltype(&NdiDouble_FailReceiverCreate) failReceiverCreate = nullptr;
    decltype(&NdiDouble_QueueCapture) queueCapture = nullptr;
    decltype(&NdiDouble_HoldListings) holdListings = nullptr;
    decltype(&NdiDouble_PassListing) passListing = nullptr;
    decltype(&NdiDouble_HeldListings) heldListings = nullptr;
    decltype(&NdiDouble_SetStreaming) setStreaming = nullptr;
    decltype(&NdiDouble_SourcePixel) sourcePixel = nullptr;
    decltype(&NdiDouble_SetLogging) setLogging = nullptr;
    decltype(&NdiDouble_GetLog) getLog = nullptr;
    decltype(&NdiDouble_OutstandingFrames) outstandingFrames = nullptr;
    decltype(&NdiDouble_Count) count = nullptr;
    decltype(&NdiDouble_PublishSource) publishSource = nullptr;
    decltype(&NdiDouble_PublishVerbatim) publishVerbatim = nullptr;
    decltype(&NdiDouble_ListedName) listedName = nullptr;
    decltype(&NdiDouble_SendVideo) sendVideo = nullptr;
    decltype(&NdiDouble_Unpublish) unpublish = nullptr;
};

inline void UnloadNdiDouble(NdiDoubleClient& client) {
    if (client.module != nullptr) {
        FreeLibrary(client.module);
    }
    client = NdiDoubleClient{};
}

// Loads <folder>\Processing.NDI.Lib.x64.dll and every control; false (and nothing loaded) when any is missing.
// Keeps the published-sources scope the process has, so a host publishes for whatever viewer runs beside it.
inline bool LoadNdiDoubleInCurrentScope(const std::wstring& folder, NdiDoubleClient& client) {
    UnloadNdiDouble(client);
    client.module = LoadLibraryW(NdiDoubleFile(folder).c_str());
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
    bind(client.holdListings, "NdiDouble_HoldListings");
    bind(client.passListing, "NdiDouble_PassListing");
    bind(client.heldListings, "NdiDouble_HeldListings");
    bind(client.setStreaming, "NdiDouble_SetStreaming");
    bind(client.sourcePixel, "NdiDouble_SourcePixel");
    bind(client.setLogging, "NdiDouble_SetLogging");
    bind(client.getLog, "NdiDouble_GetLog");
    bind(client.outstandingFrames, "NdiDouble_OutstandingFrames");
    bind(client.count, "NdiDouble_Count");
    bind(client.publishSource, "NdiDouble_PublishSource");
    bind(client.publishVerbatim, "NdiDouble_PublishVerbatim");
    bind(client.listedName, "NdiDouble_ListedName");
    bind(client.sendVideo, "NdiDouble_SendVideo");
    bind(client.unpublish, "NdiDouble_Unpublish");
    if (!complete) {
        UnloadNdiDouble(client);
    }
    return complete;
}

// The same in a world of the calling test's own.
inline bool LoadNdiDouble(const std::wstring& folder, NdiDoubleClient& client) {
    UsePrivateSourceScope();
    return LoadNdiDoubleInCurrentScope(folder, client);
}

// A text that a control hands out by `read(buffer, size)`: asked for its length first, then for all of it;
// "" when the control has none (-1).
template <typename Read>
std::string ReadControlText(Read read) {
    const int length = read(nullptr, 0);
    if (length < 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    read(&text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The whole log, one line per table call.
inline std::string NdiDoubleLog(const NdiDoubleClient& client) {
    return ReadControlText([&](char* buffer, int size) { return client.getLog(buffer, size); });
}

// The name under which the viewer lists this process's publication `handle`; "" for no publication.
inline std::string ListedNameOf(const NdiDoubleClient& client, int handle) {
    return ReadControlText([&](char* buffer, int size) { return client.listedName(handle, buffer, size); });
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
