// A Wine builtin DLL that stands in for the NDI runtime's Windows library: it loads the runtime's Linux build
// and hands the Windows program a table of its own, whose used slots call the runtime with the calling
// convention each side expects.
#include <windows.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

#include "receiver/ndi_abi.h"

namespace {

constexpr size_t TABLE_SLOTS = sizeof(NDIlib_v5) / sizeof(void*);
constexpr char RUNTIME_VARIABLE[] = "NDI_BRIDGE_RUNTIME";

// Built here, on Linux, the table's pointers are System V functions: the runtime's own exports.
NDIlib_v5 g_runtime;

// To the Windows program's standard error, which a parent may have pointed at a pipe; Unix stderr only when the
// program has none.
void Report(const std::string& text) {
    const std::string line = "NDI bridge: " + text + "\n";
    const HANDLE stderrHandle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (stderrHandle == nullptr || stderrHandle == INVALID_HANDLE_VALUE ||
        !WriteFile(stderrHandle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
}

template <typename Function>
struct Thunk;

// The Windows side calls this with its own convention; it calls the runtime's export with the System V one.
template <typename Result, typename... Args>
struct Thunk<Result (*)(Args...)> {
    template <Result (*NDIlib_v5::*SLOT)(Args...)>
    static Result __attribute__((ms_abi)) Call(Args... args) {
        return (g_runtime.*SLOT)(args...);
    }
};

struct Forward {
    const char* exportName;
    size_t offset;
    void* thunk;
};

// The runtime exports each operation under its slot's name with the library's prefix.
#define BRIDGE_FORWARD(slot)                                                                   \
    Forward {                                                                                  \
        "NDIlib_" #slot, offsetof(NDIlib_v5, slot),                                            \
            reinterpret_cast<void*>(&Thunk<decltype(NDIlib_v5::slot)>::Call<&NDIlib_v5::slot>) \
    }

const Forward FORWARDS[] = {
    BRIDGE_FORWARD(is_supported_CPU), BRIDGE_FORWARD(find_create_v2),           BRIDGE_FORWARD(find_destroy),
    BRIDGE_FORWARD(recv_destroy),     BRIDGE_FORWARD(find_get_current_sources), BRIDGE_FORWARD(recv_free_video_v2),
    BRIDGE_FORWARD(recv_capture_v2),  BRIDGE_FORWARD(recv_create_v3),           BRIDGE_FORWARD(recv_connect),
};

#undef BRIDGE_FORWARD

// A slot the program should never call: its table layout is wrong, so nothing it could do next is safe.
template <int SLOT>
void __attribute__((ms_abi)) UnexpectedSlot() {
    Report("unexpected slot " + std::to_string(SLOT));
    // Exit status 3 as abort has on Windows, without raising a signal that would start Wine's debugger.
    TerminateProcess(GetCurrentProcess(), 3);
}

struct Table {
    void* slots[TABLE_SLOTS];
};

template <int... SLOTS>
Table MakeTable(std::integer_sequence<int, SLOTS...>) {
    Table table = {{reinterpret_cast<void*>(&UnexpectedSlot<SLOTS>)...}};
    for (const Forward& forward : FORWARDS) {
        table.slots[forward.offset / sizeof(void*)] = forward.thunk;
    }
    return table;
}

const Table TABLE = MakeTable(std::make_integer_sequence<int, TABLE_SLOTS>());

// The variable's value as a UTF-8 Unix path, read from the Windows environment so that a program can change it.
std::string RuntimePath() {
    const std::wstring name(std::begin(RUNTIME_VARIABLE), std::end(RUNTIME_VARIABLE) - 1);
    const DWORD length = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (length <= 1) {
        return std::string();
    }
    std::wstring wide(length, L'\0');
    wide.resize(GetEnvironmentVariableW(name.c_str(), &wide[0], length));
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string path(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &path[0], bytes, nullptr, nullptr);
    return path;
}

// The first runtime that loads in full stays for the process: its threads may outlive any caller.
bool LoadRuntime(const std::string& path) {
    static std::mutex mutex;
    static bool loaded = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (loaded) {
        return true;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        Report("cannot load the runtime: " + std::string(dlerror()));
        return false;
    }
    NDIlib_v5 runtime = {};
    for (const Forward& forward : FORWARDS) {
        void* symbol = dlsym(library, forward.exportName);
        if (symbol == nullptr) {
            Report(path + " has no " + forward.exportName);
            dlclose(library);
            return false;
        }
        std::memcpy(reinterpret_cast<char*>(&runtime) + forward.offset, &symbol, sizeof(symbol));
    }
    g_runtime = runtime;
    loaded = true;
    return true;
}

}  // namespace

// Asked again on each call, so that a program that cleared the variable is told there is no runtime.
extern "C" const void* __attribute__((ms_abi)) NDIlib_v5_load() {
    const std::string path = RuntimePath();
    if (path.empty()) {
        Report(std::string("no runtime: set ") + RUNTIME_VARIABLE + " to the path of libndi.so.6");
        return nullptr;
    }
    return LoadRuntime(path) ? &TABLE : nullptr;
}
