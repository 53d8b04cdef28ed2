/*
 * Under Wine, the first call writes a registry setting for hoverpane.exe, and the destructor of
 * the one static object removes it at exit if that object created it.
 */
#include "tests/e2e/wine_workarounds.h"

#include "tests/test_support.h"

namespace {

class UnmanagedViewerWindows {
  public:
    void Apply() {
        if (applied_ || !RunningUnderWine()) {
            return;
        }
        // Set before the registry work, so an attempt that failed or was skipped is not repeated.
        applied_ = true;
        HKEY existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, APP_KEY, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            RegCloseKey(existing);  // someone set this program up on purpose: leave it
            return;
        }
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, DRIVER_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            return;
        }
        created_ = true;
        const wchar_t no[] = L"N";
        // The size is in bytes and includes the terminator, as REG_SZ expects: two characters, 4
        // bytes.
        RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof(no));
        RegCloseKey(key);
    }
    ~UnmanagedViewerWindows() {
        if (created_) {
            // Removes the driver key together with the program key above it.
            RegDeleteTreeW(HKEY_CURRENT_USER, APP_KEY);
        }
    }

  private:
    static constexpr const wchar_t* APP_KEY = L"Software\\Wine\\AppDefaults\\hoverpane.exe";
    static constexpr const wchar_t* DRIVER_KEY = L"Software\\Wine\\AppDefaults\\hoverpane.exe\\X11 Driver";
    bool applied_ = false;
    bool created_ = false;
};

UnmanagedViewerWindows g_unmanaged;

}  // namespace

void LetViewerWindowsCloseAtOnce() {
    g_unmanaged.Apply();
}
