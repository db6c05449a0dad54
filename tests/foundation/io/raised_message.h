// RaisedMessage: what a call raises, for tests that check the class and the
// text of an exception together.
#ifndef TESTS_FOUNDATION_IO_RAISED_MESSAGE_H_
#define TESTS_FOUNDATION_IO_RAISED_MESSAGE_H_

#include <gtest/gtest.h>

#include <string>

#include "foundation/data/string.h"

namespace rzfoundation {
namespace io {

// The message of the Exception that call raises. Raising nothing fails the
// test; raising another class escapes to the test, which fails too.
template <class Exception, class Call>
std::string RaisedMessage(Call call) {
  try {
    call();
  } catch (const Exception& exception) {
    return exception.Message()->GetUTF8();
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

}  // namespace io
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_IO_RAISED_MESSAGE_H_
