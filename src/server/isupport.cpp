/*
 * Turns a server's 005 parameter text into a TISupport record and answers mode and symbol
 * questions from it. ParseISupportParams cuts the text into tokens, ParseISupportToken picks a
 * parser by key, and that parser checks the value before it writes to the record. Member symbols
 * and channel types depend on each other: a new PREFIX is checked against the channel types held
 * at that moment, and a new CHANTYPES against the symbols held.
 */
#include "server/isupport.h"

#include <algorithm>
#include <vector>

namespace vemba {

namespace {

// Letters and symbols of a mode announcement: printable, no blank, no
// comma, no parenthesis, no ":" (those carry the syntax itself).
bool ModeCharOk(char c) { return c > ' ' && c < 0x7f && c != ',' && c != '(' && c != ')' && c != ':'; }

bool AllDistinctAndOk(std::string_view S) {
  for (size_t i = 0; i < S.size(); ++i) {
    if (!ModeCharOk(S[i])) return false;
    if (S.find(S[i], i + 1) != std::string_view::npos) return false;
  }
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiPunct(char c) { return c > ' ' && c < 0x7f && !IsAsciiLetter(c) && !(c >= '0' && c <= '9'); }

// The member symbols that servers announce even where a channel type is
// the same character (ngircd: CHANTYPES=#&+ with PREFIX=(qaohv)~&@%+).
constexpr std::string_view CustomarySymbols = "~&@%+";

bool SymbolOk(char Symbol, std::string_view ChanTypes) {
  if (!IsAsciiPunct(Symbol)) return false;
  return ChanTypes.find(Symbol) == std::string_view::npos ||
         CustomarySymbols.find(Symbol) != std::string_view::npos;
}

// The values come from a fresh TISupport, so its member initialisers stay the one place that holds
// them. With HasPrefix cleared, the record reads as if no PREFIX had come.
void DefaultPrefixes(TISupport& Info) {
  const TISupport defaults;
  Info.PrefixModes = defaults.PrefixModes;
  Info.PrefixChars = defaults.PrefixChars;
  Info.HasPrefix = false;
}

bool ParsePrefix(TISupport& Info, std::string_view Value) {
  if (Value.empty()) {
    // An empty PREFIX announces no member modes at all.
    Info.PrefixModes.clear();
    Info.PrefixChars.clear();
    Info.HasPrefix = true;
    return true;
  }
  if (Value.front() != '(') return false;
  size_t close = Value.find(')');
  if (close == std::string_view::npos) return false;
  // For "(ov)@+" close is 3, which gives modes "ov" and chars "@+". Both must have the same length
  // because a mode and its symbol share one index. Nothing is stored until the checks below have
  // passed.
  std::string_view modes = Value.substr(1, close - 1), chars = Value.substr(close + 1);
  if (modes.size() != chars.size() || !AllDistinctAndOk(modes) || !AllDistinctAndOk(chars)) return false;
  for (char m : modes)
    if (!IsAsciiLetter(m)) return false;
  for (char c : chars)
    if (!SymbolOk(c, Info.ChanTypes)) return false;
  Info.PrefixModes.assign(modes);
  Info.PrefixChars.assign(chars);
  Info.HasPrefix = true;
  return true;
}

bool ParseChanModes(TISupport& Info, std::string_view Value) {
  std::string groups[4];
  size_t start = 0;
  for (int g = 0; g < 4; ++g) {
    size_t comma = Value.find(',', start);
    std::string_view part =
        Value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    groups[g].assign(part);
    if (comma == std::string_view::npos) {
      start = Value.size() + 1;
      break;
    }
    start = comma + 1;
  }
  // Groups after the fourth are reserved for future types; clients ignore
  // them (draft-brocklesby-irc-isupport, CHANMODES).
  std::string all = groups[0] + groups[1] + groups[2] + groups[3];
  // Checking the joined groups also catches a letter in two of them: "b,k,k,i" becomes "bkki" and
  // is refused. A value with fewer than four groups, such as "b,k", leaves the remaining ones
  // empty.
  if (!AllDistinctAndOk(all)) return false;
  Info.ListModes = groups[0];
  Info.AlwaysParam = groups[1];
  Info.SetParam = groups[2];
  Info.NoParam = groups[3];
  Info.HasChanModes = true;
  return true;
}

bool ParseChanTypes(TISupport& Info, std::string_view Value) {
  for (size_t i = 0; i < Value.size(); ++i)
    if (!IsAsciiPunct(Value[i]) || Value.find(Value[i], i + 1) != std::string_view::npos) return false;
  Info.ChanTypes.assign(Value);
  for (char c : Info.PrefixChars)
    if (!SymbolOk(c, Info.ChanTypes)) {
      // Reached by a symbol outside the customary set: with PREFIX=(yo)!@ stored, CHANTYPES=#!
      // makes "!" both, and the prefixes go back to "ov" and "@+". Those symbols are customary, so
      // they fit whatever channel types were announced.
      DefaultPrefixes(Info);
      break;
    }
  return true;
}

}  // namespace

char TISupport::PrefixOf(char Mode) const {
  size_t i = PrefixModes.find(Mode);
  return Mode == 0 || i == std::string::npos || i >= PrefixChars.size() ? 0 : PrefixChars[i];
}

char TISupport::ModeOfPrefix(char Symbol) const {
  size_t i = PrefixChars.find(Symbol);
  return Symbol == 0 || i == std::string::npos || i >= PrefixModes.size() ? 0 : PrefixModes[i];
}

// Setting and clearing differ for SetParam alone: with the defaults, "+l" takes a parameter and
// "-l" takes none. A letter in no group counts as taking none.
bool TISupport::TakesParameter(char Mode, bool Plus) const {
  if (Mode == 0) return false;
  auto in = [Mode](const std::string& S) { return S.find(Mode) != std::string::npos; };
  if (in(PrefixModes) || in(ListModes) || in(AlwaysParam)) return true;
  return Plus && in(SetParam);
}

bool ParseISupportToken(TISupport& Info, std::string_view Token) {
  auto value = [&](std::string_view Key, std::string_view& Out) {
    if (Token.substr(0, Key.size()) != Key) return false;
    Out = Token.substr(Key.size());
    return true;
  };
  std::string_view v;
  if (value("PREFIX=", v)) return ParsePrefix(Info, v);
  if (value("CHANMODES=", v)) return ParseChanModes(Info, v);
  if (value("CHANTYPES=", v)) return ParseChanTypes(Info, v);
  return false;
}

void ParseISupportParams(TISupport& Info, std::string_view Params) {
  std::vector<std::string_view> tokens;
  size_t pos = 0;
  bool first = true;
  while (pos < Params.size()) {
    while (pos < Params.size() && Params[pos] == ' ') ++pos;
    if (pos >= Params.size() || Params[pos] == ':') break;
    size_t end = std::min(Params.find(' ', pos), Params.size());
    if (!first) tokens.push_back(Params.substr(pos, end - pos));
    first = false;  // the target nick
    pos = end;
  }
  auto isChanTypes = [](std::string_view T) { return T.substr(0, 10) == "CHANTYPES="; };
  // A stable partition keeps the order within both parts, so of two valid tokens with the same key
  // the later one wins. A refused token does not stop those after it.
  std::stable_partition(tokens.begin(), tokens.end(), isChanTypes);
  for (std::string_view token : tokens) ParseISupportToken(Info, token);
}

}  // namespace vemba
