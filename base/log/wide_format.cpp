/*
 * Formats UTF-16 text in the manner of printf. FormatWide walks the format once and rebuilds each
 * conversion as a narrow spec; snprintf formats numbers and pointers from it, while characters and
 * strings are converted and padded here. All output goes through one Sink, which also counts the
 * units that do not fit, so the caller learns the full length. Arguments are read strictly in
 * format order, so a conversion that reads the wrong type spoils those after it.
 */
#include "base/log/wide_format.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text/code_page.h"

namespace qor_base {

namespace {

// Bounded output. n_ counts the units asked for, not those stored, and may pass cap_. With cap 4
// and the text "abcde", Put stores a, b and c, Finish writes the zero at index 3 and returns 5.
class Sink {
 public:
  Sink(char16_t* out, size_t cap) : out_(out), cap_(cap) {}
  void Put(char16_t c) {
    if (out_ && n_ + 1 < cap_) out_[n_] = c;
    ++n_;
  }
  void PutAscii(const char* s, size_t len) {
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // unit.
    for (size_t i = 0; i < len; ++i) Put(static_cast<unsigned char>(s[i]));
  }
  void Pad(size_t count) {
    for (size_t i = 0; i < count; ++i) Put(u' ');
  }
  size_t Finish() {
    if (out_ && cap_ > 0) out_[n_ < cap_ ? n_ : cap_ - 1] = 0;
    return n_;
  }

