#include "tests/ndi_double/published_sources.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "tests/ndi_double/double_exports.h"
#include "tests/ndi_double/double_state.h"
#include "tests/ndi_double/frame_fill.h"
#include "tests/ndi_double/listed_names.h"
#include "tests/test_support.h"

namespace {

constexpr uint32_t REGISTRY_MAGIC = 0x444E5048;  // "HPND"
// Larger than any frame the program accepts (8192 x 8192 x 4) with room for padded rows.
constexpr uint64_t MAX_PUBLISHED_BYTES = 1ull << 30;
// While waiting for a frame, the script queue is looked at this often.
constexpr DWORD WAIT_SLICE_MS = 10;

const wchar_t REGISTRY_NAME[] = L"Local\\HoverpaneNdiDouble.Registry";
const wchar_t REGISTRY_LOCK_NAME[] = L"Local\\HoverpaneNdiDouble.RegistryLock";

// One publication. The fields up to `url` belong to the registry lock, the frame fields after it to the
// source's own frame lock, so a large copy never blocks listing.
struct SharedSlot {
    uint32_t used;
    uint32_t processId;
    uint64_t processCreated;
    uint32_t publisherId;
    uint32_t hasUrl;
    char name[LISTED_NAME_MAX + 1];
    char url[PUBLISHED_URL_MAX + 1];
    int64_t sequence;
    uint32_t generation;
    int32_t xres;
    int32_t yres;
    int32_t stride;
    uint32_t fourCC;
    float aspect;
    uint64_t frameBytes;
};

struct SharedRegistry {
    uint32_t magic;
    uint32_t nextPublisherId;
    SharedSlot slots[PUBLISHED_SLOTS];
};

struct Registry {
    HANDLE mapping = nullptr;
    HANDLE lock = nullptr;
    SharedRegistry* view = nullptr;
};

// What this process holds for a source it publishes, by slot.
struct OwnedSource {
    bool active = false;
    uint32_t publisherId = 0;
    std::string listedName;
    HANDLE frameLock = nullptr;
    HANDLE ready = nullptr;
    HANDLE pixels = nullptr;
    uint8_t* view = nullptr;
    uint64_t capacity = 0;
    uint32_t generation = 0;
};

std::mutex g_ownedMutex;
OwnedSource g_owned[PUBLISHED_SLOTS];

// Tests that run side by side each name their own world of published sources with NDI_DOUBLE_SCOPE;
// a process started by such a test inherits it. Without it, every process shares one world.
std::wstring ScopeSuffix() {
    wchar_t scope[128];
    const DWORD n = GetEnvironmentVariableW(L"NDI_DOUBLE_SCOPE", scope, 128);
    return n > 0 && n < 128 ? L"." + std::wstring(scope, n) : std::wstring();
}

// Opened once and kept for the life of the process, so the registry outlives every publisher in it.
Registry* OpenRegistry() {
    static Registry registry = [] {
        Registry r;
        const std::wstring scope = ScopeSuffix();
        r.lock = CreateMutexW(nullptr, FALSE, (REGISTRY_LOCK_NAME + scope).c_str());
        r.mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedRegistry),
                                       (REGISTRY_NAME + scope).c_str());
        if (r.mapping != nullptr) {
            r.view = static_cast<SharedRegistry*>(MapViewOfFile(r.mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        }
        return r;
    }();
    return registry.lock != nullptr && registry.view != nullptr ? &registry : nullptr;
}

class NamedLock {
  public:
    explicit NamedLock(HANDLE mutex) : mutex_(mutex) {
        // An abandoned mutex (its holder died) is still ours now.
        const DWORD result = WaitForSingleObject(mutex_, INFINITE);
        held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    ~NamedLock() {
        if (held_) {
            ReleaseMutex(mutex_);
        }
    }
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

  private:
    HANDLE mutex_;
    bool held_ = false;
};

std::wstring SourceObjectName(uint32_t publisherId, const wchar_t* what) {
    return L"Local\\HoverpaneNdiDouble" + ScopeSuffix() + L".Source" + std::to_wstring(publisherId) + L"." + what;
}

std::wstring PixelsName(uint32_t publisherId, uint32_t generation) {
    return SourceObjectName(publisherId, (L"Pixels" + std::to_wstring(generation)).c_str());
}

uint64_t ProcessCreated(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The creation time guards against a dead publisher's process id being reused by another process.
bool PublisherAlive(uint32_t processId, uint64_t created) {
    if (processId == GetCurrentProcessId()) {
        return true;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return false;
    }
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE && ProcessCreated(process) == created;
    CloseHandle(process);
    return alive;
}

struct SlotSnapshot {
    int slot;
    uint32_t publisherId;
    bool alive;
    PublishedRecord record;
};

// Every used slot, with whether its publisher still runs.
std::vector<SlotSnapshot> UsedSlots() {
    std::vector<SlotSnapshot> slots;
    std::vector<std::pair<uint32_t, uint64_t>> processes;
    Registry* registry = OpenRegistry();
    if (registry == nullptr) {
        return slots;
    }
    {
        NamedLock lock(registry->lock);
        if (registry->view->magic != REGISTRY_MAGIC) {
            return slots;
        }
        for (int i = 0; i < PUBLISHED_SLOTS; ++i) {
            const SharedSlot& s = registry->view->slots[i];
            if (s.used) {
                slots.push_back({i, s.publisherId, false, {s.name, s.hasUrl != 0, s.url}});
                processes.emplace_back(s.processId, s.processCreated);
            }
        }
    }
    // Process look-ups stay outside the registry lock.
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].alive = PublisherAlive(processes[i].first, processes[i].second);
    }
    return slots;
}

void CloseOwned(OwnedSource& owned) {
    if (owned.view != nullptr) {
        UnmapViewOfFile(owned.view);
    }
    for (HANDLE h : {owned.pixels, owned.ready, owned.frameLock}) {
        if (h != nullptr) {
            CloseHandle(h);
        }
    }
    owned = OwnedSource{};
}

size_t Magnitude(int value) {
    return static_cast<size_t>(value < 0 ? -static_cast<int64_t>(value) : value);
}

// Views of publishers' pixel mappings, opened once per generation: mapping 8 MB afresh for every frame costs
// more than the copy itself and would swamp what the benchmarks measure of the program.
struct PixelsViewEntry {
    uint32_t publisherId;
    uint32_t generation;
    HANDLE mapping;
    const uint8_t* view;
    ULONGLONG lastUsed;
};
std::mutex g_viewsMutex;
std::vector<PixelsViewEntry> g_views;

// Publishers come and go; a view nobody took a frame from for this long is let go.
constexpr ULONGLONG VIEW_IDLE_MS = 1000;

const uint8_t* PixelsView(uint32_t publisherId, uint32_t generation) {
    const ULONGLONG now = GetTickCount64();
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    const uint8_t* found = nullptr;
    for (auto it = g_views.begin(); it != g_views.end();) {
        if (it->publisherId == publisherId && it->generation == generation) {
            it->lastUsed = now;
            found = it->view;
            ++it;
        } else if (it->publisherId == publisherId || now - it->lastUsed > VIEW_IDLE_MS) {
            // A bigger frame came under a new name, or the publisher went quiet or away.
            UnmapViewOfFile(it->view);
            CloseHandle(it->mapping);
            it = g_views.erase(it);
        } else {
            ++it;
        }
    }
    if (found != nullptr) {
        return found;
    }
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, PixelsName(publisherId, generation).c_str());
    if (mapping == nullptr) {
        return nullptr;
    }
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
        CloseHandle(mapping);
        return nullptr;
    }
    g_views.push_back({publisherId, generation, mapping, static_cast<const uint8_t*>(view), now});
    return static_cast<const uint8_t*>(view);
}

