// The runtime's function table as the double fills it: finders, receivers, listings and connections.
#include <cstdio>
#include <cstring>
#include <utility>

#include "tests/ndi_double/double_state.h"
#include "tests/ndi_double/frame_fill.h"
#include "tests/ndi_double/published_sources.h"

namespace {

// A new live handle with the next id, or none when the test made creation fail; logs which. Mutex held.
template <typename Object>
Object* CreateLogged(DoubleState& state,
                     bool fail,
                     int& lastId,
                     std::set<Object*>& live,
                     const std::string& line,
                     std::string (*nameOf)(DoubleState&, const void*)) {
    if (fail) {
        LogLine(state, line + "null");
        return nullptr;
    }
    Object* object = new Object;
    object->id = ++lastId;
    live.insert(object);
    LogLine(state, line + nameOf(state, object));
    return object;
}

// Logs the call, and deletes the object only when the handle is live. Mutex held.
template <typename Object>
void DestroyLogged(DoubleState& state, void* handle, std::set<Object*>& live, const std::string& line) {
    LogLine(state, line);
    Object* object = static_cast<Object*>(handle);
    if (live.erase(object) > 0) {
        delete object;
    }
}

bool IsSupportedCpu() {
    const bool supported = VariantSupportsCpu();
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, Operation::IS_SUPPORTED_CPU);
    LogLine(state, std::string("is_supported_CPU -> ") + (supported ? "1" : "0"));
    return supported;
}

FindHandle FindCreateV2(const void* settings) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, Operation::FIND_CREATE_V2);
    const std::string line = std::string("find_create_v2 settings=") + (settings != nullptr ? "set" : "null") + " -> ";
    return CreateLogged(state, state.failFinder, state.lastFinderId, state.finders, line, FinderName);
}

void FindDestroy(FindHandle handle) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, Operation::FIND_DESTROY);
    DestroyLogged(state, handle, state.finders, "find_destroy finder=" + FinderName(state, handle));
}

// A listing that a test holds waits here, before it reads anything, until it is passed on.
void WaitAtListingGate(DoubleState& state) {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.holdListings) {
        return;
    }
    ++state.heldListings;
    state.listingGate.wait(lock, [&] { return !state.holdListings || state.listingPasses > 0; });
    if (state.holdListings) {
        --state.listingPasses;
    }
    --state.heldListings;
}

const NdiSource* FindGetCurrentSources(FindHandle handle, uint32_t* count) {
    WaitAtListingGate(State());
    // The registry has its own named lock: it is read before taking ours.
    std::vector<PublishedRecord> published = ListPublishedSources();
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, Operation::FIND_GET_CURRENT_SOURCES);
    const std::string finderName = FinderName(state, handle);
    if (finderName == "null" || finderName == "unknown") {
        LogLine(state, "find_get_current_sources finder=" + finderName + " count=0");
        if (count != nullptr) {
            *count = 0;
        }
        return nullptr;
    }
    // The previous array stays valid up to here, as the runtime promises, and is released now.
    Listing listing;
    listing.names = state.sourceNames;
    listing.urls = state.sourceUrls;
    for (PublishedRecord& p : published) {
        listing.names.push_back({true, std::move(p.name)});
        listing.urls.push_back({p.hasUrl, std::move(p.url)});
    }
    for (size_t i = 0; i < listing.names.size(); ++i) {
        const OptionalText& name = listing.names[i];
        const OptionalText& url = listing.urls[i];
        listing.records.push_back(
            {name.present ? name.text.c_str() : nullptr, url.present ? url.text.c_str() : nullptr});
    }
    Finder* finder = static_cast<Finder*>(handle);
    finder->listing = std::move(listing);
    const size_t n = finder->listing.records.size();
    LogLine(state, "find_get_current_sources finder=" + finderName + " count=" + std::to_string(n));
    if (count != nullptr) {
        *count = static_cast<uint32_t>(n);
    }
    return finder->listing.records.data();
}

