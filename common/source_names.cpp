#include "common/source_names.h"

#include <algorithm>
#include <cstring>

#include "common/utf8.h"

static_assert(sizeof(CAMERA_VIEWPORT_MARKER) == sizeof(LISTED_CAMERA_VIEWPORT_MARKER), "both forms alike");
static_assert(sizeof(CAMERA_TAG) == sizeof(LISTED_CAMERA_TAG), "both forms alike");
static_assert(sizeof(PORT_TAG) == sizeof(LISTED_PORT_TAG), "both forms alike");

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Removes the first occurrence of `tag` through the first "]" at or after it; a tag with no "]" stays.
void RemoveTag(std::string& text, const SourceTag& tag) {
    const size_t start = FindSourceTag(text, tag);
    if (start == std::string::npos) {
        return;
    }
    const size_t close = text.find(']', start);
    if (close == std::string::npos) {
        return;
    }
    text.erase(start, close - start + 1);
}

}  // namespace

bool NameContains(const std::string& name, const char* text) {
    return name.find(text) != std::string::npos;
}

bool NameContains(const std::string& name, const SourceTag& tag) {
    return FindSourceTag(name, tag) != std::string::npos;
}

size_t FindSourceTag(const std::string& name, const SourceTag& tag) {
    // The earlier of the two forms is the tag; npos is the largest size_t.
    return std::min(name.find(tag.written), name.find(tag.listed));
}

std::string CameraIdentifier(const std::string& sourceName) {
    const size_t tagLength = std::strlen(CAMERA_TAG);
    const size_t p = FindSourceTag(sourceName, CAMERA_TAGS);
    if (p == std::string::npos) {
        return "";
    }
    // The byte right after the 32 digits must close the tag, so 31 or 33 digits fail too.
    const size_t close = p + tagLength + CAMERA_ID_LENGTH;
    if (sourceName.size() < close + 1 || sourceName[close] != ']') {
        return "";
    }
    for (size_t i = p + tagLength; i < close; ++i) {
        if (!IsHexDigit(sourceName[i])) {
            return "";
        }
    }
    return sourceName.substr(p + tagLength, CAMERA_ID_LENGTH);
}

uint16_t AnnouncedPort(const std::string& sourceName) {
    const size_t p = FindSourceTag(sourceName, PORT_TAGS);
    if (p == std::string::npos) {
        return 0;
    }
    size_t i = p + std::strlen(PORT_TAG);
    const size_t end = sourceName.size();
    while (i < end && IsSpaceByte(sourceName[i])) {
        ++i;
    }
    if (i < end && sourceName[i] == '+') {
        ++i;
    }
    // Any number of digits may follow; the value saturates once it is out of range.
    uint32_t value = 0;
    size_t digits = 0;
    while (i < end && sourceName[i] >= '0' && sourceName[i] <= '9') {
        if (value <= 65535) {
            value = value * 10 + static_cast<uint32_t>(sourceName[i] - '0');
        }
        ++digits;
        ++i;
    }
    if (digits == 0 || i >= end || sourceName[i] != ']') {
        return 0;
    }
    if (value < 1 || value > 65535) {
        return 0;
    }
    return static_cast<uint16_t>(value);
}

std::string StripSourceTags(std::string sourceName) {
    // The port tag is looked for in what the camera tag's removal left.
    RemoveTag(sourceName, CAMERA_TAGS);
    RemoveTag(sourceName, PORT_TAGS);
    return sourceName;
}

std::wstring SourceLabel(std::string sourceName) {
    return Utf8ToWide(StripSourceTags(std::move(sourceName)));
}