// Copies the newest frame when it is newer than `lastSequence`. Runs under the source's frame lock.
PublishedWait TakeFrame(const SharedSlot& s, const PublishedKey& key, int64_t lastSequence, PublishedFrame& frame) {
    if (!s.used || s.publisherId != key.publisherId) {
        return PublishedWait::GONE;
    }
    if (s.sequence <= lastSequence) {
        return PublishedWait::TIMEOUT;
    }
    const FrameShape shape = {s.xres, s.yres, s.stride, s.fourCC, s.aspect};
    const size_t bufferBytes = FrameBufferBytes(shape);
    frame.buffer = TakeFrameBuffer(bufferBytes);
    const size_t copied = std::min<size_t>(s.frameBytes, bufferBytes);
    // Only what the publisher's bytes do not cover gets the marker fill.
    std::memset(frame.buffer.get() + copied, 0xEE, bufferBytes - copied);
    if (s.frameBytes > 0) {
        const uint8_t* view = PixelsView(key.publisherId, s.generation);
        if (view == nullptr) {
            return PublishedWait::GONE;
        }
        std::memcpy(frame.buffer.get(), view, copied);
    }
    frame.sequence = s.sequence;
    frame.shape = shape;
    return PublishedWait::FRAME;
}

// Publishes a source that every double lists as `listedName`; its slot, or -1.
int Publish(const std::string& listedName, const char* url) {
    if (listedName.size() > LISTED_NAME_MAX || (url != nullptr && std::strlen(url) > PUBLISHED_URL_MAX)) {
        return -1;
    }
    Registry* registry = OpenRegistry();
    if (registry == nullptr) {
        return -1;
    }
    const uint64_t created = ProcessCreated(GetCurrentProcess());
    std::lock_guard<std::mutex> ownedLock(g_ownedMutex);
    // Dead publishers are found first, outside the registry lock; a slot is taken over only if it still
    // holds the very publication seen dead.
    const std::vector<SlotSnapshot> used = UsedSlots();
    NamedLock lock(registry->lock);
    SharedRegistry& shared = *registry->view;
    if (shared.magic != REGISTRY_MAGIC) {
        std::memset(&shared, 0, sizeof(shared));
        shared.magic = REGISTRY_MAGIC;
    }
    int slot = -1;
    for (int i = 0; i < PUBLISHED_SLOTS && slot < 0; ++i) {
        const SharedSlot& s = shared.slots[i];
        const bool dead = std::any_of(used.begin(), used.end(), [&](const SlotSnapshot& u) {
            return u.slot == i && u.publisherId == s.publisherId && !u.alive;
        });
        if (!s.used || dead) {
            slot = i;
        }
    }
    if (slot < 0) {
        return -1;
    }
    OwnedSource owned;
    owned.publisherId = ++shared.nextPublisherId;
    owned.frameLock = CreateMutexW(nullptr, FALSE, SourceObjectName(owned.publisherId, L"Lock").c_str());
    owned.ready = CreateEventW(nullptr, FALSE, FALSE, SourceObjectName(owned.publisherId, L"Ready").c_str());
    if (owned.frameLock == nullptr || owned.ready == nullptr) {
        CloseOwned(owned);
        return -1;
    }
    owned.active = true;
    owned.listedName = listedName;
    SharedSlot& s = shared.slots[slot];
    std::memset(&s, 0, sizeof(s));
    s.processId = GetCurrentProcessId();
    s.processCreated = created;
    s.publisherId = owned.publisherId;
    std::strcpy(s.name, listedName.c_str());
    s.hasUrl = url != nullptr;
    if (url != nullptr) {
        std::strcpy(s.url, url);
    }
    s.used = 1;
    g_owned[slot] = owned;
    return slot;
}

