#include "agent/call_params.h"

#include <cstdarg>
#include <cstring>

#include "foundation/base/cached_cast.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/ncomm/nc_exception.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;

namespace {

// The value under key as a T, or null when it is missing.
template <class T>
T* Lookup(const data::IRZMap* params, const data::IRZString* key, const char* kind) {
  rzfoundation::IRZType* value = params->Get(key);
  if (value == nullptr) return nullptr;
  if (T* typed = rzfoundation::base::CachedCast<T>(value)) return typed;
  RaiseCallError(kBadRequest, "Parameter \"%@\" is not a %s", key, kind);
}

template <class T>
T* Require(const data::IRZMap* params, const data::IRZString* key, const char* kind) {
  T* value = Lookup<T>(params, key, kind);
  if (value == nullptr) RaiseCallError(kBadRequest, "Missing parameter \"%@\"", key);
  return value;
}

}  // namespace

data::IRZString* StaticText(const char* text) {
  return data::MakeLiteral(text, static_cast<std::int32_t>(std::strlen(text)));
}

data::IRZString* RequiredString(const data::IRZMap* params, const data::IRZString* key) {
  return Require<data::IRZString>(params, key, "string");
}

data::IRZString* OptionalString(const data::IRZMap* params, const data::IRZString* key) {
  return Lookup<data::IRZString>(params, key, "string");
}

data::IRZNumber* RequiredNumber(const data::IRZMap* params, const data::IRZString* key) {
  return Require<data::IRZNumber>(params, key, "number");
}

data::IRZMap* RequiredMap(const data::IRZMap* params, const data::IRZString* key) {
  return Require<data::IRZMap>(params, key, "map");
}

void RaiseCallError(const char* reason, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  rzfoundation::RZRef<data::IRZString> message(data::CreateStringWithFormatV(format, arguments));
  va_end(arguments);
  throw rzfoundation::ncomm::NCException(message.Get(), StaticText(reason));
}

data::IRZMutableMap* StatusResult(std::int32_t status, data::IRZString* message) {
  data::IRZMutableMap* results = data::MutableMapWithCapacity(2);
  results->Put(RZ_LITERAL("status"), data::Int::CreateAutoreleased(status));
  if (message != nullptr) results->Put(RZ_LITERAL("message"), message);
  return results;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
