/*
 * Lets callers walk any string by reading from an index and advancing by the count returned.
 */
#include "foundation/data/string_window.h"

#include <algorithm>
#include <cstring>

#include "foundation/data/string.h"

namespace rzfoundation {
namespace data {

// The storage pointer is taken once, so the string must not change while the window is in use.
StringWindow::StringWindow(const IRZString& string)
    : string_(string), storage_(string.PeekUTF16()) {}

const UniChar* StringWindow::Read(std::int64_t index, std::int64_t limit, std::int64_t* count) {
  if (storage_ != nullptr) {
    *count = limit;
    return storage_ + index;
  }
  *count = std::min(limit, kWindowUnits);
  string_.GetChars(window_, RZRange{index, *count});
  return window_;
}

bool StringWindow::Equal(StringWindow& a, std::int64_t aIndex, StringWindow& b, std::int64_t bIndex,
                         std::int64_t count) {
  while (count > 0) {
    std::int64_t available;
    const UniChar* left = a.Read(aIndex, count, &available);
    std::int64_t compared;
    // Asking for no more than a delivered keeps the compared units valid on both sides; 100 units
    // may go as 64, then 36.
    const UniChar* right = b.Read(bIndex, available, &compared);
    if (std::memcmp(left, right, compared * sizeof(UniChar)) != 0) return false;
    aIndex += compared;
    bIndex += compared;
    count -= compared;
  }
  return true;
}

}  // namespace data
}  // namespace rzfoundation
