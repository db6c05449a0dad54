#include "platform/pipe_security.h"

#include <aclapi.h>

#include <memory>

namespace {

struct LocalFreer {
  void operator()(void* block) const { LocalFree(block); }
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

using LocalBlock = std::unique_ptr<void, LocalFreer>;
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

// The user of a token, in a block of its own; null with the last error set.
LocalBlock UserOfToken(HANDLE token) {
  DWORD size = 0;
  // Asks for the size only, so failing with ERROR_INSUFFICIENT_BUFFER is the expected result; the
  // size covers the TOKEN_USER and the SID it points to, in one block.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
  LocalBlock user(LocalAlloc(LMEM_FIXED, size));
  if (user == nullptr || !GetTokenInformation(token, TokenUser, user.get(), size, &size)) {
    return nullptr;
  }
  return user;
}

LocalBlock ProcessUser(HANDLE process) {
  HANDLE token;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return nullptr;
  ScopedHandle closer(token);
  return UserOfToken(token);
}

// The SID lies inside the user block, so it is valid only while that block lives.
PSID SidOf(const LocalBlock& user) { return static_cast<TOKEN_USER*>(user.get())->User.Sid; }

// The owner's route: cheap, but the owner of a pipe made by an elevated
// server is the administrators' group, not the user.
bool OwnerIs(HANDLE pipe, PSID user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // The owner SID points into the descriptor, which therefore has to last until the comparison is
  // done.
  LocalBlock freer(descriptor);
  return owner != nullptr && EqualSid(owner, user);
}

// A server that we may not even query runs as somebody else.
bool ServerProcessIs(HANDLE pipe, PSID user, DWORD* error) {
  ULONG server_id;
  if (!GetNamedPipeServerProcessId(pipe, &server_id)) {
    *error = GetLastError();
    return false;
  }
  *error = ERROR_ACCESS_DENIED;
  ScopedHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server_id));
  if (server == nullptr) return false;
  LocalBlock server_user = ProcessUser(server.get());
  return server_user != nullptr && EqualSid(SidOf(server_user), user);
}

struct OwnerOnlySecurity {
  SECURITY_ATTRIBUTES attributes;
  SECURITY_DESCRIPTOR descriptor;
  DWORD error;
};

// Built once; the blocks it refers to live as long as the process.
OwnerOnlySecurity* BuildOwnerOnlySecurity() {
  auto* security = new OwnerOnlySecurity{};
  LocalBlock user = ProcessUser(GetCurrentProcess());
  if (user == nullptr) {
    security->error = GetLastError();
    return security;
  }
  PSID sid = SidOf(user);
  // ACCESS_ALLOWED_ACE already counts the first four bytes of the SID, so the sum is slightly
  // generous: a 28-byte SID gives 8 + 12 + 28 = 48 where 44 would do.
  DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
  auto* acl = static_cast<ACL*>(LocalAlloc(LMEM_FIXED, acl_size));
  if (acl == nullptr || !InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
      !InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&security->descriptor, sid, FALSE) ||
      !SetSecurityDescriptorDacl(&security->descriptor, TRUE, acl, FALSE)) {
    // Read before LocalFree, which could replace the last error.
    security->error = GetLastError();
    LocalFree(acl);
    return security;
  }
  // The descriptor holds pointers to the SID and the ACL, not copies, so the user block is let go
  // here without being freed.
  user.release();
  security->attributes = {sizeof(SECURITY_ATTRIBUTES), &security->descriptor, FALSE};
  return security;
}

}  // namespace

BOOL PlatformCheckPipeServer(HANDLE pipe) {
  if (!GetNamedPipeInfo(pipe, nullptr, nullptr, nullptr, nullptr)) return FALSE;
  LocalBlock user = ProcessUser(GetCurrentProcess());
  if (user == nullptr) return FALSE;
  if (OwnerIs(pipe, SidOf(user))) return TRUE;
  DWORD error;
  if (ServerProcessIs(pipe, SidOf(user), &error)) return TRUE;
  SetLastError(error);
  return FALSE;
}

LPCWSTR PlatformPipeRefusal(void) { return nullptr; }

LPSECURITY_ATTRIBUTES PlatformOwnerOnlySecurity(void) {
  static OwnerOnlySecurity* security = BuildOwnerOnlySecurity();
  if (security->error != ERROR_SUCCESS) {
    SetLastError(security->error);
    return nullptr;
  }
  return &security->attributes;
}
