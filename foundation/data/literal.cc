#include "foundation/data/literal.h"

#include "foundation/base/raise.h"
#include "foundation/data/literal_cache.h"

namespace rzfoundation {
namespace data {

RZLiteral* MakeLiteral(const char* text, std::int32_t length) {
  // A null text would read as an empty slot of the cache.
  if (text == nullptr) base::RaiseNullPtr();
  if (length < 0) base::RaiseLengthCheckFailure(length);
  return impl::RZLiteralCache::Shared().Add(text, length);
}

RZLiteral* EmptyString() { return RZ_LITERAL(""); }

}  // namespace data
}  // namespace rzfoundation
