// ScopedVariable: an environment variable of the process set (or removed)
// for the life of the object, then put back as it was.
#ifndef TESTS_SUPPORT_SCOPED_VARIABLE_H_
#define TESTS_SUPPORT_SCOPED_VARIABLE_H_

#include <string>

namespace test_agent {

class ScopedVariable {
 public:
  // A null value removes the variable. Names and values are UTF-8.
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();

  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::u16string name_;
  std::u16string previous_;
  bool wasDefined_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_SCOPED_VARIABLE_H_
