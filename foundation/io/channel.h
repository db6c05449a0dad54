// IRZChannel: a byte stream that can be read, written, flushed and closed.
#ifndef FOUNDATION_IO_CHANNEL_H_
#define FOUNDATION_IO_CHANNEL_H_

#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace io {

class IRZChannel : public IRZType {
 public:
  // At most length bytes; 0 means the stream has ended.
  virtual std::int64_t Read(void* buffer, std::int64_t length) = 0;
  // The number of bytes written.
  virtual std::int64_t Write(const void* buffer, std::int64_t length) = 0;
  // Pushes out buffered bytes; plain channels do nothing.
  virtual void Flush() = 0;
  // Later reads and writes fail.
  virtual void Close() = 0;
  // The system's handle behind the channel, or the invalid handle value (all
  // bits set) where there is none.
  virtual void* GetHandle() const = 0;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_CHANNEL_H_
