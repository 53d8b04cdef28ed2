#include "app/selector_list.h"

#include <algorithm>

std::vector<std::string> WantedSourceList(const std::vector<std::string>& sources, const std::string& requested) {
    std::vector<std::string> wanted = sources;
    // A request the receiver no longer reports stays visible, after the sorted names, so the user
    // still sees what was chosen while that source is gone.
    if (!requested.empty() && std::find(wanted.begin(), wanted.end(), requested) == wanted.end()) {
        wanted.push_back(requested);
    }
    return wanted;
}

bool SourceListsEqual(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Full names, tags included: a changed port tag rebuilds the selector although the label stays the same.
    return a == b;
}

int SelectorIndexOf(const std::vector<std::string>& listed, const std::string& requested) {
    int index = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i] == requested) {
            index = static_cast<int>(i) + 1;
        }
    }
    return index;
}

std::string SourceForSelectorItem(const std::vector<std::string>& listed, int32_t item) {
    if (item < 1 || static_cast<std::size_t>(item) > listed.size()) {
        return std::string();
    }
    return listed[static_cast<std::size_t>(item) - 1];
}
