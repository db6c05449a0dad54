// ReadFully: exactly length bytes from a channel, however few each read
// delivers.
#ifndef FOUNDATION_IO_READ_FULLY_H_
#define FOUNDATION_IO_READ_FULLY_H_

#include <cstdint>

namespace rzfoundation {
namespace io {

class IRZChannel;

// A length of 0 returns at once, without a read, whatever the buffer. A
// negative length raises RZIllegalArgument "length < 0", a null buffer
// RZNullPtr; a read that returns 0 before all bytes are there raises
// RZEndOfFile "<End Of File>".
void ReadFully(IRZChannel* channel, void* buffer, std::int64_t length);

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_READ_FULLY_H_