RecvHandle RecvCreateV3(const NdiRecvCreate* settings) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, Operation::RECV_CREATE_V3);
    std::string line = "recv_create_v3 ";
    if (settings == nullptr) {
        line += "settings=null";
    } else {
        line += "name=" + Describe(CopyText(settings->receiverName)) +
                " color=" + std::to_string(settings->colorFormat) +
                " bandwidth=" + std::to_string(settings->bandwidth) +
                " fields=" + std::to_string(settings->allowVideoFields ? 1 : 0) +
                " source=" + Describe(CopyText(settings->sourceToConnectTo.name)) + "|" +
                Describe(CopyText(settings->sourceToConnectTo.url));
    }
    line += " -> ";
    DoubleReceiver* receiver =
        CreateLogged(state, state.failReceiver, state.lastReceiverId, state.receivers, line, ReceiverName);
    // A source named in the settings connects at once, as recv_connect would.
    if (receiver != nullptr && settings != nullptr &&
        (settings->sourceToConnectTo.name != nullptr || settings->sourceToConnectTo.url != nullptr)) {
        receiver->connected = true;
        receiver->name = CopyText(settings->sourceToConnectTo.name);
        receiver->url = CopyText(settings->sourceToConnectTo.url);
    }
    return receiver;
}

void RecvDestroy(RecvHandle handle) {
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Count(state, Operation::RECV_DESTROY);
    DestroyLogged(state, handle, state.receivers, "recv_destroy receiver=" + ReceiverName(state, handle));
}

void RecvConnect(RecvHandle handle, const NdiSource* source) {
    DoubleState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Count(state, Operation::RECV_CONNECT);
        const std::string receiverName = ReceiverName(state, handle);
        std::string line = "recv_connect receiver=" + receiverName + " source=";
        OptionalText name, url;
        if (source == nullptr) {
            line += "none";
        } else {
            name = CopyText(source->name);
            url = CopyText(source->url);
            line += Describe(name) + "|" + Describe(url);
        }
        LogLine(state, line);
        DoubleReceiver* receiver = static_cast<DoubleReceiver*>(handle);
        if (state.receivers.count(receiver) > 0) {
            receiver->connected = source != nullptr;
            receiver->name = std::move(name);
            receiver->url = std::move(url);
            // A new connection starts over with the newest published frame.
            receiver->publisherId = 0;
            receiver->lastSequence = 0;
        }
    }
    // As a runtime would, the double keeps no buffers for a source that is no longer received; they go
    // after the lock is released, as a freed frame's buffer is kept.
    ReleaseFrameBuffers();
}

template <int SLOT>
void UnexpectedSlot() {
    char line[48];
    std::snprintf(line, sizeof(line), "unexpected slot %d", SLOT);
    DoubleState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Logged even with logging off: it means the program's table layout is wrong.
    const bool logging = state.logging;
    state.logging = true;
    LogLine(state, line);
    state.logging = logging;
}

template <int... SLOTS>
void FillUnexpected(AnySlot (&slots)[TABLE_SLOTS], std::integer_sequence<int, SLOTS...>) {
    ((slots[SLOTS] = &UnexpectedSlot<SLOTS>), ...);
}

NdiTable MakeTable() {
    AnySlot slots[TABLE_SLOTS];
    FillUnexpected(slots, std::make_integer_sequence<int, TABLE_SLOTS>());
    NdiTable table;
    static_assert(sizeof(table) == sizeof(slots), "one pointer a slot");
    std::memcpy(&table, slots, sizeof(table));
    table.isSupportedCpu = &IsSupportedCpu;
    table.findCreateV2 = &FindCreateV2;
    table.findDestroy = &FindDestroy;
    table.recvDestroy = &RecvDestroy;
    table.findGetCurrentSources = &FindGetCurrentSources;
    table.recvFreeVideoV2 = &RecvFreeVideoV2;
    table.recvCaptureV2 = &RecvCaptureV2;
    table.recvCreateV3 = &RecvCreateV3;
    table.recvConnect = &RecvConnect;
    return table;
}

}  // namespace

const NdiTable* DoubleTable() {
    static const NdiTable table = MakeTable();
    return &table;
}
