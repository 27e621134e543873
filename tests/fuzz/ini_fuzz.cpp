// Arbitrary bytes as an INI document: read what it holds, write one key,
// serialise, parse again. The written key must read back as written (up to
// its first line break), every other key read before must keep its value,
// and a second serialise must give the same bytes.

#include "platform/profile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string cutAtLineEnd(const std::string& s) { return s.substr(0, s.find_first_of("\r\n")); }

std::string slice(std::string_view data, size_t from, size_t len) {
  if (from >= data.size()) return {};
  return std::string(data.substr(from, len));
}

// The name a document makes of a caller's text.
std::string normal(const std::string& s) {
  std::string t = cutAtLineEnd(s);
  size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

bool sameFold(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view data(reinterpret_cast<const char*>(Data), Size);
  vemba::TIniDocument doc(data);

  // Read some of what is there.
  struct Seen {
    std::string Section, Key, Value;
  };
  std::vector<Seen> seen;
  std::vector<std::string> sections = doc.SectionNames();
  for (size_t s = 0; s < sections.size() && s < 8; ++s) {
    (void)doc.HasSection(sections[s]);
    for (auto& kv : doc.SectionValues(sections[s])) {
      std::string v;
      if (!doc.Find(sections[s], kv.first, v) || v != kv.second) std::abort();
      if (seen.size() < 32) seen.push_back({sections[s], kv.first, v});
    }
  }

  // Choose what to write: names from the document (to hit the replace
  // paths) or bytes of the input (to hit the new-section paths).
  unsigned char choice = Size ? Data[0] : 0;
  std::string section =
      (choice & 1) && !sections.empty() ? sections[choice % sections.size()] : slice(data, 1, 12);
  std::string key;
  if ((choice & 2) && !seen.empty())
    key = seen[(choice >> 2) % seen.size()].Key;
  else
    key = slice(data, 13, 10);
  std::string value = Size > 24 ? slice(data, Size - std::min<size_t>(Size - 24, 40), 40) : "v";

  if (!doc.WriteString(section, key, value)) return 0;
  std::string bytes = doc.Serialize();
  vemba::TIniDocument again(bytes);
  if (again.Serialize() != bytes) std::abort();

  std::string got;
  if (!again.Find(section, key, got) || got != cutAtLineEnd(value)) std::abort();

  // Keys other than the written one keep their values.
  for (const Seen& s : seen) {
    std::string v;
    bool written = sameFold(s.Section, normal(section)) && sameFold(s.Key, normal(key));
    if (!written && (!again.Find(s.Section, s.Key, v) || v != s.Value)) std::abort();
  }

  // Deleting and erasing never crash and do what they say.
  again.DeleteKey(section, key);
  if (again.Find(section, key, got)) std::abort();
  again.EraseSection(section);
  if (again.HasSection(section)) std::abort();
  return 0;
}
