/*
 * Turns a failure that cannot travel further into one log line followed by std::terminate. A catch
 * (...) block calls FatalErrorFromCurrentException, which recovers the exception's type and picks
 * the overload that can say the most about it. Each overload logs before it terminates, and none
 * returns.
 */
#include "foundation/base/fatal_error.h"

#include "foundation/base/exception.h"
#include "foundation/util/log.h"

namespace rzfoundation {
namespace base {

namespace {

// The runtime's termination path: a handler the host installed runs first,
// then the process aborts.
[[noreturn]] void Terminate() { std::terminate(); }

// Logging must not stop the process from ending.
template <class... Arguments>
void LogFatalLine(const char* format, Arguments... arguments) {
  try {
    util::LogFatal(format, arguments...);
  } catch (...) {
  }
}

}  // namespace

void FatalError(const char* location, const char* text) {
  LogFatalLine("Fatal error in %s\n - %s", location, text);
  Terminate();
}

void FatalError(const char* location, const IRZException& exception) {
  if (exception.Trace() != nullptr) {
    // %& receives the object's address and prints its dynamic class, so an RZNullPtr that arrives
    // as an IRZException is still logged under its own name.
    LogFatalLine("Fatal error in %s\n%&: %@\nTrace: %@", location, &exception, exception.Message(),
                 exception.Trace());
  } else {
    LogFatalLine("Fatal error in %s\n%&: %@", location, &exception, exception.Message());
  }
  Terminate();
}

void FatalError(const char* location, const std::exception& exception) {
  LogFatalLine("Fatal error in %s\n%& - %s", location, &exception, exception.what());
  Terminate();
}

void FatalError(const char* location) {
  LogFatalLine("Fatal error in %s", location);
  Terminate();
}

void FatalErrorFromCurrentException(const char* location) {
  try {
    // Valid only while an exception is being handled; with none in flight, throw itself calls
    // std::terminate and no line is logged.
    throw;
  } catch (const IRZException& exception) {
    FatalError(location, exception);
  } catch (const std::exception& exception) {
    FatalError(location, exception);
  } catch (...) {
    // Values outside both hierarchies, such as a thrown int, carry no text to print, so only the
    // location is logged.
    FatalError(location);
  }
}

}  // namespace base
}  // namespace rzfoundation
