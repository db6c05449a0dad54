// StdStream: the process's standard error handle as a channel, looked up
// again on every call so that a host's redirection is always followed.
#ifndef FOUNDATION_IO_STD_STREAM_H_
#define FOUNDATION_IO_STD_STREAM_H_

#include <cstdint>

#include "foundation/base/static_instance.h"
#include "foundation/io/channel.h"

namespace rzfoundation {
namespace io {

class StdStream final : public IRZChannel {
 public:
  // The one immortal instance.
  static StdStream* StandardError();

  // 0 without writing when the process has no such handle; otherwise
  // appended at the handle's end, so that a redirection into a file never
  // overwrites.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  // 0 when the process has no such handle.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  void Flush() override;
  void Close() override;
  void* GetHandle() const override;

  std::int32_t GetHandleNumber() const { return handleNumber_; }

 private:
  template <class T>
  friend T* base::StaticInstance();

  StdStream();

  const std::int32_t handleNumber_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_STD_STREAM_H_
