#include "foundation/data/ascii_wrapper.h"

#include <algorithm>
#include <cstring>

#include "foundation/base/cached_cast.h"
#include "foundation/base/malloc_allocator.h"
#include "foundation/data/checks.h"
#include "foundation/data/encoding.h"
#include "foundation/data/exact_type.h"
#include "foundation/data/utf16_string.h"

namespace rzfoundation {
namespace data {

bool RZASCIIWrapper::Equals(const IRZType* other) const {
  if (other == this) return true;
  if (other == nullptr) return false;
  // Literals are mostly looked up in maps whose keys are immutable strings.
  if (IsExactly<UTF16String>(other)) {
    const auto* string = static_cast<const UTF16String*>(other);
    return HasUnits(string->PeekUTF16(), string->GetLength());
  }
  const auto* wrapper = base::CachedCast<const RZASCIIWrapper>(other);
  if (wrapper == nullptr) return IRZString::Equals(other);
  return wrapper->length_ == length_ && std::memcmp(wrapper->text_, text_, length_) == 0;
}

std::uint32_t RZASCIIWrapper::Hash() const { return HashOfASCII(text_, length_); }

bool RZASCIIWrapper::HasUnits(const UniChar* units, std::int32_t length) const {
  if (length != length_) return false;
  for (std::int32_t i = 0; i < length; ++i) {
    if (units[i] != static_cast<unsigned char>(text_[i])) return false;
  }
  return true;
}

IRZString* RZASCIIWrapper::Clone() const {
  return IRZType::Retain(const_cast<RZASCIIWrapper*>(this));
}

const char* RZASCIIWrapper::GetUTF8() const { return text_; }

std::int32_t RZASCIIWrapper::GetLength() const { return length_; }

void RZASCIIWrapper::GetChars(UniChar* destination, RZRange range) const {
  CheckRange(range, length_);
  CheckBuffer(destination, range.length);
  const char* text = text_ + range.location;
  for (std::int64_t i = 0; i < range.length; ++i) {
    // The cast keeps a signed char from being sign-extended into a unit such as 0xFFE9.
    destination[i] = static_cast<unsigned char>(text[i]);
  }
}

UniChar RZASCIIWrapper::CharAt(std::int32_t index) const {
  CheckIndex(index, length_);
  return static_cast<unsigned char>(text_[index]);
}

const UniChar* RZASCIIWrapper::GetUTF16() const {
  // One unit more than the length is allocated for the terminating 0: a length of 3 takes 4 units.
  auto* units = static_cast<UniChar*>(base::AllocateAutoreleased(
      (static_cast<std::size_t>(length_) + 1) * sizeof(UniChar), base::Malloc::Shared()));
  GetChars(units, RZRange{0, length_});
  units[length_] = 0;
  return units;
}

const UniChar* RZASCIIWrapper::PeekUTF16() const { return nullptr; }

std::int64_t RZASCIIWrapper::GetBytes(RZRange range, IRZEncoding* encoding, std::uint8_t substitute,
                                      std::uint8_t* destination, std::int64_t destinationSize,
                                      std::int64_t* bytesWritten) const {
  CheckBytesRequest(range, encoding, destination, destinationSize);
  if (!encoding->IsASCIICompatible()) {
    return IRZString::GetBytes(range, encoding, substitute, destination, destinationSize,
                               bytesWritten);
  }
  std::int64_t count = range.length;
  if (destination != nullptr) {
    // Bytes and units match one to one, so 10 units into a 4-byte destination copy 4 bytes and
    // return 4. Without a destination the whole range is counted.
    count = std::min(count, destinationSize);
    std::memcpy(destination, text_ + range.location, count);
  }
  *bytesWritten = count;
  return count;
}

const char* RZASCIIWrapper::CString(IRZEncoding* encoding) const {
  // The text already ends in a NUL, so it is returned uncopied; a null encoding takes the base
  // class path.
  if (encoding != nullptr && encoding->IsASCIICompatible()) return text_;
  return IRZString::CString(encoding);
}

}  // namespace data
}  // namespace rzfoundation
