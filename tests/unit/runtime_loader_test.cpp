/*
 * Steers LoadNdiRuntime through environment variables and checks which build of the runtime double
 * it loads. The fixture saves and clears three variables, so a case starts from none of them,
 * names its own folders, calls Load and inspects the module and table left in runtime. Environment
 * and loaded modules are shared by the whole process, so a case that loads repeatedly must free
 * what it got and reset runtime before the next Load. The last two tests check the length and path
 * helpers by value, without touching the environment.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "receiver/runtime_loader.h"
#include "tests/unit/test_paths.h"

namespace {

// If the call fails the zeroed buffer comes back as an empty string; a path of MAX_PATH characters
// or more is cut short.
std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

// Which build variant a loaded double is, by its own answer.
std::string VariantOf(HMODULE module) {
    using VariantFn = const char* (*)();
    // The detour through void* avoids compiler warnings about casting between function types. A
    // module without the export answers "?", which equals no expected variant.
    auto variant = reinterpret_cast<VariantFn>(reinterpret_cast<void*>(GetProcAddress(module, "NdiDouble_Variant")));
    return variant != nullptr ? variant() : "?";
}

class RuntimeSearch : public testing::Test {
  protected:
    void SetUp() override {
        for (const wchar_t* name : {L"NDI_RUNTIME_DIR_V6", L"NDI_RUNTIME_DIR_V5", L"ProgramFiles"}) {
            wchar_t value[4096];
            // On a full read n excludes the terminator; when the buffer is too small n is the size
            // needed, so n < 4096 marks a complete value.
            const DWORD n = GetEnvironmentVariableW(name, value, 4096);
            saved.push_back({name, n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring(), n > 0 && n < 4096});
            // Cleared only after it was read, so that a runtime installed on the machine cannot be
            // found instead of the double.
            SetEnvironmentVariableW(name, nullptr);
        }
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW ends its result with a backslash. The process id keeps test programs
        // running side by side out of each other's folder.
        emptyFolder = std::wstring(temp) + L"hoverpane-empty-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(emptyFolder.c_str(), nullptr);
    }
    void TearDown() override {
        // Also covers a test that stopped at a failed ASSERT before its own FreeLibrary.
        if (runtime.module != nullptr) {
            FreeLibrary(runtime.module);
        }
        for (const Saved& s : saved) {
            SetEnvironmentVariableW(s.name, s.present ? s.value.c_str() : nullptr);
        }
        // Succeeds only on an empty folder, so a test that puts anything inside must take it out
        // first.
        RemoveDirectoryW(emptyFolder.c_str());
    }
    // An empty value leaves the variable defined but empty, unlike the null used in SetUp, which
    // deletes it.
    void Set(const wchar_t* name, const std::wstring& value) { SetEnvironmentVariableW(name, value.c_str()); }
    // Overwrites the previous handle without freeing it.
    void Load() { runtime = LoadNdiRuntime(); }

    struct Saved {
        // Points at a string literal from SetUp, so it stays valid without a copy.
        const wchar_t* name;
        std::wstring value;
        bool present;
    };
    std::vector<Saved> saved;
    std::wstring emptyFolder;
    NdiRuntime runtime;
};

TEST_F(RuntimeSearch, V6IsTriedBeforeV5) {
    Set(L"NDI_RUNTIME_DIR_V6", NdiDoubleFolder(L"normal"));
    // The wrong order would load the refusing build, which shows both in the variant name and in a
    // null table.
    Set(L"NDI_RUNTIME_DIR_V5", NdiDoubleFolder(L"cpu_refused"));
    Load();
    ASSERT_NE(runtime.module, nullptr);
    EXPECT_EQ(VariantOf(runtime.module), "normal");
    EXPECT_NE(runtime.api, nullptr);
}

TEST_F(RuntimeSearch, V5WhenV6HasNoLibraryOrIsEmpty) {
    for (const std::wstring& v6 : {emptyFolder, std::wstring(L"")}) {
        Set(L"NDI_RUNTIME_DIR_V6", v6);
        Set(L"NDI_RUNTIME_DIR_V5", NdiDoubleFolder(L"normal"));
        Load();
        ASSERT_NE(runtime.module, nullptr);
        EXPECT_EQ(VariantOf(runtime.module), "normal");
        EXPECT_NE(runtime.api, nullptr);
        FreeLibrary(runtime.module);
        // Without the reset TearDown would free the same handle a second time.
        runtime = NdiRuntime();
    }
}

TEST_F(RuntimeSearch, TrailingBackslashStillLoads) {
    Set(L"NDI_RUNTIME_DIR_V6", NdiDoubleFolder(L"normal") + L"\\");
    Load();
    ASSERT_NE(runtime.module, nullptr);
    EXPECT_NE(runtime.api, nullptr);
}

// A folder named with "\\." segments, which name the same folder, up to `length` characters.
std::wstring PaddedFolder(const std::wstring& folder, size_t length) {
    std::wstring value = folder;
    // Each step adds two characters, so an odd gap ends one short and the extra backslash fills
    // it: 10 characters padded to 13 become 12, then 13.
    while (value.size() + 2 <= length) {
        value += L"\\.";
    }
    if (value.size() < length) {
        value.insert(folder.size(), L"\\");
    }
    return value;
}

// Wine keeps at most 32766 characters of a value, so the two boundary cases only exist on Windows.
bool SetWhole(const wchar_t* name, const std::wstring& value) {
    SetEnvironmentVariableW(name, value.c_str());
    // With no buffer the call returns the size needed including the terminator, so a value of
    // 32767 characters kept whole gives 32768.
    return GetEnvironmentVariableW(name, nullptr, 0) == value.size() + 1;
}

TEST_F(RuntimeSearch, LongValuesAreUsedUpToWhatTheBufferHolds) {
    // V6 names a real folder padded to the length; when it is passed over, V5's other build shows it.
    const struct {
        size_t length;
        bool used;
    } cases[] = {{32766, true}, {32767, true}, {32768, false}};
    for (const auto& c : cases) {
        // The builds swap places in the 32768 row, so "normal" is the right answer whether V6 is
        // used or passed over.
        const std::wstring v6 = PaddedFolder(NdiDoubleFolder(c.used ? L"normal" : L"cpu_refused"), c.length);
        ASSERT_EQ(v6.size(), c.length);
        if (!SetWhole(L"NDI_RUNTIME_DIR_V6", v6)) {
            GTEST_SKIP() << "from " << c.length << " characters: this platform cuts environment values shorter";
        }
        Set(L"NDI_RUNTIME_DIR_V5", NdiDoubleFolder(c.used ? L"cpu_refused" : L"normal"));
        Load();
        ASSERT_NE(runtime.module, nullptr) << c.length;
        EXPECT_EQ(VariantOf(runtime.module), "normal") << c.length;
        FreeLibrary(runtime.module);
        runtime = NdiRuntime();
    }
}

TEST_F(RuntimeSearch, ProgramFilesIsTheLastResort) {
    const std::wstring programFiles = emptyFolder + L"\\pf";
    const std::wstring runtimeFolder = programFiles + L"\\NDI\\NDI 6 Runtime\\v6";
    // CreateDirectoryW makes one level at a time, so parents come first; the removal below runs in
    // the opposite order.
    for (const std::wstring& folder :
         {programFiles, programFiles + L"\\NDI", programFiles + L"\\NDI\\NDI 6 Runtime", runtimeFolder}) {
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const std::wstring copy = runtimeFolder + L"\\Processing.NDI.Lib.x64.dll";
    ASSERT_TRUE(CopyFileW(DoublePath(L"normal").c_str(), copy.c_str(), FALSE));
    Set(L"NDI_RUNTIME_DIR_V6", emptyFolder);
    Set(L"ProgramFiles", programFiles);
    Load();
    ASSERT_NE(runtime.module, nullptr);
    // The copy is the same build as the original, so only its path proves where it was loaded
    // from.
    EXPECT_EQ(ModulePath(runtime.module).find(L"NDI 6 Runtime") != std::wstring::npos, true);
    EXPECT_NE(runtime.api, nullptr);
    // Windows will not delete a DLL while it is loaded, and the folders can only be removed once
    // the file is gone.
    FreeLibrary(runtime.module);
    runtime = NdiRuntime();
    DeleteFileW(copy.c_str());
    for (const std::wstring& folder :
         {runtimeFolder, programFiles + L"\\NDI\\NDI 6 Runtime", programFiles + L"\\NDI", programFiles}) {
        RemoveDirectoryW(folder.c_str());
    }
}

TEST_F(RuntimeSearch, NothingFoundGivesNeitherModuleNorTable) {
    Set(L"NDI_RUNTIME_DIR_V6", emptyFolder);
    Set(L"NDI_RUNTIME_DIR_V5", emptyFolder);
    Load();
    EXPECT_EQ(runtime.module, nullptr);
    EXPECT_EQ(runtime.api, nullptr);
    // The first pass had no ProgramFiles at all; this one names a folder that exists but has no
    // runtime below it.
    Set(L"ProgramFiles", emptyFolder);
    Load();
    EXPECT_EQ(runtime.module, nullptr);
    EXPECT_EQ(runtime.api, nullptr);
}

TEST_F(RuntimeSearch, UnusableLibrariesStayLoadedWithoutATable) {
    for (const wchar_t* variant : {L"no_export", L"null_table", L"cpu_refused"}) {
        Set(L"NDI_RUNTIME_DIR_V6", NdiDoubleFolder(variant));
        Load();
        ASSERT_NE(runtime.module, nullptr) << variant;
        EXPECT_EQ(runtime.api, nullptr) << variant;
        EXPECT_EQ(GetModuleHandleW(DoublePath(variant).c_str()), runtime.module) << variant;
        FreeLibrary(runtime.module);
        runtime = NdiRuntime();
        // One FreeLibrary must unload the module, which shows that the loader kept exactly one
        // reference to it.
        EXPECT_EQ(GetModuleHandleW(DoublePath(variant).c_str()), nullptr) << variant;
    }
}

TEST(UsableVariableLength, FitsTheBufferWithItsTerminator) {
    EXPECT_FALSE(UsableVariableLength(0));
    EXPECT_TRUE(UsableVariableLength(1));
    // 32767 characters plus the terminator make 32768, the largest size accepted.
    EXPECT_TRUE(UsableVariableLength(32767));
    EXPECT_FALSE(UsableVariableLength(32768));
    EXPECT_FALSE(UsableVariableLength(40001));
}

TEST(RuntimePathInFolder, KeepsTheValueAsItStands) {
    EXPECT_EQ(RuntimePathInFolder(L"C:\\NDI"), L"C:\\NDI\\Processing.NDI.Lib.x64.dll");
    // Nothing is trimmed: a trailing backslash is doubled, and blanks around the value stay in the
    // path.
    EXPECT_EQ(RuntimePathInFolder(L"C:\\NDI\\"), L"C:\\NDI\\\\Processing.NDI.Lib.x64.dll");
    EXPECT_EQ(RuntimePathInFolder(L" C:\\NDI "), L" C:\\NDI \\Processing.NDI.Lib.x64.dll");
}

}  // namespace