bool SendableName(const char* name) {
    return name != nullptr && std::strlen(name) <= PUBLISHED_NAME_MAX;
}

}  // namespace

std::vector<PublishedRecord> ListPublishedSources() {
    std::vector<PublishedRecord> records;
    for (SlotSnapshot& s : UsedSlots()) {
        if (s.alive) {
            records.push_back(std::move(s.record));
        }
    }
    return records;
}

bool FindPublishedSource(const std::string& name, const char* url, PublishedKey& key) {
    for (const SlotSnapshot& s : UsedSlots()) {
        if (!s.alive) {
            continue;
        }
        const bool urlMatches = url == nullptr ? !s.record.hasUrl : s.record.hasUrl && s.record.url == url;
        if (s.record.name == name && urlMatches) {
            key = {s.slot, s.publisherId};
            return true;
        }
    }
    return false;
}

PublishedWait WaitPublishedFrame(const PublishedKey& key,
                                 int64_t lastSequence,
                                 int64_t timeoutMs,
                                 const std::function<bool()>& shouldStop,
                                 PublishedFrame& frame) {
    Registry* registry = OpenRegistry();
    if (registry == nullptr || key.slot < 0 || key.slot >= PUBLISHED_SLOTS) {
        return PublishedWait::GONE;
    }
    HANDLE frameLock = OpenMutexW(SYNCHRONIZE, FALSE, SourceObjectName(key.publisherId, L"Lock").c_str());
    HANDLE ready = OpenEventW(SYNCHRONIZE, FALSE, SourceObjectName(key.publisherId, L"Ready").c_str());
    PublishedWait result = PublishedWait::GONE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(timeoutMs, 0));
    while (frameLock != nullptr && ready != nullptr) {
        {
            NamedLock lock(frameLock);
            result = TakeFrame(registry->view->slots[key.slot], key, lastSequence, frame);
        }
        if (result != PublishedWait::TIMEOUT) {
            break;
        }
        if (shouldStop()) {
            result = PublishedWait::STOPPED;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            break;
        }
        // Auto-reset: with several receivers on one source only one wakes at once, the others within a slice.
        WaitForSingleObject(ready, static_cast<DWORD>(std::min<int64_t>(left, WAIT_SLICE_MS)));
    }
    for (HANDLE h : {frameLock, ready}) {
        if (h != nullptr) {
            CloseHandle(h);
        }
    }
    return result;
}

