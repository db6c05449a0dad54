// TreeOutput: where the decoder's value tree goes, as indented text lines or
// as one JSON document.
#ifndef TOOLS_QORCTL_TREE_OUTPUT_H_
#define TOOLS_QORCTL_TREE_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/base/type.h"

namespace qorctl {

// Where an item sits in the value around it.
struct ItemPlace {
  enum Role { kTop, kElement, kKey, kValue };
  Role role;
  // The element's index in its list.
  std::int32_t index;
};

class TreeOutput {
 public:
  virtual ~TreeOutput() = default;

  // The 8 bytes "RZNC" and the protocol number at the start of a stream.
  virtual void StreamOpening(std::uint32_t protocol) = 0;
  // type is the name of the item's wire type; value what it read as.
  virtual void Scalar(std::size_t offset, ItemPlace place, const char* type,
                      const rzfoundation::IRZType* value) = 0;
  // A list or map of count elements or entries; the items inside follow,
  // then EndContainer.
  virtual void BeginContainer(std::size_t offset, ItemPlace place, const char* type,
                              std::int32_t count) = 0;
  virtual void EndContainer() = 0;
  // The end of the output; failure is empty when the stream was well formed.
  virtual void Finish(std::size_t failureOffset, const std::string& failure) = 0;
};

std::unique_ptr<TreeOutput> CreateTextTreeOutput(std::FILE* out);
std::unique_ptr<TreeOutput> CreateJsonTreeOutput(std::FILE* out);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_TREE_OUTPUT_H_
