// Where the emulation finds the temporary and the configuration folder.
#ifndef _WIN32

#include <stdlib.h>
#include <string.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

using SpecialFolderFunction = BOOL (*)(HWND, LPWSTR, int, BOOL);

// The folder number that ConfigurationFolder() passes to SHGetSpecialFolderPathW.
constexpr int kApplicationDataFolder = 26;
// The position of a name here is its index in defined_ and saved_. The count 3 is written out in
// both arrays and in the loops of SetUp and TearDown, so a further name needs all of them changed.
const char* const kVariables[] = {"TMPDIR", "XDG_CONFIG_HOME", "HOME"};

// Restores the variables the folders come from.
class UserFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* value = getenv(kVariables[i]);
      // Undefined is kept apart from empty, since restoring an undefined variable as "" would
      // leave the process with a different environment.
      defined_[i] = value != nullptr;
      if (defined_[i]) saved_[i] = value;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (defined_[i]) {
        setenv(kVariables[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
  }

  // The value given to `variable`, null to remove it.
  static void Set(const char* variable, const char16_t* value) {
    // The names are plain ASCII, so widening them char by char gives the same text in UTF-16.
    SetEnvironmentVariableW(std::u16string(variable, variable + strlen(variable)).c_str(), value);
  }

  static std::u16string TempPath() {
    WCHAR path[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, path);
    // On success GetTempPathW returns the length without the NUL; a larger value is the size it
    // needs. A length that does not fit therefore gives an empty string, which matches no expected
    // path.
    return std::u16string(path, length < MAX_PATH ? length : 0);
  }

  // The configuration folder, or "failed".
  static std::u16string ConfigurationFolder() {
    HMODULE shell32 = LoadLibraryExW(u"shell32.dll", nullptr, 0);
    auto special_folder = reinterpret_cast<SpecialFolderFunction>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(shell32, "SHGetSpecialFolderPathW")));
    WCHAR path[MAX_PATH];
    // The result is copied into the returned string before the local buffer goes away.
    return special_folder(nullptr, path, kApplicationDataFolder, FALSE) ? path : u"failed";
  }

  bool defined_[3] = {};
  std::string saved_[3];
};

// A separator is added only where it is missing, so "/var/scratch" and "/var/scratch/" give the
// same path. An empty TMPDIR counts as undefined.
TEST_F(UserFoldersTest, TempPathIsTmpdirOrTmp) {
  const struct {
    const char16_t* tmpdir;
    const char16_t* path;
  } cases[] = {
      {u"/var/scratch", u"/var/scratch/"},
      {u"/var/scratch/", u"/var/scratch/"},
      {u"", u"/tmp/"},
      {nullptr, u"/tmp/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tmpdir == nullptr ? "(undefined)" : "");
    Set("TMPDIR", c.tmpdir);
    EXPECT_EQ(TempPath(), c.path);
  }
}

// A relative or empty XDG_CONFIG_HOME is passed over in favour of ".config" below HOME. With
// neither variable there is no folder and the call returns FALSE.
TEST_F(UserFoldersTest, ConfigurationFolderFollowsTheXdgRules) {
  const struct {
    const char16_t* xdg;
    const char16_t* home;
    const char16_t* folder;
  } cases[] = {
      {u"/etc/xdg-config", u"/home/u", u"/etc/xdg-config"},
      {u"relative", u"/home/u", u"/home/u/.config"},
      {u"", u"/home/u", u"/home/u/.config"},
      {nullptr, u"/home/u", u"/home/u/.config"},
      {nullptr, nullptr, u"failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.xdg ? "xdg" : "no xdg") << (c.home ? " home" : ""));
    // Both variables are set or removed for every row, so nothing carries over from the row
    // before.
    Set("XDG_CONFIG_HOME", c.xdg);
    Set("HOME", c.home);
    EXPECT_EQ(ConfigurationFolder(), c.folder);
  }
}

}  // namespace

#endif  // _WIN32
