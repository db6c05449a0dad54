// DataWrapper: byte data over a block of an allocator, which it gives back
// when it is destroyed. It ties a scratch buffer's lifetime to an object.
#ifndef FOUNDATION_DATA_DATA_WRAPPER_H_
#define FOUNDATION_DATA_DATA_WRAPPER_H_

#include <cstdint>

#include "foundation/base/allocator.h"
#include "foundation/data/byte_data.h"

namespace rzfoundation {
namespace data {

class DataWrapper final : public IRZData {
 public:
  // Takes over bytes, a block that allocator's Allocate handed out, and holds
  // a count of the allocator. A non-zero length that is negative raises
  // RZIllegalArgument, one with null bytes or a null allocator RZNullPtr;
  // past these checks the block belongs to the wrapper, which frees it if it
  // cannot be allocated itself.
  static DataWrapper* Create(void* bytes, std::int64_t length, base::IRZAllocator* allocator);
  // Autoreleased.
  static DataWrapper* CreateAutoreleased(void* bytes, std::int64_t length,
                                         base::IRZAllocator* allocator);

  ~DataWrapper() override;

  const std::uint8_t* GetData() const override;
  std::uint64_t GetLength() const override;

 private:
  DataWrapper(void* bytes, std::int64_t length, base::IRZAllocator* allocator);

  base::IRZAllocator* const allocator_;
  const std::int64_t length_;
  std::uint8_t* const bytes_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_DATA_WRAPPER_H_
