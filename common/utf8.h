#pragma once

#include <string>

// UTF-16 form of UTF-8 text up to its first zero byte, without terminator.
// Ill-formed input becomes replacement characters, never an empty result.
std::wstring Utf8ToWide(const std::string& text);
