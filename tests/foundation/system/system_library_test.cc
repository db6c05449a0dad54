/*
 * Checks that system libraries are shared objects whose module is loaded once and whose functions
 * are cached in atomic slots. Resolve fills an empty slot and returns a filled one unchanged. The
 * last test goes through the Call wrappers and checks real results.
 */
#include "foundation/system/system_library.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "system_test_util.h"

namespace rzfoundation {
namespace system {
namespace {

// Only its address is used, as a value that no lookup could return.
void Sentinel() {}

TEST(SystemLibraryTest, EachLibraryIsOneImmortalObjectLoadedOnce) {
  SystemLibrary* shlwapi = SystemLibrary::Shlwapi();
  EXPECT_EQ(SystemLibrary::Shlwapi(), shlwapi);
  EXPECT_TRUE(shlwapi->IsImmortal());
  EXPECT_NE(SystemLibrary::Shell32(), shlwapi);
  void* module = shlwapi->GetModule();
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(shlwapi->GetModule(), module);
  EXPECT_NE(SystemLibrary::Shell32()->GetModule(), module);
}

TEST(SystemLibraryTest, FunctionIsLookedUpOnlyWhileItsSlotIsEmpty) {
  base::AutoReleaseScope pool;
  SystemLibrary* shlwapi = SystemLibrary::Shlwapi();
  std::atomic<win32::ProcAddress> slot{nullptr};
  const win32::ProcAddress found = shlwapi->Resolve(&slot, "PathFindFileNameW");
  EXPECT_NE(found, nullptr);
  EXPECT_EQ(slot.load(), found);
  // A second lookup would return the real function again, so getting Sentinel back proves that the
  // slot was trusted.
  slot.store(&Sentinel);
  EXPECT_EQ(shlwapi->Resolve(&slot, "PathFindFileNameW"), &Sentinel);

  std::atomic<win32::ProcAddress> missing{nullptr};
  const Raised raised = Catch([&] { shlwapi->Resolve(&missing, "NoSuchFunction"); });
  EXPECT_EQ(raised.code, 127);
  // A failed lookup leaves the slot empty, so a later call looks again.
  EXPECT_EQ(missing.load(), nullptr);
}

TEST(SystemLibraryTest, ResolvedFunctionsWork) {
  const UniChar* path = PLATFORM_WIDE("C:\\dir\\file.txt");
  // "C:\\dir\\" has 7 characters, so the name starts at index 7.
  EXPECT_EQ(CallPathFindFileNameW(path), path + 7);
  UniChar joined[260];
  ASSERT_NE(CallPathCombineW(joined, PLATFORM_WIDE("C:\\dir"), PLATFORM_WIDE("file.txt")), nullptr);
  EXPECT_EQ(std::basic_string<UniChar>(joined), std::basic_string<UniChar>(path));
  UniChar folder[260];
  EXPECT_TRUE(CallSHGetSpecialFolderPathW(folder, 26, false));
  EXPECT_NE(folder[0], 0);
}

}  // namespace
}  // namespace system
}  // namespace rzfoundation
