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

// True when `text` occurs anywhere in `name`, byte for byte.
bool NameContains(const std::string& name, const char* text);

// The 32 hex digits of the first camera tag, case kept, or "" when it is malformed or missing.
std::string CameraIdentifier(const std::string& sourceName);

// The UDP port of the first port tag, 1..65535, or 0 when there is none or it is malformed.
uint16_t AnnouncedPort(const std::string& sourceName);

// The name without its first camera tag and then its first port tag, each up to its "]".
std::string StripSourceTags(std::string sourceName);

// The display label: StripSourceTags in UTF-16.
std::wstring SourceLabel(std::string sourceName);
