#include "app/icon_path.h"

std::wstring IconPathBeside(const std::wstring& modulePath) {
    // Windows accepts either separator, so either one ends the folder.
    const size_t slash = modulePath.find_last_of(L"\\/");
    std::wstring path = slash == std::wstring::npos ? std::wstring() : modulePath.substr(0, slash + 1);
    path += ICON_FILE_NAME;
    return path;
}
