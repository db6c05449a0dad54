#include "agent/client_peer.h"

#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace {

// Closes a handle at the end of its scope.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE Get() const { return handle_; }

 private:
  HANDLE const handle_;
};

// The user of process's token into *user; false when it cannot be read.
bool TokenUser(HANDLE process, std::vector<std::uint8_t>* user) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  const OwnedHandle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  user->resize(size);
  return ::GetTokenInformation(token, ::TokenUser, user->data(), size, &size) != FALSE;
}

}  // namespace

bool OwnUserAt(rzfoundation::io::IRZChannel* channel) {
  ULONG clientId = 0;
  if (!::GetNamedPipeClientProcessId(channel->GetHandle(), &clientId)) return false;
  const OwnedHandle client(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, clientId));
  if (client.Get() == nullptr) return false;
  std::vector<std::uint8_t> theirs;
  std::vector<std::uint8_t> ours;
  if (!TokenUser(client.Get(), &theirs) || !TokenUser(::GetCurrentProcess(), &ours)) return false;
  return ::EqualSid(reinterpret_cast<TOKEN_USER*>(theirs.data())->User.Sid,
                    reinterpret_cast<TOKEN_USER*>(ours.data())->User.Sid) != FALSE;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
