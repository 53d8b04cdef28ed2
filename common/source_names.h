// How the host writes what we need to know about a source into its NDI name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr char PRODUCT_WORD[] = "VANTREL";
constexpr char VIEWPORT_MARKER[] = "VANTREL - Viewport";
constexpr char CAMERA_VIEWPORT_MARKER[] = "VANTREL - Viewport [camera:";
constexpr char CAMERA_TAG[] = " [camera:";
constexpr char PORT_TAG[] = " [port:";
constexpr std::size_t CAMERA_ID_LENGTH = 32;

// NDI reserves the colon in source names and lists each one as a space, so the tags that the host writes reach
// us in that form too.
constexpr char LISTED_CAMERA_VIEWPORT_MARKER[] = "VANTREL - Viewport [camera ";
constexpr char LISTED_CAMERA_TAG[] = " [camera ";
constexpr char LISTED_PORT_TAG[] = " [port ";

// A tag as the host writes it and as NDI lists it; both forms have the same length.
struct SourceTag {
    const char* written;
    const char* listed;
};
constexpr SourceTag CAMERA_VIEWPORT_MARKERS = {CAMERA_VIEWPORT_MARKER, LISTED_CAMERA_VIEWPORT_MARKER};
constexpr SourceTag CAMERA_TAGS = {CAMERA_TAG, LISTED_CAMERA_TAG};
constexpr SourceTag PORT_TAGS = {PORT_TAG, LISTED_PORT_TAG};

// True when `text` occurs anywhere in `name`, byte for byte.
bool NameContains(const std::string& name, const char* text);
// True when either form of `tag` occurs anywhere in `name`.
bool NameContains(const std::string& name, const SourceTag& tag);

// Where the first occurrence of either form of `tag` starts, or npos.
std::size_t FindSourceTag(const std::string& name, const SourceTag& tag);

// The 32 hex digits of the first camera tag (of either form), case kept, or "" when it is malformed or missing.
std::string CameraIdentifier(const std::string& sourceName);

// The UDP port of the first port tag (of either form), 1..65535, or 0 when there is none or it is malformed.
uint16_t AnnouncedPort(const std::string& sourceName);

// The name without its first camera tag and then its first port tag, each up to its "]".
std::string StripSourceTags(std::string sourceName);

// The display label: StripSourceTags in UTF-16.
std::wstring SourceLabel(std::string sourceName);
