// IRZNamedPipe: the client end of a named pipe.
#ifndef FOUNDATION_IO_NAMED_PIPE_H_
#define FOUNDATION_IO_NAMED_PIPE_H_

#include <cstdint>

#include "foundation/io/timeout_channel.h"

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data

namespace io {

class IRZNamedPipe : public IRZTimeoutChannel {
 public:
  // The server chooses the buffer sizes for both ends; a client cannot change
  // them, so this returns the pipe as it is.
  virtual IRZNamedPipe* WithOutputBuffer() = 0;
  // In bytes, as the system reports the pipe's buffers.
  virtual std::uint32_t GetOutputBufferSize() const = 0;
  // As WithOutputBuffer, for the input side.
  virtual IRZNamedPipe* WithInputBuffer() = 0;
  virtual std::uint32_t GetInputBufferSize() const = 0;
  // Borrowed.
  virtual const data::IRZString* GetName() const = 0;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_NAMED_PIPE_H_
