#pragma once

#include <string>

constexpr wchar_t ICON_FILE_NAME[] = L"VANTREL-Icon.png";

// The icon's path beside the module `modulePath`: its folder up to the last backslash or slash, then the file name.
std::wstring IconPathBeside(const std::wstring& modulePath);
