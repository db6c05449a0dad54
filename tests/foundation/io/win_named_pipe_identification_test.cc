// What a pipe's server learns of the client's identity: enough to tell who
// the client is, never enough to act as the client.
#include <gtest/gtest.h>

#include "foundation/base/autorelease_pool.h"
#include "foundation/io/win/named_pipe.h"
#include "pipe_server.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {
namespace {

#if defined(_WIN32)
bool RunsUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(WinNamedPipeIdentificationTest, ServerCanIdentifyButNotImpersonateTheClient) {
  base::AutoReleaseScope pool;
  PipeServer server;
  WinNamedPipe* pipe =
      WinNamedPipe::Open(server.Name(), WinNamedPipe::kReadMode | WinNamedPipe::kWriteMode);
  server.Accept();
  // A server may take on its client's token only after reading from it.
  ASSERT_EQ(pipe->Write("x", 1), 1);
  ASSERT_EQ(server.Read(1), "x");
  ASSERT_TRUE(::ImpersonateNamedPipeClient(server.Handle())) << ::GetLastError();
  HANDLE token = nullptr;
  const BOOL opened = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
  const DWORD openError = ::GetLastError();
  ::RevertToSelf();
  ASSERT_TRUE(opened) << openError;
  SECURITY_IMPERSONATION_LEVEL level = SecurityImpersonation;
  DWORD length = 0;
  ASSERT_TRUE(::GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof level, &length))
      << ::GetLastError();
  ::CloseHandle(token);
  if (level != SecurityIdentification && RunsUnderWine()) {
    GTEST_SKIP() << "Wine ignores the quality-of-service flags of CreateFileW; Windows gives "
                    "the server identification only";
  }
  EXPECT_EQ(level, SecurityIdentification);
}
#endif

}  // namespace
}  // namespace io
}  // namespace rzfoundation
