// Reading an environment variable whose size query answered 0.
#ifndef FOUNDATION_SYSTEM_ENVIRONMENT_VARIABLE_H_
#define FOUNDATION_SYSTEM_ENVIRONMENT_VARIABLE_H_

#include <cstdint>

#include "foundation/data/string.h"

namespace rzfoundation {
namespace system {

// By the query's last error: 203 (not defined) gives defaultValue, 234 (more
// data: defined, but empty) the empty literal; any other code raises the
// system error naming the variable.
data::IRZString* ValueOfZeroSize(const data::IRZString* name, data::IRZString* defaultValue,
                                 std::uint32_t code);

}  // namespace system
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_ENVIRONMENT_VARIABLE_H_
