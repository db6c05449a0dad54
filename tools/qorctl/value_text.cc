/*
 * Picks the text or JSON form of a value by testing its runtime type with dynamic_cast.
 * WriteJsonValue recurses through maps and lists, writes numbers, booleans and null natively, and
 * hands what is left to ScalarText, so both forms show dates and bytes alike. The date conversion
 * is plain integer arithmetic and uses no time zone or locale.
 */
#include "tools/qorctl/value_text.h"

#include <cinttypes>
#include <cstdio>

#include "foundation/data/bool_value.h"
#include "foundation/data/data.h"
#include "foundation/data/format.h"
#include "foundation/data/list.h"
#include "foundation/data/map.h"
#include "foundation/data/nil.h"
#include "foundation/data/number.h"
#include "foundation/data/string.h"
#include "foundation/util/date.h"

namespace qorctl {

using rzfoundation::IRZType;
namespace data = rzfoundation::data;

namespace {

// Rounds down for a positive divisor, where C++ division rounds towards zero: -1 by 86400000 gives
// -1, not 0.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
  return value / divisor - (value % divisor < 0 ? 1 : 0);
}

std::string NumberText(const data::IRZNumber* number) {
  if (number->IsReal()) return ShortestDoubleText(number->DoubleValue());
  return std::to_string(number->LongValue());
}

std::string DescriptionText(const IRZType* value) {
  return data::StringWithFormat("%@", value)->GetUTF8();
}

}  // namespace

std::string HexText(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  // A space, two hex digits and the terminating zero.
  char digits[4];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02x" : " %02x", bytes[i]);
    text += digits;
  }
  return text;
}

std::string DateText(std::int64_t millis) {
  const std::int64_t days = FloorDivide(millis, 86400000);
  // Rounding the days down keeps this from 0 to 86399999 before 1970 as well: -1 is day -1 with
  // 86399999 left, 1969-12-31T23:59:59.999Z.
  const std::int64_t inDay = millis - days * 86400000;
  // Days to a civil date in the proleptic Gregorian calendar, in eras of
  // 400 years counted from 0000-03-01.
  const std::int64_t shifted = days + 719468;
  // Day 0 is shifted to 719468, which is era 4 and day 135080 of it.
  const std::int64_t era = FloorDivide(shifted, 146097);
  const std::int64_t dayOfEra = shifted - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 is exact: (135080 - 92 + 3 - 0)
  // / 365 = 369.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Years start in March, so the leap day comes last and the month lengths follow a pattern of 153
  // days in five months. Day 306 of the year gives index 10 and day 1.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  // January and February end a year that began in March and belong to the next calendar year: 369
  // + 1600 + 1 = 1970.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(text, sizeof text,
                "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64 ":%02" PRId64
                ".%03" PRId64 "Z",
                year, month, day, inDay / 3600000, inDay / 60000 % 60, inDay / 1000 % 60,
                inDay % 1000);
  return text;
}

std::string ScalarText(const IRZType* value) {
  if (auto* string = dynamic_cast<const data::IRZString*>(value)) return string->GetUTF8();
  if (auto* bytes = dynamic_cast<const data::IRZData*>(value)) {
    return HexText(bytes->GetData(), static_cast<std::size_t>(bytes->GetLength()));
  }
  if (auto* number = dynamic_cast<const data::IRZNumber*>(value)) return NumberText(number);
  if (auto* boolean = dynamic_cast<const data::IRZBool*>(value)) {
    return boolean->BoolValue() ? "true" : "false";
  }
  if (auto* date = dynamic_cast<const rzfoundation::util::IRZDate*>(value)) {
    return DateText(date->GetMillis());
  }
  if (dynamic_cast<const data::IRZNull*>(value) != nullptr) return "null";
  // Lists and maps end here, as does any type not tested above.
  return DescriptionText(value);
}

void WriteJsonValue(const IRZType* value, JsonWriter& writer) {
  if (auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    writer.BeginObject();
    for (data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
      const data::RZMapEntry entry = entries->Next();
      // JSON takes only strings as keys, so a key of another type is replaced by its description.
      auto* key = dynamic_cast<const data::IRZString*>(entry.key);
      writer.Key(key != nullptr ? std::string(key->GetUTF8()) : DescriptionText(entry.key));
      WriteJsonValue(entry.value, writer);
    }
    writer.EndObject();
  } else if (auto* list = dynamic_cast<const data::IRZList*>(value)) {
    writer.BeginArray();
    for (std::int32_t i = 0; i < list->GetCount(); ++i) WriteJsonValue(list->ItemAt(i), writer);
    writer.EndArray();
  } else if (auto* number = dynamic_cast<const data::IRZNumber*>(value)) {
    // Integers take their own path, since a double can't hold every 64-bit value exactly.
    if (number->IsReal()) {
      writer.Double(number->DoubleValue());
    } else {
      writer.Int(number->LongValue());
    }
  } else if (auto* boolean = dynamic_cast<const data::IRZBool*>(value)) {
    writer.Bool(boolean->BoolValue());
  } else if (value == nullptr || dynamic_cast<const data::IRZNull*>(value) != nullptr) {
    writer.Null();
  } else {
    writer.String(ScalarText(value));
  }
}

}  // namespace qorctl
