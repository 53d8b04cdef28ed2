// What the source selector lists: pure decisions, kept apart from the Win32 calls that apply them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Item 0 of the selector and of the popup menu's source list.
constexpr wchar_t AUTOMATIC_SOURCE_TEXT[] = L"Viewport (automatic)";

// The receiver's names (sorted, unique) followed by the requested name while the receiver does not report it.
std::vector<std::string> WantedSourceList(const std::vector<std::string>& sources, const std::string& requested);

// Same length and the same bytes at every position.
bool SourceListsEqual(const std::vector<std::string>& a, const std::vector<std::string>& b);

// The selector item that shows `requested` in a list built from `listed` (name i is item i + 1), or 0.
int SelectorIndexOf(const std::vector<std::string>& listed, const std::string& requested);

// The full name behind selector item `item` (item i + 1 is name i), or "" for item 0, CB_ERR (-1) or an
// index past the list: each of those asks for the automatic choice.
std::string SourceForSelectorItem(const std::vector<std::string>& listed, int32_t item);
