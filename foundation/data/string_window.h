// StringWindow: reads the code units of a string piece by piece, straight
// from its UTF-16 storage when it has one and otherwise through a small
// window filled by GetChars, so that strings without such storage are never
// expanded whole.
#ifndef FOUNDATION_DATA_STRING_WINDOW_H_
#define FOUNDATION_DATA_STRING_WINDOW_H_

#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

class IRZString;

class StringWindow {
 public:
  static constexpr std::int64_t kWindowUnits = 64;

  explicit StringWindow(const IRZString& string);

  StringWindow(const StringWindow&) = delete;
  StringWindow& operator=(const StringWindow&) = delete;

  // The units from index on, at most limit of them: all of them from
  // storage, at most kWindowUnits otherwise. count receives how many; the
  // pointer is valid until the next Read.
  const UniChar* Read(std::int64_t index, std::int64_t limit, std::int64_t* count);

  // Whether count units of a from aIndex equal those of b from bIndex.
  static bool Equal(StringWindow& a, std::int64_t aIndex, StringWindow& b, std::int64_t bIndex,
                    std::int64_t count);

 private:
  const IRZString& string_;
  const UniChar* const storage_;
  UniChar window_[kWindowUnits];
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_STRING_WINDOW_H_
