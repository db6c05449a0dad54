// Helpers shared by the system tests: what a call raised, as plain values.
#ifndef TESTS_FOUNDATION_SYSTEM_SYSTEM_TEST_UTIL_H_
#define TESTS_FOUNDATION_SYSTEM_SYSTEM_TEST_UTIL_H_

#include <cstdint>
#include <string>

#include "foundation/base/class_name.h"
#include "foundation/base/exception.h"
#include "foundation/data/string.h"
#include "foundation/system/sys_error.h"

namespace rzfoundation {
namespace system {

struct Raised {
  std::string className;
  std::string message;
  std::string category;
  std::int32_t code;
};

inline std::string ClassOf(const base::IRZException& exception) {
  char name[base::kClassNameCapacity];
  base::ClassNameOf(&exception, name, sizeof name);
  return name;
}

inline std::string MessageOf(const base::IRZException& exception) {
  return exception.Message() != nullptr ? exception.Message()->GetUTF8() : "";
}

// An empty class name when nothing was raised.
template <class Raise>
Raised Catch(Raise raise) {
  try {
    raise();
  } catch (const RZSysError& error) {
    return {ClassOf(error), MessageOf(error), error.Category(), error.Code()};
  } catch (const base::IRZException& other) {
    return {ClassOf(other), MessageOf(other), "", 0};
  }
  return {};
}

}  // namespace system
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_SYSTEM_SYSTEM_TEST_UTIL_H_
