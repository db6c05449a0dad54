#include "support/server_pipe_channel.h"

#include "foundation/base/raise.h"
#include "platform/win32.h"

namespace test_agent {

namespace base = rzfoundation::base;

ServerPipeChannel::ServerPipeChannel(rzfoundation::io::IRZChannel* connection, void* stopEvent,
                                     std::string* wire)
    : connection_(rzfoundation::RetainRef(connection)), stopEvent_(stopEvent), wire_(wire) {}

ServerPipeChannel::~ServerPipeChannel() { Close(); }

std::int64_t ServerPipeChannel::Read(void* buffer, std::int64_t length) {
  CheckStopped();
  std::int64_t count;
  try {
    count = connection_->Read(buffer, length);
  } catch (...) {
    CheckStopped();
    throw;
  }
  if (count == 0) CheckStopped();
  wire_->append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
  return count;
}

std::int64_t ServerPipeChannel::Write(const void* buffer, std::int64_t length) {
  CheckStopped();
  try {
    return connection_->Write(buffer, length);
  } catch (...) {
    CheckStopped();
    throw;
  }
}

void ServerPipeChannel::Flush() {}

void ServerPipeChannel::Close() { connection_->Close(); }

void* ServerPipeChannel::GetHandle() const { return connection_->GetHandle(); }

void ServerPipeChannel::CheckStopped() const {
  if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) base::RaiseException("agent stopped");
}

}  // namespace test_agent
