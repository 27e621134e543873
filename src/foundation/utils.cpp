#include "foundation/utils.h"

namespace vemba {

// --- Cursor scanners -----------------------------------------------------------

void SkipDelimiters(const char*& Cursor, const TCharSet& Delims) {
  while (*Cursor != '\0' && Delims.Contains(*Cursor)) ++Cursor;
}

std::string NextToken(const char*& Cursor, const TCharSet& Delims) {
  const char* start = Cursor;
  while (*Cursor != '\0' && !Delims.Contains(*Cursor)) ++Cursor;
  std::string token(start, static_cast<size_t>(Cursor - start));
  SkipDelimiters(Cursor, Delims);
  return token;
}

std::string NextQuotedToken(const char*& Cursor, const TCharSet& Delims) {
  if (*Cursor != '"') return NextToken(Cursor, Delims);
  const char* start = ++Cursor;
  while (*Cursor != '\0' && *Cursor != '"') ++Cursor;
  std::string token(start, static_cast<size_t>(Cursor - start));
  if (*Cursor == '"') ++Cursor;
  SkipDelimiters(Cursor, Delims);
  return token;
}

// --- String scanners -------------------------------------------------------------

void TrimLeftSet(std::string& S, const TCharSet& Delims) {
  size_t i = 0;
  while (i < S.size() && Delims.Contains(S[i])) ++i;
  S.erase(0, i);
}

std::string CutFirstWord(std::string& S, const TCharSet& Delims) {
  size_t i = 0;
  while (i < S.size() && !Delims.Contains(S[i])) ++i;
  std::string word = S.substr(0, i);
  S.erase(0, i);
  TrimLeftSet(S, Delims);
  return word;
}

}  // namespace vemba
