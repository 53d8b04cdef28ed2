// What every test program needs alike: where the build put the programs and the runtime doubles, a world of
// published sources of its own, whether Wine runs it, names that no other run uses, and this machine's name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The folder of the running executable, with its trailing backslash: every program and the runtime doubles
// are built into it.
inline std::wstring ExecutableFolder() {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder;
}

// <folder of this executable>\ndi\<variant>: where the build puts each runtime double.
inline std::wstring NdiDoubleFolder(const wchar_t* variant) {
    return ExecutableFolder() + L"ndi\\" + variant;
}

// The runtime's library in `folder`, named as the program looks for it.
inline std::wstring NdiDoubleFile(const std::wstring& folder) {
    return folder + L"\\Processing.NDI.Lib.x64.dll";
}

// Sources published by other processes are shared through named objects, so tests that run side by side
// would see each other's. Each test process gets a world of its own (NDI_DOUBLE_SCOPE) unless it has one,
// which the programs it starts inherit.
inline void UsePrivateSourceScope() {
    if (GetEnvironmentVariableW(L"NDI_DOUBLE_SCOPE", nullptr, 0) == 0) {
        SetEnvironmentVariableW(L"NDI_DOUBLE_SCOPE", (L"test-" + std::to_wstring(GetCurrentProcessId())).c_str());
    }
}

// Wine's ntdll exports its version; Windows' does not.
inline bool RunningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Differs from call to call and from process to process; tests run side by side in one Wine session.
inline uint64_t RunSalt() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
}

// A 32-digit camera identifier that no other call or test run uses, so a test's mailslot meets no other
// test's host.
inline std::string UniqueCameraId() {
    static unsigned calls = 0;
    char digits[64];
    // The fixed mixed-case head shows that case survives every hop; the rest keeps runs apart.
    std::snprintf(digits, sizeof(digits), "AbCdEf%08lx%016llx%02x", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(RunSalt()), ++calls & 0xffu);
    return std::string(digits, 32);
}

// This machine's host name, which the NDI runtime puts before the names of the sources sent from here; ""
// when the system does not tell. Under Wine it is the Linux host name.
inline std::string ThisMachineName() {
    wchar_t name[256];
    DWORD length = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length) || length == 0) {
        return std::string();
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), &text[0], bytes, nullptr, nullptr);
    return text;
}

// ASCII text as a wide string, one character per byte: identifiers and names put on a command line or
// into a path.
inline std::wstring WidenAscii(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}
