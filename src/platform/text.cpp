/*
 * Turns bytes into Qt text for showing and Qt text back into bytes. DisplayText runs the strict
 * UTF-8 check over the whole input first and falls back to the single-byte table if it fails
 * anywhere, so one string is never decoded partly each way. No function keeps state between calls.
 */
#include "platform/text.h"

namespace vemba {

bool IsValidUtf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    unsigned cp;
    // C0 and C1 could only start overlong two-byte forms, so beginning at C2 spares that length a
    // check after the loop.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts from 2, goes to 0x82 and ends at
      // 0x20AC, the euro sign.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

QString DecodeWindows1252(std::string_view s) {
  // 0x80..0x9F; 0 marks the bytes Windows-1252 leaves undefined.
  static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  QString out;
  out.reserve(static_cast<qsizetype>(s.size()));
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    char16_t u = c;
    if (c >= 0x80 && c < 0xA0 && high[c - 0x80] != 0) u = high[c - 0x80];
    out.append(QChar(u));
  }
  return out;
}

QString DisplayText(std::string_view s) {
  if (IsValidUtf8(s)) return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  return DecodeWindows1252(s);
}

std::string TypedText(const QString& Text) { return Text.toUtf8().toStdString(); }

}  // namespace vemba
