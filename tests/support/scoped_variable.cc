/*
 * Saves the variable's old value as UTF-16 before setting the new one and writes it back on
 * destruction, so objects for the same variable must be destroyed in reverse order of their
 * making.
 */
#include "support/scoped_variable.h"

#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "platform/win32.h"

namespace test_agent {
namespace {

std::u16string Wide(const char* utf8) {
  rzfoundation::base::AutoReleaseScope pool;
  const rzfoundation::data::IRZString* text = rzfoundation::data::StringWithUTF8(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(text->GetUTF16()),
                        static_cast<std::size_t>(text->GetLength()));
}

const WCHAR* Units(const std::u16string& text) {
  return reinterpret_cast<const WCHAR*>(text.c_str());
}

}  // namespace

ScopedVariable::ScopedVariable(const char* name, const char* value)
    : name_(Wide(name)), wasDefined_(false) {
  // Without a buffer the call returns the size with the closing zero, or 0 for an undefined
  // variable: "abc" gives 4, and length - 1 keeps its 3 units. An empty value gives 1 and still
  // counts as defined.
  const DWORD length = GetEnvironmentVariableW(Units(name_), nullptr, 0);
  if (length != 0) {
    std::vector<WCHAR> buffer(length);
    GetEnvironmentVariableW(Units(name_), buffer.data(), length);
    previous_.assign(reinterpret_cast<const char16_t*>(buffer.data()), length - 1);
    wasDefined_ = true;
  }
  const std::u16string wideValue = value != nullptr ? Wide(value) : std::u16string();
  SetEnvironmentVariableW(Units(name_), value != nullptr ? Units(wideValue) : nullptr);
}

ScopedVariable::~ScopedVariable() {
  SetEnvironmentVariableW(Units(name_), wasDefined_ ? Units(previous_) : nullptr);
}

}  // namespace test_agent
