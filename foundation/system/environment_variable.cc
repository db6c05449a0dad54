/*
 * Tells apart a missing variable, an empty one and a failed query, which all report size 0, by the
 * error code the caller passes in.
 */
#include "foundation/system/environment_variable.h"

#include "foundation/data/literal.h"
#include "foundation/system/sys_error.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace system {

data::IRZString* ValueOfZeroSize(const data::IRZString* name, data::IRZString* defaultValue,
                                 std::uint32_t code) {
  // Handed back as it came, so null stays null.
  if (code == ERROR_ENVVAR_NOT_FOUND) return defaultValue;
  if (code == ERROR_MORE_DATA) return data::EmptyString();
  RaiseSystemErrorFormat(code, "GetEnvironmentVariable('%@') failed", name);
}

}  // namespace system
}  // namespace rzfoundation
