/*
 * Writes printf-like text into a string appender. Format copies literal runs and, at each
 * conversion, builds an RZFormatSpec, whose constructor parses and checks it and whose Convert
 * reads the argument and writes the result. Strings, objects, characters and pointers are written
 * here, while integers and doubles go to vsnprintf with the conversion text collected in text_.
 * The variadic functions all end in Format, which passes one va_list by pointer so that each
 * conversion continues where the previous one stopped.
 */
#include "foundation/data/format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "foundation/base/class_name.h"
#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/string_appender.h"
#include "foundation/data/utf16_builder.h"

namespace rzfoundation {
namespace data {

namespace {

constexpr char kInvalidSpec[] = "Invalid format spec";
constexpr char kNullText[] = "(null)";
constexpr char kSpaces[] = "                ";
constexpr std::int64_t kSpaceRun = sizeof(kSpaces) - 1;
// A conversion, "%" and conversion character included, has at most one
// character less than this.
constexpr std::int32_t kSpecTextLimit = 15;
// Numeric results beyond 255 characters are cut.
constexpr std::size_t kNumberBufferSize = 256;

// The type va_arg has to read. It must match what the caller passed, because variadic arguments
// carry no type of their own.
enum class ArgumentClass { kInt32, kPointer, kDouble };

// One conversion while it is parsed and carried out.
class RZFormatSpec {
 public:
  // Parses the conversion after a "%" and moves cursor past it.
  explicit RZFormatSpec(const char** cursor);

  // Consumes one argument.
  void Convert(IRZStringAppender& appender, va_list* arguments) const;

 private:
  void Take(char c);
  std::int32_t TakeNumber(const char** cursor);
  // The text between the spaces that width and alignment ask for.
  template <class AppendText>
  void AppendPadded(IRZStringAppender& appender, std::int64_t length, AppendText appendText) const;
  void AppendInteger(IRZStringAppender& appender, unsigned int value) const;