 private:
  char16_t* out_;
  size_t cap_;
  size_t n_ = 0;
};

// Compares before subtracting, because the sizes are unsigned and a text longer than the width
// would wrap to a huge count. Width 5 and "ab" give three blanks; a width of 0 or less gives none.
void PutPadded(Sink& sink, const std::u16string& text, int width, bool left) {
  size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
  if (!left) sink.Pad(pad);
  for (char16_t c : text) sink.Put(c);
  if (left) sink.Pad(pad);
}

// A negative precision means no limit; otherwise "abcdef" with precision 3 gives 3.
size_t WideLength(const char16_t* s, int precision) {
  size_t n = 0;
  while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
  return n;
}

}  // namespace

size_t FormatWide(char16_t* out, size_t cap, const char16_t* fmt, va_list args) {
  Sink sink(out, cap);
  if (!fmt) return sink.Finish();
  for (const char16_t* p = fmt; *p; ++p) {
    if (*p != u'%') {
      sink.Put(*p);
      continue;
    }
    // One conversion: flags, width, precision, length, type.
    std::string spec = "%";
    // Kept so that an unknown conversion can be copied whole, from its percent sign to its type.
    const char16_t* start = p;
    const char16_t* q = p + 1;
    bool left = false;
    while (*q == u'-' || *q == u'+' || *q == u' ' || *q == u'#' || *q == u'0') {
      // Noted separately as well, since strings and characters are padded by PutPadded and never
      // see spec.
      if (*q == u'-') left = true;
      spec += static_cast<char>(*q++);
    }
    int width = -1, precision = -1;
    if (*q == u'*') {
      // The star is resolved here because snprintf is later given only the value itself. A
      // negative width means left alignment: "%*d" with -8 becomes "%-8d".
      width = va_arg(args, int);
      if (width < 0) {
        left = true;
        spec += '-';
        width = -width;
      }
      spec += std::to_string(width);
      ++q;
    } else {
      for (width = 0; *q >= u'0' && *q <= u'9'; ++q) {
        width = width * 10 + (*q - u'0');
        spec += static_cast<char>(*q);
      }
    }
    if (*q == u'.') {
      spec += '.';
      ++q;
      if (*q == u'*') {
        precision = va_arg(args, int);
        spec += std::to_string(precision < 0 ? 0 : precision);
        ++q;
      } else {
        // A point without digits leaves precision 0, not -1, so "%.s" writes an empty string.
        for (precision = 0; *q >= u'0' && *q <= u'9'; ++q) {
          precision = precision * 10 + (*q - u'0');
          spec += static_cast<char>(*q);
        }
      }
    }
    enum { kInt, kShort, kChar, kLong, kLongLong, kSize, kMax, kPtrDiff, kLongDouble } length = kInt;
    bool narrow = false, wide = false;
    // Length letters are not copied to spec; the integer and floating cases add the C form later.
    // A repeated letter steps on: h is short and hh char, l is long and ll long long.
    for (;; ++q) {
      if (*q == u'h') {
        narrow = true;
        length = length == kShort ? kChar : kShort;
      } else if (*q == u'l') {
        wide = true;
        length = length == kLong ? kLongLong : kLong;
      } else if (*q == u'L') {
        length = kLongDouble;
      } else if (*q == u'z') {
        length = kSize;
      } else if (*q == u'j') {
        length = kMax;
      } else if (*q == u't') {
        length = kPtrDiff;
      } else if (q[0] == u'I' && q[1] == u'6' && q[2] == u'4') {
        length = kLongLong;
        // Skips two of the three units of I64; the loop's own step skips the third.
        q += 2;
      } else {
        break;
      }
    }
    char16_t type = *q;
    // The format ended inside a conversion. Stopping here keeps the outer loop from stepping past
    // the terminating zero.
    if (!type) break;
    // The outer loop's step then resumes right after the type letter.
    p = q;
    char buf[512];
    int n = 0;
    switch (type) {
      case u'%':
        sink.Put(u'%');
        break;
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': {
        bool is_signed = type == u'd' || type == u'i';
        const char* mod = "";
        switch (length) {
          case kLong: mod = "l"; break;
          case kLongLong: mod = "ll"; break;
          case kSize: mod = "z"; break;
          case kMax: mod = "j"; break;
          case kPtrDiff: mod = "t"; break;
          case kShort: mod = "h"; break;
          case kChar: mod = "hh"; break;
          default: break;
        }
        // Turns the parsed length into its C spelling: "%08I64x" has built "%08" so far and
        // becomes "%08llx".
        spec += mod;
        spec += static_cast<char>(type);
        // The type read must match what the caller passed. Short and char arguments arrive
        // promoted to int, so the last branch reads them, and h or hh in spec narrows the value
        // again.
        if (length == kLongLong)
          n = is_signed ? snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long long))
                        : snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, unsigned long long));
        else if (length == kLong || length == kSize || length == kMax || length == kPtrDiff)
          n = is_signed ? snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long))
                        : snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, unsigned long));
        else
          n = is_signed ? snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, int))
                        : snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, unsigned int));
        // snprintf returns the length it wanted, which can exceed buf; the clamp keeps the copy
        // within the 511 characters really there. A negative result, an error, writes nothing.
        sink.PutAscii(buf, n < 0 ? 0 : static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
        break;
      }
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A': {
        if (length == kLongDouble) {
          spec += 'L';
          spec += static_cast<char>(type);
          n = snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long double));
        } else {
          spec += static_cast<char>(type);
          n = snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, double));
        }
        sink.PutAscii(buf, n < 0 ? 0 : static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
        break;
      }
      case u'p': {
        spec += 'p';
        n = snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, void*));
        sink.PutAscii(buf, n < 0 ? 0 : static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
        break;
      }
      case u'c': case u'C': {
        int c = va_arg(args, int);
        std::u16string text;
        // The capital letter means narrow and the small one wide unless a length says otherwise; l
        // wins over h.
        if ((type == u'c' && !narrow) || wide) {
          text = std::u16string(1, static_cast<char16_t>(c));
        } else {
          char one = static_cast<char>(c);
          text = qor_platform::GbkToUtf16(std::string_view(&one, 1));
        }
        PutPadded(sink, text, width, left);
        break;
      }
      case u's': case u'S': {
        bool wide_arg = (type == u's' && !narrow) || wide;
        std::u16string text;
        if (wide_arg) {
          const char16_t* s = va_arg(args, const char16_t*);
          if (!s) s = u"(null)";
          text.assign(s, WideLength(s, precision));
        } else {
          const char* s = va_arg(args, const char*);
          if (!s) s = "(null)";
          text = qor_platform::GbkToUtf16(s);
          // The cut comes after conversion, so precision counts UTF-16 units and not GBK bytes:
          // "%.1S" keeps a two-byte character whole.
          if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(precision);
        }
        PutPadded(sink, text, width, left);
        break;
      }
      default:
        // An unknown conversion is written as it stands.
        for (const char16_t* c = start; c <= q; ++c) sink.Put(*c);
        break;
    }
  }
  return sink.Finish();
}

}  // namespace qor_base
