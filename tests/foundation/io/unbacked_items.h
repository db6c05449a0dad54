// Byte data and strings that report lengths far beyond the memory behind
// them, for the writer's limits: only what is read before the length is
// checked exists.
#ifndef TESTS_FOUNDATION_IO_UNBACKED_ITEMS_H_
#define TESTS_FOUNDATION_IO_UNBACKED_ITEMS_H_

#include <cstdint>
#include <cstdlib>

#include "foundation/data/byte_data.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace io {

// Its bytes are 8 zeros, whatever length it reports.
class UnbackedData final : public data::IRZData {
 public:
  explicit UnbackedData(std::uint64_t length) : length_(length) {}
  const std::uint8_t* GetData() const override { return bytes_; }
  std::uint64_t GetLength() const override { return length_; }

 private:
  const std::uint64_t length_;
  const std::uint8_t bytes_[8] = {};
};

// The longest string there can be, whose UTF-8 counts utf8Length bytes;
// its units cannot be read.
class UnbackedString final : public data::IRZString {
 public:
  explicit UnbackedString(std::int64_t utf8Length) : utf8Length_(utf8Length) {}
  IRZString* Clone() const override { return Retain(const_cast<UnbackedString*>(this)); }
  std::int32_t GetLength() const override { return 0x7FFFFFFF; }
  void GetChars(UniChar*, data::RZRange) const override { Unreadable(); }
  UniChar CharAt(std::int32_t) const override { Unreadable(); }
  const UniChar* GetUTF16() const override { Unreadable(); }
  const UniChar* PeekUTF16() const override { return nullptr; }
  // Counts only.
  std::int64_t GetBytes(data::RZRange, data::IRZEncoding*, std::uint8_t, std::uint8_t* destination,
                        std::int64_t, std::int64_t* bytesWritten) const override {
    if (destination != nullptr) Unreadable();
    *bytesWritten = utf8Length_;
    return 0;
  }

 private:
  [[noreturn]] static void Unreadable() { std::abort(); }

  const std::int64_t utf8Length_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_IO_UNBACKED_ITEMS_H_