  // The conversion as written, for the C library.
  char text_[16];
  std::int32_t length_ = 0;
  bool leftAlign_ = false;
  bool alternate_ = false;
  // -1 means not given, here and for the precision. A precision of 0 is different: %.0s writes no
  // characters.
  std::int32_t width_ = -1;
  std::int32_t precision_ = -1;
  // Selects the integer type the C library is given.
  std::int32_t longModifiers_ = 0;
  char conversion_ = 'd';
  // Convert consults this only for the conversions left to the C library, to tell a double from an
  // integer.
  ArgumentClass argumentClass_ = ArgumentClass::kInt32;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

ArgumentClass Classify(char conversion) {
  switch (conversion) {
    case '&':
    case '@':
    case 'S':
    case 'p':
    case 's':
      return ArgumentClass::kPointer;
    case 'C':
    case 'X':
    case 'c':
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
      return ArgumentClass::kInt32;
    case 'E':
    case 'G':
    case 'e':
    case 'f':
    case 'g':
      return ArgumentClass::kDouble;
    // Raising here keeps conversions without a known argument type, %n among them, away from the C
    // library.
    default:
      base::RaiseIllegalArgument(kInvalidSpec);
  }
}

// Units before the NUL, at most precision of them when it is not negative.
template <class Unit>
std::int64_t BoundedLength(const Unit* text, std::int32_t precision) {
  // The precision is tested before the unit is read, so text under %.3s needs no NUL within its
  // first 3 units.
  std::int64_t length = 0;
  while ((precision < 0 || length < precision) && text[length] != 0) ++length;
  return length;
}

// Width, alignment and precision do not apply: %10s with a null pointer writes just the 6
// characters.
void AppendNull(IRZStringAppender& appender) {
  appender.AppendASCII(kNullText, sizeof(kNullText) - 1);
}

void AppendSpaces(IRZStringAppender& appender, std::int64_t count) {
  // Whole runs come first, then the remainder; a count of zero writes nothing.
  for (; count > 0; count -= kSpaceRun) appender.AppendASCII(kSpaces, std::min(count, kSpaceRun));
}

// The C library's text for one conversion.
void AppendNumber(IRZStringAppender& appender, const char* spec, ...) {
  char buffer[kNumberBufferSize];
  va_list arguments;
  va_start(arguments, spec);
  const int length = std::vsnprintf(buffer, sizeof buffer, spec, arguments);
  va_end(arguments);
  // vsnprintf returns the length the full text would have, or a negative value on failure, which
  // writes nothing. For 1.0 under %.300f it returns 302, and the 255 characters in the buffer are
  // appended.
  if (length > 0) {
    appender.AppendASCII(buffer, std::min<std::int64_t>(length, sizeof buffer - 1));
  }
}

RZFormatSpec::RZFormatSpec(const char** cursor) {
  const char* p = *cursor;
  Take('%');
  // 0 is not among the flags: in %08x it is read as the first digit of the width 08. The C library
  // still sees it in text_ and pads with zeros, while %08s pads with spaces.
  for (; *p == '-' || *p == ' ' || *p == '#' || *p == '+'; ++p) {
    leftAlign_ = leftAlign_ || *p == '-';
    alternate_ = alternate_ || *p == '#';
    Take(*p);
  }
  if (*p == '*') base::RaiseIllegalArgument("'*' not supported as field width");
  if (IsDigit(*p)) width_ = TakeNumber(&p);
  if (*p == '.') {
    Take(*p++);
    if (*p == '*') base::RaiseIllegalArgument("'*' not supported as field precision");
    // Without digits after the point the result is 0, so %.f means a precision of 0, as in C.
    precision_ = TakeNumber(&p);
  }
  for (; *p == 'h' || *p == 'l'; ++p) {
    // An h is copied into the text but not counted, since it does not change the type that is
    // passed on.
    if (*p == 'l') ++longModifiers_;
    Take(*p);
  }
  if (*p == '\0') base::RaiseIllegalArgument(kInvalidSpec);
  conversion_ = *p;
  Take(*p++);
  argumentClass_ = Classify(conversion_);
  // Take lets a 15th character in, and this rejects it, so an accepted conversion has at most 14
  // and the NUL always fits.
  if (length_ >= kSpecTextLimit) base::RaiseIllegalArgument(kInvalidSpec);
  text_[length_] = '\0';
  *cursor = p;
}

// Every character of the conversion passes through here, which bounds both text_ and the digits
// TakeNumber can accumulate.
void RZFormatSpec::Take(char c) {
  if (length_ >= kSpecTextLimit) base::RaiseIllegalArgument(kInvalidSpec);
  text_[length_++] = c;
}

std::int32_t RZFormatSpec::TakeNumber(const char** cursor) {
  // Take bounds the digits, so the value cannot overflow here.
  std::int64_t value = 0;
  // p is a reference to the caller's cursor, so the digits are consumed there too.
  for (const char*& p = *cursor; IsDigit(*p); ++p) {
    Take(*p);
    value = value * 10 + (*p - '0');
  }
  // Up to 14 digits fit in 64 bits, but the result must fit in 32: 2147483647 passes and
  // 2147483648 raises.
  if (value > INT32_MAX) base::RaiseIllegalArgument(kInvalidSpec);
  return static_cast<std::int32_t>(value);
}

template <class AppendText>
void RZFormatSpec::AppendPadded(IRZStringAppender& appender, std::int64_t length,
                                AppendText appendText) const {
  // A missing width of -1 and text longer than the width both come out as no padding. Width 6 with
  // 4 characters gives 2 spaces, before the text or, with the - flag, after it.
  const std::int64_t padding = std::max<std::int64_t>(width_ - length, 0);
  if (!leftAlign_) AppendSpaces(appender, padding);
  appendText();
  if (leftAlign_) AppendSpaces(appender, padding);
}

// An argument is read even when it is null or its text is cut to nothing; otherwise the following
// conversions would read the wrong ones.
void RZFormatSpec::Convert(IRZStringAppender& appender, va_list* arguments) const {
  switch (conversion_) {
    case '@': {
      const auto* object = va_arg(*arguments, const IRZType*);
      if (object == nullptr) {
        AppendNull(appender);
      } else {
        object->Describe(appender);
      }
      break;
    }
    case '&': {
      const void* object = va_arg(*arguments, const void*);
      if (object == nullptr) {
        AppendNull(appender);
      } else {
        char name[base::kClassNameCapacity];
        appender.AppendASCII(name, base::ClassNameOf(object, name, sizeof name));
      }
      break;
    }
    case 's': {
      const auto* text = va_arg(*arguments, const char*);
      if (text == nullptr) {
        AppendNull(appender);
      } else {
        const std::int64_t length = BoundedLength(text, precision_);
        AppendPadded(appender, length, [&] { appender.AppendASCII(text, length); });
      }
      break;
    }
    case 'S': {
      const auto* text = va_arg(*arguments, const UniChar*);
      if (text == nullptr) {
        AppendNull(appender);
      } else {
        const std::int64_t length = BoundedLength(text, precision_);
        AppendPadded(appender, length, [&] { appender.AppendChars(text, length); });
      }
      break;
    }
    case 'p': {
      const void* pointer = va_arg(*arguments, const void*);
      if (pointer == nullptr) {
        AppendNull(appender);
      } else {
        // Built here: the C libraries disagree on the %p form.
        const auto address =
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer));
        // The address has 16 digits whatever the width says, so 0x1A2B is written as
        // 0000000000001A2B, preceded by 0X under the # flag.
        AppendNumber(appender, alternate_ ? "0X%016llX" : "%016llX", address);
      }
      break;
    }
    case 'c':
    case 'C': {
      // Variadic calls promote character types to int, so the value is read at that size and
      // masked. A negative char of -1 becomes the unit 0xFF under c.
      const unsigned int value = va_arg(*arguments, unsigned int);
      const UniChar unit = static_cast<UniChar>(conversion_ == 'c' ? value & 0xFF : value & 0xFFFF);
      appender.AppendChars(&unit, 1);
      break;
    }
    default:
      if (argumentClass_ == ArgumentClass::kDouble) {
        // Flags, width and precision are in text_, so the C library applies them itself.
        AppendNumber(appender, text_, va_arg(*arguments, double));
      } else {
        AppendInteger(appender, va_arg(*arguments, unsigned int));
      }
  }
}

// Only the low 32 bits are taken, whatever the modifiers say; the C library
// gets them zero-extended to the type it will read.
void RZFormatSpec::AppendInteger(IRZStringAppender& appender, unsigned int value) const {
  // An argument of -1 prints as -1 under %d but as 4294967295 under %lld, because of the zero
  // extension.
  switch (longModifiers_) {
    case 0:
      return AppendNumber(appender, text_, value);
    case 1:
      return AppendNumber(appender, text_, static_cast<unsigned long>(value));
    default:
      return AppendNumber(appender, text_, static_cast<unsigned long long>(value));
  }
}

// run marks the start of literal text not yet written and cursor the character being examined;
// text between them is appended in one piece before any special character is handled.
void Format(IRZStringAppender& appender, const char* format, va_list* arguments) {
  static constexpr UniChar kPercent = '%';
  const char* run = format;
  const char* cursor = format;
  for (;;) {
    const char c = *cursor;
    if (c != '\0' && c != '\n' && c != '%') {
      ++cursor;
      continue;
    }
    if (cursor > run) appender.AppendASCII(run, cursor - run);
    if (c == '\0') return;
    if (c == '\n') {
      // A line feed in the format becomes a CR LF pair, so "a\nb" yields 4 characters. Text
      // written by %s does not pass through this loop.
      appender.AppendASCII("\r\n", 2);
      ++cursor;
    } else if (cursor[1] == '%') {
      // Handled before any parsing, because Classify does not accept % as a conversion character.
      appender.AppendChars(&kPercent, 1);
      cursor += 2;
    } else {
      ++cursor;
      // Parsing moves cursor past the conversion. A malformed one raises only when it is reached,
      // after the text before it has been appended.
      RZFormatSpec(&cursor).Convert(appender, arguments);
    }
    run = cursor;
  }
}

}  // namespace

void IRZStringAppender::AppendFormatV(const char* format, va_list arguments) {
  CheckNotNull(format);
  va_list cursor;
  // Where va_list is an array type, the parameter is really a pointer and its address is not a
  // va_list*. The local copy has the right type on every platform.
  va_copy(cursor, arguments);
  Format(*this, format, &cursor);
  va_end(cursor);
}

void IRZStringAppender::AppendFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  AppendFormatV(format, arguments);
  va_end(arguments);
}

UTF16String* CreateStringWithFormatV(const char* format, va_list arguments) {
  UTF16BuilderT<255> builder;
  builder.AppendFormatV(format, arguments);
  // Passing the current length takes everything that was built.
  return builder.TakeString(builder.GetLength());
}

UTF16String* CreateStringWithFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  UTF16String* string = CreateStringWithFormatV(format, arguments);
  va_end(arguments);
  return string;
}

UTF16String* StringWithFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  UTF16String* string = CreateStringWithFormatV(format, arguments);
  va_end(arguments);
  // The count that the Create functions leave to their caller goes to the autorelease pool here.
  return IRZType::AutoRelease(string);
}

}  // namespace data
}  // namespace rzfoundation