// Listed as the runtime lists what a machine sends: under the host name that the sender sees.
DOUBLE_EXPORT int NdiDouble_PublishSource(const char* name, const char* url) {
    const std::string machine = ThisMachineName();
    if (!SendableName(name) || machine.empty()) {
        return -1;
    }
    return Publish(ListedSourceName(machine, name), url);
}

DOUBLE_EXPORT int NdiDouble_PublishVerbatim(const char* name, const char* url) {
    return SendableName(name) ? Publish(name, url) : -1;
}

DOUBLE_EXPORT int NdiDouble_ListedName(int handle, char* buffer, int size) {
    std::lock_guard<std::mutex> ownedLock(g_ownedMutex);
    if (handle < 0 || handle >= PUBLISHED_SLOTS || !g_owned[handle].active) {
        return -1;
    }
    return CopyOut(g_owned[handle].listedName, buffer, size);
}

DOUBLE_EXPORT int NdiDouble_SendVideo(int handle,
                                      int xres,
                                      int yres,
                                      unsigned fourcc,
                                      int stride,
                                      float aspect,
                                      const unsigned char* data) {
    Registry* registry = OpenRegistry();
    if (registry == nullptr || handle < 0 || handle >= PUBLISHED_SLOTS) {
        return 0;
    }
    const uint64_t bytes = static_cast<uint64_t>(Magnitude(stride)) * static_cast<uint64_t>(std::max(yres, 0));
    if (bytes > MAX_PUBLISHED_BYTES || (bytes > 0 && data == nullptr)) {
        return 0;
    }
    std::lock_guard<std::mutex> ownedLock(g_ownedMutex);
    OwnedSource& owned = g_owned[handle];
    if (!owned.active) {
        return 0;
    }
    {
        NamedLock lock(owned.frameLock);
        if (bytes > owned.capacity) {
            // Receivers open the mapping by name per frame, so a bigger frame simply gets a new name.
            const uint32_t generation = owned.generation + 1;
            HANDLE pixels =
                CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                                   static_cast<DWORD>(bytes), PixelsName(owned.publisherId, generation).c_str());
            uint8_t* view = pixels != nullptr
                                ? static_cast<uint8_t*>(MapViewOfFile(pixels, FILE_MAP_ALL_ACCESS, 0, 0, 0))
                                : nullptr;
            if (view == nullptr) {
                if (pixels != nullptr) {
                    CloseHandle(pixels);
                }
                return 0;
            }
            if (owned.view != nullptr) {
                UnmapViewOfFile(owned.view);
                CloseHandle(owned.pixels);
            }
            owned.pixels = pixels;
            owned.view = view;
            owned.capacity = bytes;
            owned.generation = generation;
        }
        if (bytes > 0) {
            std::memcpy(owned.view, data, bytes);
        }
        SharedSlot& s = registry->view->slots[handle];
        s.generation = owned.generation;
        s.xres = xres;
        s.yres = yres;
        s.stride = stride;
        s.fourCC = fourcc;
        s.aspect = aspect;
        s.frameBytes = bytes;
        ++s.sequence;
    }
    SetEvent(owned.ready);
    return 1;
}

DOUBLE_EXPORT void NdiDouble_Unpublish(int handle) {
    Registry* registry = OpenRegistry();
    if (registry == nullptr || handle < 0 || handle >= PUBLISHED_SLOTS) {
        return;
    }
    std::lock_guard<std::mutex> ownedLock(g_ownedMutex);
    OwnedSource& owned = g_owned[handle];
    if (!owned.active) {
        return;
    }
    {
        NamedLock lock(registry->lock);
        SharedSlot& s = registry->view->slots[handle];
        if (s.used && s.publisherId == owned.publisherId) {
            s.used = 0;
        }
    }
    // Receivers waiting on it see it gone at once.
    SetEvent(owned.ready);
    CloseOwned(owned);
}
