// Table cases named by their own words, so a failure names the case instead of its index.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// "1080p BGRX, stride 7680" -> "1080p_BGRX_stride_7680". GoogleTest allows only letters, digits and '_'.
inline std::string TestNameFromText(const std::string& text) {
    std::string name;
    bool gap = false;
    for (const unsigned char c : text) {
        if (std::isalnum(c)) {
            if (gap && !name.empty()) {
                name += '_';
            }
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "unnamed" : name;
}

// For INSTANTIATE_TEST_SUITE_P: names each case after its `what` text.
struct CaseNamedByWhat {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return TestNameFromText(info.param.what);
    }
};
