// RZLiteral: an immortal string over static ASCII text, interned in the
// process-wide literal cache so that one text always yields one object.
#ifndef FOUNDATION_DATA_LITERAL_H_
#define FOUNDATION_DATA_LITERAL_H_

#include <cstdint>

#include "foundation/data/ascii_wrapper.h"

namespace rzfoundation {
namespace impl {
class RZLiteralCache;
}  // namespace impl

namespace data {

class RZLiteral final : public RZASCIIWrapper {
 private:
  // Literals are made only inside the slots of the cache.
  friend class impl::RZLiteralCache;
  RZLiteral(const char* text, std::int32_t length) : RZASCIIWrapper(text, length) {}
};

// The interned literal for text, which must live as long as the process, be
// 7-bit ASCII and be NUL-terminated at length. A 385th distinct text ends the
// process.
RZLiteral* MakeLiteral(const char* text, std::int32_t length);
// The literal "".
RZLiteral* EmptyString();

}  // namespace data
}  // namespace rzfoundation

// The literal for a string literal, looked up once per use site.
#define RZ_LITERAL(text)                                              \
  ([]() -> ::rzfoundation::data::RZLiteral* {                         \
    static ::rzfoundation::data::RZLiteral* const rz_literal =        \
        ::rzfoundation::data::MakeLiteral("" text, sizeof(text) - 1); \
    return rz_literal;                                                \
  }())

#endif  // FOUNDATION_DATA_LITERAL_H_
