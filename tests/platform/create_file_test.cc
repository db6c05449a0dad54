// Files opened for synchronous I/O: what a disposition does to a file that
// exists and to one that does not.
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "support/scratch_folder.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

class CreateFileTest : public ::testing::Test {
 protected:
  static HANDLE Open(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    const std::u16string name = path.u16string();
    return CreateFileW(reinterpret_cast<const WCHAR*>(name.c_str()), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // What the handle reads from its position on.
  static std::string ReadAll(HANDLE file) {
    std::string text;
    char buffer[64];
    DWORD count = 0;
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      text.append(buffer, count);
    }
    return text;
  }

  const test_agent::ScratchFolder folder_{"rz platform files"};
};

TEST_F(CreateFileTest, ADispositionCreatesEmptiesOrKeepsTheFile) {
  const struct {
    DWORD disposition;
    bool exists;
    bool opens;
    // Checked only where the system documents it: after a success of
    // CREATE_ALWAYS, and after a failure.
    bool errorKnown;
    DWORD error;
    const char* contents;
  } cases[] = {
      {CREATE_ALWAYS, false, true, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, true, true, false, 0, "old"},
      {OPEN_EXISTING, false, false, true, ERROR_FILE_NOT_FOUND, nullptr},
  };
  const std::filesystem::path path = folder_.Path() / "file";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    std::filesystem::remove(path);
    if (c.exists) std::ofstream(path, std::ios::binary) << "old";
    SetLastError(kUnusedError);
    const HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, c.disposition);
    const DWORD error = GetLastError();
    if (c.errorKnown) {
      EXPECT_EQ(error, c.error);
    }
    if (!c.opens) {
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(GetFileType(file), static_cast<DWORD>(FILE_TYPE_DISK));
    EXPECT_EQ(ReadAll(file), c.contents);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(file, "new", 3, &count, nullptr)) << GetLastError();
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_EQ(ReadAll(file), std::string(c.contents) + "new");
    EXPECT_TRUE(CloseHandle(file));
  }
}

TEST_F(CreateFileTest, AMissingFolderIsAMissingPath) {
  for (DWORD disposition : {DWORD{CREATE_ALWAYS}, DWORD{OPEN_EXISTING}}) {
    SCOPED_TRACE(disposition);
    SetLastError(kUnusedError);
    EXPECT_EQ(Open(folder_.Path() / "missing" / "file", GENERIC_WRITE, disposition),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  }
}

}  // namespace
