/*
 * Checks how libraries are loaded and their functions found, and then what the functions of
 * shlwapi and shell32 return. Resolve() does both steps, loading by name and looking up the
 * address, and gives the function in the type the caller names. Known system libraries are found
 * by bare name, others by their path beside the test program. The path functions are checked
 * against tables that also pin down odd results, so a change in one row is a change in behaviour.
 */
#include "gtest/gtest.h"
#include "platform/win32.h"
#include "wide_text.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

using PathCombineFunction = LPWSTR(WINAPI*)(LPWSTR, LPCWSTR, LPCWSTR);
using PathFindFileNameFunction = LPWSTR(WINAPI*)(LPCWSTR);
using SpecialFolderFunction = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);

// The folder number the test at the end passes to SHGetSpecialFolderPathW.
constexpr int kApplicationDataFolder = 26;

// name in the folder of the running test program.
WideText BesideProgram(const char* name) {
  WCHAR buffer[MAX_PATH];
  // The call fills buffer and returns the length before the string is built from the two.
  const WideText program(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH));
  // Either separator may come last, depending on the system. If there is none, npos + 1 wraps to 0
  // and the name alone is returned.
  return program.substr(0, program.find_last_of(PLATFORM_WIDE("\\/")) + 1) + Widen(name);
}

// Function must be the true signature, as the cast checks nothing. The library is not released, so
// the address stays valid. A failed lookup is only noted and gives null.
template <typename Function>
Function Resolve(const WCHAR* library, const char* name) {
  HMODULE module = LoadLibraryExW(library, nullptr, 0);
  EXPECT_NE(module, nullptr);
  FARPROC address = GetProcAddress(module, name);
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(address));
}

TEST(LoadLibraryTest, NamesAreMatchedWithoutCaseAndExtension) {
  for (const WCHAR* name : {PLATFORM_WIDE("shlwapi.dll"), PLATFORM_WIDE("SHLWAPI.DLL"),
                            PLATFORM_WIDE("shlwapi"), PLATFORM_WIDE("shell32.dll")}) {
    HMODULE module = LoadLibraryExW(name, nullptr, 0);
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
  }
  // Different spellings of one library give the same module handle, not merely two that work.
  EXPECT_EQ(LoadLibraryExW(PLATFORM_WIDE("shlwapi"), nullptr, 0),
            LoadLibraryExW(PLATFORM_WIDE("Shlwapi.dll"), nullptr, 0));
}

