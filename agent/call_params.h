// How the calls read their parameters and shape their answers. A parameter
// that is missing or of the wrong kind is the client's mistake, answered as
// an error with the reason "kBadRequest".
#ifndef AGENT_CALL_PARAMS_H_
#define AGENT_CALL_PARAMS_H_

#include <cstdint>

#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/number.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

// The reasons of the agent's error answers.
inline constexpr char kBadRequest[] = "kBadRequest";
inline constexpr char kUnknownCall[] = "kUnknownCall";
inline constexpr char kInternalError[] = "kInternalError";
inline constexpr char kAccessDenied[] = "kAccessDenied";

// The interned string of a static ASCII text: a reason, a name.
rzfoundation::data::IRZString* StaticText(const char* text);

// Borrowed from params.
rzfoundation::data::IRZString* RequiredString(const rzfoundation::data::IRZMap* params,
                                              const rzfoundation::data::IRZString* key);
// Null when missing.
rzfoundation::data::IRZString* OptionalString(const rzfoundation::data::IRZMap* params,
                                              const rzfoundation::data::IRZString* key);
rzfoundation::data::IRZNumber* RequiredNumber(const rzfoundation::data::IRZMap* params,
                                              const rzfoundation::data::IRZString* key);
rzfoundation::data::IRZMap* RequiredMap(const rzfoundation::data::IRZMap* params,
                                        const rzfoundation::data::IRZString* key);

// Raises NCException with reason, a static ASCII text, and the formatted
// message.
[[noreturn]] void RaiseCallError(const char* reason, const char* format, ...);

// {"status": status, "message": message}, without "message" when it is
// null; autoreleased.
rzfoundation::data::IRZMutableMap* StatusResult(std::int32_t status,
                                                rzfoundation::data::IRZString* message);

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CALL_PARAMS_H_
