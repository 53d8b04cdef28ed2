/*
 * Turns the finder's records into a sorted list of names and picks the one to connect to. The
 * worker takes its list from ListHostSources, lets AutomaticChoice pick when nothing is requested,
 * and maps the name back to a record with FindLastRecord. Nothing is stored between calls, and
 * returned pointers reach into the caller's list or record array.
 */
#include "receiver/source_choice.h"

#include <algorithm>
#include <cstring>

#include "common/source_names.h"

std::vector<std::string> ListHostSources(const NDIlib_source_t* records, uint32_t count) {
    std::vector<std::string> listed;
    if (records == nullptr) {
        return listed;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (records[i].p_ndi_name == nullptr) {
            continue;
        }
        std::string name(records[i].p_ndi_name);
        if (NameContains(name, PRODUCT_WORD)) {
            listed.push_back(std::move(name));
        }
    }
    SortAndDedupe(listed);
    return listed;
}

void SortAndDedupe(std::vector<std::string>& names) {
    // std::string compares through char_traits<char>, which orders as unsigned bytes: non-ASCII sorts last.
    std::sort(names.begin(), names.end());
    // std::unique drops only adjacent repeats, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

const std::string* AutomaticChoice(const std::vector<std::string>& listed, const std::string& currentName) {
    bool cameraViewportsOnly = false;
    for (const std::string& name : listed) {
        if (NameContains(name, CAMERA_VIEWPORT_MARKERS)) {
            cameraViewportsOnly = true;
            break;
        }
    }
    const std::string* first = nullptr;
    for (const std::string& name : listed) {
        if (cameraViewportsOnly ? !NameContains(name, CAMERA_VIEWPORT_MARKERS) : !NameContains(name, VIEWPORT_MARKER)) {
            continue;
        }
        // Tested before falling back to the first name: with A and B eligible and B connected, B
        // stays although A sorts earlier.
        if (!currentName.empty() && name == currentName) {
            return &name;
        }
        if (first == nullptr) {
            first = &name;
        }
    }
    return first;
}

const NDIlib_source_t* FindLastRecord(const NDIlib_source_t* records, uint32_t count, const std::string& name) {
    const NDIlib_source_t* found = nullptr;
    if (records == nullptr) {
        return found;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const char* recordName = records[i].p_ndi_name;
        // Equal lengths are required first, so a mere prefix never matches and memcmp stays inside
        // both texts.
        if (recordName != nullptr && std::strlen(recordName) == name.size() &&
            std::memcmp(recordName, name.data(), name.size()) == 0) {
            found = &records[i];
        }
    }
    return found;
}

bool DiscoveryDue(const std::string& request, const std::string& lastRequest, int64_t now, int64_t nextDiscovery) {
    // A changed request does not wait for the clock.
    return request != lastRequest || now >= nextDiscovery;
}