// An empty name is one that is not found, while a null one is an invalid argument.
TEST(LoadLibraryTest, OtherLibrariesAreNotFound) {
  const struct {
    const WCHAR* name;
    DWORD error;
  } cases[] = {
      {PLATFORM_WIDE("rz_no_such_library.dll"), ERROR_MOD_NOT_FOUND},
      {PLATFORM_WIDE(""), ERROR_MOD_NOT_FOUND},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    SetLastError(kUnusedError);
    EXPECT_EQ(LoadLibraryExW(c.name, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(LoadLibraryTest, OpensOtherLibrariesByTheirPath) {
  const WideText path = BesideProgram(RZ_LOADABLE_NAME);
  WideText withBackslashes = path;
  // On a system with "/" paths this turns "/dir/name" into "\dir\name", which must open the same
  // file.
  for (WCHAR& unit : withBackslashes) {
    if (unit == '/') unit = '\\';
  }
  for (const WideText& name : {path, withBackslashes}) {
    HMODULE module = LoadLibraryExW(name.c_str(), nullptr, 0);
    ASSERT_NE(module, nullptr) << GetLastError();
    auto answer = reinterpret_cast<int (*)()>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(module, "RzLoadableAnswer")));
    ASSERT_NE(answer, nullptr);
    // Called while the module is loaded; after FreeLibrary the address may no longer be valid.
    EXPECT_EQ(answer(), 42);
    SetLastError(kUnusedError);
    // Looked up before the release as well, so that the missing function is reported and not an
    // unknown module.
    EXPECT_EQ(GetProcAddress(module, "RzNoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
  }
}

// Even a full path to a missing file gives the error for modules, not ERROR_FILE_NOT_FOUND.
TEST(LoadLibraryTest, MissingFilesAreNotFound) {
  SetLastError(kUnusedError);
  EXPECT_EQ(LoadLibraryExW(BesideProgram("rz_no_such_library.dll").c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(GetProcAddressTest, FindsTheFunctionsByTheirExactNames) {
  HMODULE shlwapi = LoadLibraryExW(PLATFORM_WIDE("shlwapi.dll"), nullptr, 0);
  HMODULE shell32 = LoadLibraryExW(PLATFORM_WIDE("shell32.dll"), nullptr, 0);
  EXPECT_NE(GetProcAddress(shlwapi, "PathCombineW"), nullptr);
  EXPECT_NE(GetProcAddress(shlwapi, "PathFindFileNameW"), nullptr);
  EXPECT_NE(GetProcAddress(shell32, "SHGetSpecialFolderPathW"), nullptr);
  EXPECT_NE(GetProcAddress(shell32, "CommandLineToArgvW"), nullptr);
  // Unlike library names, function names are matched with their case, so "pathcombinew" is not
  // found.
  for (const char* name : {"pathcombinew", "RzNoSuchFunction"}) {
    SCOPED_TRACE(name);
    SetLastError(kUnusedError);
    EXPECT_EQ(GetProcAddress(shlwapi, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
}

// The module is checked before the name: a function name that exists elsewhere still gives the
// error for the module.
TEST(GetProcAddressTest, UnknownModulesAreNotFound) {
  auto unknown = reinterpret_cast<HMODULE>(uintptr_t{0x12340000});
  SetLastError(kUnusedError);
  EXPECT_EQ(GetProcAddress(unknown, "PathCombineW"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  SetLastError(kUnusedError);
  EXPECT_FALSE(FreeLibrary(unknown));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The parts are joined with a backslash unless the directory ends in one. A forward slash is an
// ordinary character here: "/home/u" and "b" give "/home/u\b", and "sub/file.txt" stays as it is.
// Doubled backslashes inside the directory are kept.
TEST(PathCombineTest, JoinsAndCanonicalizes) {
  auto combine = Resolve<PathCombineFunction>(PLATFORM_WIDE("shlwapi.dll"), "PathCombineW");
  // A name that starts with one backslash keeps only the root of the directory: "C:\a" and "\b"
  // give "C:\b", and for "\\srv\share" the root includes the share. A name with a drive or a
  // server of its own replaces the directory.
  const struct {
    const char* directory;  // null stands for no argument
    const char* file;
    // A ".." removes the part before it but does not climb above the root: "C:\a" with "..\..\c"
    // loses "a", stays at "C:\" and ends as "C:\c". From a relative directory it can leave a
    // leading backslash, as "a" with "..\b" gives "\b". A "." is dropped when a separator follows,
    // but stays at the end of a longer path, as in "C:\a\b\.".
    const char* result;
  } cases[] = {
      {"C:\\a", "b", "C:\\a\\b"},
      {"C:\\a\\", "b", "C:\\a\\b"},
      {"C:\\a\\", "sub/file.txt", "C:\\a\\sub/file.txt"},
      {"/home/u", "b", "/home/u\\b"},
      {"\\home\\u", "b", "\\home\\u\\b"},
      {"a", "b", "a\\b"},
      {"C:", "b", "C:\\b"},
      {"C:a", "b", "C:a\\b"},
      {"\\\\srv\\share", "x", "\\\\srv\\share\\x"},
      {"C:\\a", "b\\", "C:\\a\\b\\"},
      {"C:\\a\\\\b", "c", "C:\\a\\\\b\\c"},
      // A rooted or absolute name.
      {"C:\\a", "\\b", "C:\\b"},
      {"C:\\a", "\\", "C:\\"},
      {"\\a\\b", "\\c", "\\c"},
      {"\\\\srv\\share", "\\x", "\\\\srv\\share\\x"},
      {"C:\\a", "D:\\x", "D:\\x"},
      {"C:\\a", "C:b", "C:b"},
      {"C:\\a", "\\\\srv\\s\\y", "\\\\srv\\s\\y"},
      // "." and "..". Wine's result for a path whose last ".." climbs to its
      // start depends on what its buffer held before; no such case here.
      {"C:\\a\\b", "..\\c", "C:\\a\\c"},
      {"C:\\a\\b\\c", "..\\..\\d", "C:\\a\\d"},
      {"C:\\a\\b", ".\\c", "C:\\a\\b\\c"},
      {"C:\\a\\.", "b", "C:\\a\\b"},
      {"C:\\a\\..", "b", "C:\\b"},
      {"C:\\a", "b\\..", "C:\\a"},
      {"C:\\a\\b", "..\\", "C:\\a\\"},
      {"C:\\a", "b\\.\\", "C:\\a\\b\\"},
      {"C:\\a", "b\\.", "C:\\a\\b\\."},
      {"C:\\a", "b..\\c", "C:\\a\\b..\\c"},
      {"C:\\a", "..\\..\\c", "C:\\c"},
      {"\\a", "..\\..\\c", "\\c"},
      {"\\\\srv\\share", "..\\x", "\\\\srv\\x"},
      {"..", "b", "..\\b"},
      {".", "b", "b"},
      {"a", ".", "a\\."},
      {".", "", "."},
      {"a", "..\\b", "\\b"},
      {"a\\b", "..\\..\\..\\c", "\\c"},
      {"..\\..", "a", "\\a"},
      // Missing parts.
      {"", "b", "b"},
      {nullptr, "b", "b"},
      {"C:\\a", "", "C:\\a"},
      {"C:\\a", nullptr, "C:\\a"},
      {"", "", "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.directory ? c.directory : "(null)") << " + "
                                    << (c.file ? c.file : "(null)"));
    // The widened texts are locals, so the pointers passed to combine stay valid during the call.
    // An absent argument is passed as null, not as an empty text.
    WideText directory = c.directory ? Widen(c.directory) : WideText();
    WideText file = c.file ? Widen(c.file) : WideText();
    // Starts with other text, so that a call which writes nothing is noticed.
    WCHAR buffer[MAX_PATH] = PLATFORM_WIDE("untouched");
    EXPECT_EQ(
        combine(buffer, c.directory ? directory.c_str() : nullptr, c.file ? file.c_str() : nullptr),
        buffer);
    EXPECT_EQ(WideText(buffer), Widen(c.result));
  }
}

// MAX_PATH is 260 and includes the NUL. "C:" and the backslash take 3 units, so a name of 256
// gives 259 and just fits, while one of 257 does not.
TEST(PathCombineTest, FailsWithAnEmptyResult) {
  auto combine = Resolve<PathCombineFunction>(PLATFORM_WIDE("shlwapi.dll"), "PathCombineW");
  // "C:", a backslash and the name fill MAX_PATH - 1 units.
  const WideText longest(MAX_PATH - 4, 'a');
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(combine(buffer, PLATFORM_WIDE("C:"), longest.c_str()), buffer);
  EXPECT_EQ(WideText(buffer).size(), size_t{MAX_PATH - 1});
  const WideText tooLong(MAX_PATH - 3, 'a');
  const struct {
    const WCHAR* directory;
    const WCHAR* file;
  } cases[] = {{PLATFORM_WIDE("C:"), tooLong.c_str()}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    WCHAR failed[MAX_PATH] = PLATFORM_WIDE("untouched");
    EXPECT_EQ(combine(failed, c.directory, c.file), nullptr);
    // A failure also clears the buffer, so a caller that ignores the null result finds an empty
    // text and not the old one.
    EXPECT_EQ(failed[0], 0);
  }
  EXPECT_EQ(combine(nullptr, PLATFORM_WIDE("a"), PLATFORM_WIDE("b")), nullptr);
}

// The name starts after the last backslash, slash or colon that is followed by something other
// than a separator. In "C:\a\b\" that is the backslash before "b", which gives "b\". In "C:\" no
// such place exists, so the whole path is returned.
TEST(PathFindFileNameTest, FindsTheLastName) {
  auto find_file_name =
      Resolve<PathFindFileNameFunction>(PLATFORM_WIDE("shlwapi.dll"), "PathFindFileNameW");
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\a\\b.txt", "b.txt"},
      {"C:\\a\\b", "b"},
      {"b.txt", "b.txt"},
      {"a/b/c", "c"},
      {"a\\b/c", "c"},
      {"C:b", "b"},
      {"C:\\a\\b:c", "c"},
      {"\\\\srv\\share", "share"},
      // A trailing separator stays with the last name.
      {"C:\\a\\b\\", "b\\"},
      {"C:\\a\\b\\\\", "b\\\\"},
      {"a/b/", "b/"},
      {"x\\", "x\\"},
      {"C:\\", "C:\\"},
      {"\\", "\\"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    WideText path = Widen(c.path);
    const WCHAR* name = find_file_name(path.c_str());
    // The result points into the given path and is no copy, so it is valid only as long as path
    // is.
    ASSERT_GE(name, path.c_str());
    EXPECT_EQ(WideText(name), Widen(c.name));
  }
}

TEST(SpecialFolderTest, ApplicationDataFolderIsAnAbsolutePath) {
  auto special_folder =
      Resolve<SpecialFolderFunction>(PLATFORM_WIDE("shell32.dll"), "SHGetSpecialFolderPathW");
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(special_folder(nullptr, path, kApplicationDataFolder, FALSE));
  WideText folder(path);
  // Fatal, because the first two units are read below.
  ASSERT_GT(folder.size(), 1u);
  // An absolute path starts with a slash on POSIX systems and has a colon after the drive letter
  // on Windows.
  EXPECT_TRUE(folder[0] == '/' || folder[1] == ':');
  EXPECT_NE(folder.back(), '\\');
  EXPECT_NE(folder.back(), '/');
  // A folder number that is not known makes the call return FALSE.
  EXPECT_FALSE(special_folder(nullptr, path, 12345, FALSE));
}

}  // namespace
