// The check of a pipe's server and the owner-only security of our servers.
#include "platform/pipe_security.h"

#include <memory>

#include "gtest/gtest.h"
#include "pipe_support.h"

#ifdef _WIN32
#include <aclapi.h>
#endif

namespace {

#ifdef _WIN32
constexpr DWORD kUnusedError = 0x1234;

class PipeSecurityTest : public PipeTest {
 protected:
  void TearDown() override {
    for (HANDLE handle : {client_, server_}) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    PipeTest::TearDown();
  }

  // Our server with the given attributes, and our client on it.
  void Open(LPSECURITY_ATTRIBUTES attributes) {
    WideText name = UniquePipeName("security");
    server_ =
        CreateServer(name, FILE_FLAG_FIRST_PIPE_INSTANCE, PIPE_UNLIMITED_INSTANCES, attributes);
    ASSERT_NE(server_, INVALID_HANDLE_VALUE) << GetLastError();
    client_ = OpenClient(name);
    ASSERT_NE(client_, INVALID_HANDLE_VALUE) << GetLastError();
  }

  HANDLE server_ = INVALID_HANDLE_VALUE;
  HANDLE client_ = INVALID_HANDLE_VALUE;
};

TEST_F(PipeSecurityTest, OurOwnServerPasses) {
  ASSERT_NO_FATAL_FAILURE(Open(nullptr));
  EXPECT_TRUE(PlatformCheckPipeServer(client_)) << GetLastError();
}

TEST_F(PipeSecurityTest, OwnerOnlyServerAdmitsOurClient) {
  LPSECURITY_ATTRIBUTES attributes = PlatformOwnerOnlySecurity();
  ASSERT_NE(attributes, nullptr) << GetLastError();
  EXPECT_EQ(PlatformOwnerOnlySecurity(), attributes) << "built once";
  EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_FALSE(attributes->bInheritHandle);
  ASSERT_NO_FATAL_FAILURE(Open(attributes));
  EXPECT_TRUE(PlatformCheckPipeServer(client_)) << GetLastError();
}

TEST_F(PipeSecurityTest, HandleThatIsNoPipeFails) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetLastError(kUnusedError);
  EXPECT_FALSE(PlatformCheckPipeServer(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

struct LocalFreer {
  void operator()(void* block) const { LocalFree(block); }
};

// The user of our process token.
std::unique_ptr<void, LocalFreer> OurUser() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<void, LocalFreer> user(LocalAlloc(LMEM_FIXED, size));
  if (!GetTokenInformation(token, TokenUser, user.get(), size, &size)) user.reset();
  CloseHandle(token);
  return user;
}

PSID SidOf(const std::unique_ptr<void, LocalFreer>& user) {
  return static_cast<TOKEN_USER*>(user.get())->User.Sid;
}

// What the descriptor of our server shows: our user owns it, and the only
// entry of its DACL grants our user everything. (A pipe made without a
// descriptor has no owner under Wine; PlatformCheckPipeServer then takes the
// route of the server process's token, which OurOwnServerPasses runs there.)
TEST_F(PipeSecurityTest, OwnerOnlyDescriptorNamesOurUserAlone) {
  ASSERT_NO_FATAL_FAILURE(Open(PlatformOwnerOnlySecurity()));
  std::unique_ptr<void, LocalFreer> user = OurUser();
  ASSERT_NE(user, nullptr);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(server_, SE_KERNEL_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::unique_ptr<void, LocalFreer> freer(descriptor);
  ASSERT_NE(owner, nullptr);
  EXPECT_TRUE(EqualSid(owner, SidOf(user)));
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* entry = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&entry)));
  EXPECT_EQ(entry->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_TRUE(EqualSid(&entry->SidStart, SidOf(user)));
}

#else

// The pipe folder closed to others stands for a descriptor.
TEST(PipeSecurityTest, OwnerOnlyAttributesCarryNoDescriptor) {
  LPSECURITY_ATTRIBUTES attributes = PlatformOwnerOnlySecurity();
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(PlatformOwnerOnlySecurity(), attributes) << "built once";
  EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_FALSE(attributes->bInheritHandle);
  EXPECT_EQ(attributes->lpSecurityDescriptor, nullptr);
}

#endif

}  // namespace
