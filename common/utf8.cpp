#include "common/utf8.h"

#include <windows.h>

std::wstring Utf8ToWide(const std::string& text) {
    // Flags 0: invalid sequences are replaced rather than refused.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], n);
    }
    if (!wide.empty()) {
        wide.pop_back();  // the terminator counted by -1
    }
    return wide;
}
