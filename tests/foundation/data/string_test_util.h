// Helpers shared by the data tests.
#ifndef TESTS_FOUNDATION_DATA_STRING_TEST_UTIL_H_
#define TESTS_FOUNDATION_DATA_STRING_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/encoding.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace data {

using UString = std::basic_string<UniChar>;

inline UString UnitsOf(const IRZString* string) {
  UString units(string->GetLength(), 0);
  string->GetChars(&units[0], RZRange{0, string->GetLength()});
  return units;
}

// The units of an ASCII text, so expectations can be written as plain text.
inline UString Units(const std::string& text) {
  UString units;
  for (unsigned char c : text) units.push_back(c);
  return units;
}

// Whether a builder's text is still in the buffer inside the builder.
template <class Builder>
bool IsInline(const Builder& builder) {
  const auto* object = reinterpret_cast<const char*>(&builder);
  const auto* buffer = reinterpret_cast<const char*>(builder.GetBuffer());
  return buffer >= object && buffer < object + sizeof builder;
}

// The message of the exception of class Exception that call raises; a
// failure when it raises nothing.
template <class Exception, class Call>
std::string MessageOf(Call call) {
  try {
    call();
  } catch (const Exception& exception) {
    return exception.Message() == nullptr ? "<no message>" : exception.Message()->GetUTF8();
  }
  ADD_FAILURE() << "nothing raised";
  return "";
}

// ISO 8859-1, a stand-in for an encoding other than the system's two. It
// claims no ASCII compatibility, so strings and builders take their generic
// paths with it.
class Latin1TestEncoding final : public IRZEncoding {
 public:
  // Immortal, like the system's encodings.
  static Latin1TestEncoding* Instance() {
    alignas(Latin1TestEncoding) static unsigned char storage[sizeof(Latin1TestEncoding)];
    static Latin1TestEncoding* const instance =
        new (base::kStaticStorage, storage) Latin1TestEncoding;
    return instance;
  }

  std::int64_t Encode(const UniChar* units, std::int64_t count, std::uint8_t substitute,
                      std::uint8_t* destination, std::int64_t destinationSize,
                      std::int64_t* bytesWritten) const override {
    std::int64_t consumed = 0;
    for (; consumed < count; ++consumed) {
      if (destination != nullptr && consumed == destinationSize) break;
      if (units[consumed] > 0xFF && substitute == 0) break;
      if (destination != nullptr) {
        destination[consumed] =
            units[consumed] > 0xFF ? substitute : static_cast<std::uint8_t>(units[consumed]);
      }
    }
    *bytesWritten = consumed;
    return consumed;
  }
  std::int64_t Decode(const std::uint8_t* bytes, std::int64_t count, UniChar* destination,
                      std::int64_t destinationSize, std::int64_t* unitsWritten) const override {
    std::int64_t consumed = 0;
    for (; consumed < count; ++consumed) {
      if (destination == nullptr) continue;
      if (consumed == destinationSize) break;
      destination[consumed] = bytes[consumed];
    }
    *unitsWritten = consumed;
    return consumed;
  }
  std::int64_t MaxBytes(std::int64_t count) const override { return count; }
  bool IsASCIICompatible() const override { return false; }
  bool IsUnicode() const override { return false; }
  std::uint32_t GetMaxChar() const override { return 0xFF; }
  RZLiteral* GetName() const override { return RZ_LITERAL("ISO-8859-1"); }

 private:
  Latin1TestEncoding() = default;
};

// Every test runs inside a pool, for the autoreleased strings and scratch
// buffers.
class PoolTest : public ::testing::Test {
 private:
  base::AutoReleaseScope pool_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_DATA_STRING_TEST_UTIL_H_
