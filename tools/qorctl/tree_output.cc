/*
 * Turns the decoder's calls into output as they arrive, without building a tree in memory. The
 * text form needs only the current depth; the JSON form keeps a stack that tells, for each open
 * container, whether a map entry is still to be closed. Both rely on the caller's order: the
 * opening before any item, a matching EndContainer for each BeginContainer, and Finish once at the
 * end.
 */
#include "tools/qorctl/tree_output.h"

#include <string_view>
#include <vector>

#include "foundation/data/data.h"
#include "foundation/data/nil.h"
#include "foundation/data/string.h"
#include "tools/qorctl/json_writer.h"
#include "tools/qorctl/value_text.h"

namespace qorctl {

namespace {

// Strings are quoted so that their exact text shows; byte data says its
// length.
std::string ItemValueText(const rzfoundation::IRZType* value) {
  // Quoting as a JSON string also keeps a text with line breaks on the item's single line.
  if (auto* string = dynamic_cast<const rzfoundation::data::IRZString*>(value)) {
    std::string quoted;
    AppendJsonString(string->GetUTF8(), &quoted);
    return " " + quoted;
  }
  if (auto* bytes = dynamic_cast<const rzfoundation::data::IRZData*>(value)) {
    const std::string hex = ScalarText(value);
    // Three bytes give " (3 bytes) 01 02 ff"; empty data gives " (0 bytes)" with no space after
    // it.
    return " (" + std::to_string(bytes->GetLength()) + " bytes)" + (hex.empty() ? "" : " " + hex);
  }
  // The type name in front already says "null".
  if (dynamic_cast<const rzfoundation::data::IRZNull*>(value) != nullptr) return "";
  return " " + ScalarText(value);
}

// One line per item: the offset, the indentation of its depth, its place,
// its type and its value.
class TextTreeOutput final : public TreeOutput {
 public:
  explicit TextTreeOutput(std::FILE* out) : out_(out) {}

  void StreamOpening(std::uint32_t protocol) override {
    std::fprintf(out_, "%8d  stream opening \"RZNC\", protocol %u\n", 0, protocol);
  }

  void Scalar(std::size_t offset, ItemPlace place, const char* type,
              const rzfoundation::IRZType* value) override {
    Line(offset, place, type + ItemValueText(value));
  }

  void BeginContainer(std::size_t offset, ItemPlace place, const char* type,
                      std::int32_t count) override {
    const bool isMap = std::string_view(type) == "map";
    const char* noun =
        isMap ? (count == 1 ? "entry" : "entries") : (count == 1 ? "element" : "elements");
    Line(offset, place, std::string(type) + " of " + std::to_string(count) + " " + noun);
    // Raised after the container's own line, so that only the items inside are indented further.
    ++depth_;
  }

  void EndContainer() override { --depth_; }

  // The failure is left out of the text; the caller gets it from StreamDecoder::Failure().
  void Finish(std::size_t, const std::string&) override { std::fflush(out_); }

 private:
  void Line(std::size_t offset, ItemPlace place, const std::string& text) {
    std::string label;
    switch (place.role) {
      case ItemPlace::kTop:
        break;
      case ItemPlace::kElement:
        label = "[" + std::to_string(place.index) + "] ";
        break;
      case ItemPlace::kKey:
        // Padded to the width of "value ", so that the types of a key and its value line up.
        label = "key   ";
        break;
      case ItemPlace::kValue:
        label = "value ";
        break;
    }
    // Two spaces per level. depth_ must not fall below 0, since it becomes an unsigned length
    // here.
    std::fprintf(out_, "%8zu  %s%s%s\n", offset, std::string(2 * depth_, ' ').c_str(),
                 label.c_str(), text.c_str());
  }

  std::FILE* const out_;
  int depth_ = 0;
};

// {"opening": {...}, "values": [item...], "error": {...}}; an item is
// {"offset", "type", "value"}, with "count" and "elements" (lists) or
// "entries" of {"key", "value"} (maps) for containers.
class JsonTreeOutput final : public TreeOutput {
 public:
  // The root object stays open until Finish closes it; without that call the document is
  // incomplete.
  explicit JsonTreeOutput(std::FILE* out) : writer_(out) { writer_.BeginObject(); }

  void StreamOpening(std::uint32_t protocol) override {
    writer_.Key("opening").BeginObject();
    writer_.Key("offset").Int(0).Key("tag").String("RZNC").Key("protocol").Int(protocol);
    writer_.EndObject();
  }

  void Scalar(std::size_t offset, ItemPlace place, const char* type,
              const rzfoundation::IRZType* value) override {
    BeginItem(offset, place, type);
    writer_.Key("value");
    WriteJsonValue(value, writer_);
    EndItem();
  }

  void BeginContainer(std::size_t offset, ItemPlace place, const char* type,
                      std::int32_t count) override {
    BeginItem(offset, place, type);
    const bool isMap = std::string_view(type) == "map";
    // The count is the one the stream declares; after a failure the array can hold fewer.
    writer_.Key("count").Int(count).Key(isMap ? "entries" : "elements").BeginArray();
    // Pushed for lists too, where it stays false, so EndContainer can pop without knowing the
    // kind.
    openEntry_.push_back(false);
  }

  void EndContainer() override {
    // No further key comes to close the last entry, so it is closed here, before the array. An
    // entry whose value could not be read keeps just its key.
    if (openEntry_.back()) writer_.EndObject();
    openEntry_.pop_back();
    writer_.EndArray();
    EndItem();
  }

  void Finish(std::size_t failureOffset, const std::string& failure) override {
    // Makes "values" present, as an empty array, even when no item was written.
    OpenValues();
    writer_.EndArray();
    if (!failure.empty()) {
      writer_.Key("error").BeginObject();
      writer_.Key("offset").Int(static_cast<std::int64_t>(failureOffset));
      writer_.Key("message").String(failure).EndObject();
    }
    writer_.EndObject().Finish();
  }

 private:
  void OpenValues() {
    // Opened at the first item or in Finish, not in the constructor, so that "opening" can still
    // be written as a key of the root object.
    if (valuesOpen_) return;
    writer_.Key("values").BeginArray();
    valuesOpen_ = true;
  }

  void BeginItem(std::size_t offset, ItemPlace place, const char* type) {
    OpenValues();
    if (place.role == ItemPlace::kKey) {
      // A key ends the entry before it. With two entries, the first key opens one object, its
      // value goes into the same object, the second key closes that and opens another, and
      // EndContainer closes the last. Containers inside have popped their own flag by then, so
      // back() belongs to this map.
      if (openEntry_.back()) writer_.EndObject();
      writer_.BeginObject().Key("key");
      openEntry_.back() = true;
    } else if (place.role == ItemPlace::kValue) {
      writer_.Key("value");
    }
    writer_.BeginObject().Key("offset").Int(static_cast<std::int64_t>(offset));
    writer_.Key("type").String(type);
  }

  void EndItem() { writer_.EndObject(); }

  JsonWriter writer_;
  bool valuesOpen_ = false;
  // One entry per open map or list: whether a map entry object is open.
  std::vector<bool> openEntry_;
};

}  // namespace

std::unique_ptr<TreeOutput> CreateTextTreeOutput(std::FILE* out) {
  return std::make_unique<TextTreeOutput>(out);
}

std::unique_ptr<TreeOutput> CreateJsonTreeOutput(std::FILE* out) {
  return std::make_unique<JsonTreeOutput>(out);
}

}  // namespace qorctl
