// Helpers shared by the list tests.
#ifndef TESTS_FOUNDATION_DATA_LIST_TEST_UTIL_H_
#define TESTS_FOUNDATION_DATA_LIST_TEST_UTIL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/class_name.h"
#include "foundation/base/exception.h"
#include "foundation/data/format.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/mutable_list.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace rzfoundation {
namespace data {

using Texts = std::vector<std::string>;

// The description of an object, as "%@" writes it.
inline std::string DescriptionOf(const IRZType* object) {
  return StringWithFormat("%@", object)->GetUTF8();
}

// The descriptions of the items, in order.
inline Texts ItemTexts(const IRZList* list) {
  std::vector<IRZType*> items(list->GetCount());
  list->GetAllItems(items.data());
  Texts texts;
  for (const IRZType* item : items) texts.push_back(DescriptionOf(item));
  return texts;
}

// Autoreleased strings made at run time, so that they are no literals.
inline std::vector<IRZType*> StringsOf(const Texts& texts) {
  std::vector<IRZType*> strings;
  for (const std::string& text : texts) strings.push_back(StringWithUTF8(text.c_str()));
  return strings;
}

inline IRZMutableList* MutableListOf(const Texts& texts) {
  const std::vector<IRZType*> strings = StringsOf(texts);
  return MutableListWithCapacity(0)->AddAll(static_cast<std::int32_t>(strings.size()),
                                            strings.data());
}

inline IRZList* ListOf(const Texts& texts) {
  const std::vector<IRZType*> strings = StringsOf(texts);
  return ListWithItems(static_cast<std::int32_t>(strings.size()), strings.data());
}

// The class and message of the exception that call raises, as
// "class: message"; empty when it raises nothing.
template <class Call>
std::string FailureOf(Call call) {
  try {
    call();
  } catch (const base::RZException& exception) {
    char name[base::kClassNameCapacity];
    base::ClassNameOf(&exception, name, sizeof name);
    return std::string(name) + ": " + exception.Message()->GetUTF8();
  }
  return "";
}

}  // namespace data
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_DATA_LIST_TEST_UTIL_H_
