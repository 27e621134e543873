#pragma once
// What a server announces about its channel modes and member prefixes in
// its 005 (RPL_ISUPPORT) replies: PREFIX=(modes)symbols, CHANMODES=A,B,C,D
// and CHANTYPES. Without a 005 the RFC 1459 set holds: o and v are the
// member modes shown as "@" and "+", b lists, k always takes a parameter,
// l takes one when set, channels begin with "#" or "&".

#include <string>
#include <string_view>

namespace vemba {

struct TISupport {
  std::string PrefixModes = "ov";  // member-status mode letters, highest first
  std::string PrefixChars = "@+";  // their symbols, pairwise with PrefixModes
  std::string ListModes = "b";     // CHANMODES type A: parameter always (lists)
  std::string AlwaysParam = "k";   // type B: parameter always
  std::string SetParam = "l";      // type C: parameter only when set
  std::string NoParam = "imnpst";  // type D: never a parameter
  std::string ChanTypes = "#&";    // the characters channel names begin with
  bool HasPrefix = false;          // PREFIX came from the server
  bool HasChanModes = false;       // CHANMODES came from the server

  // The symbol of a member mode letter ('o' -> '@'), or 0.
  char PrefixOf(char Mode) const;
  // The member mode letter of a symbol ('@' -> 'o'), or 0.
  char ModeOfPrefix(char Symbol) const;
  bool IsPrefixChar(char Symbol) const {
    return Symbol != 0 && PrefixChars.find(Symbol) != std::string::npos;
  }
  // Whether mode letter Mode takes a parameter when set (Plus) or cleared.
  bool TakesParameter(char Mode, bool Plus) const;
};

// Takes one token of a 005 reply ("PREFIX=(ohv)@%+", "CHANMODES=b,k,l,imnst",
// "CHANTYPES=#&"); other tokens are ignored. A malformed value leaves the
// record as it was and returns false: an unbalanced PREFIX, a mode that is
// not a letter, a letter in two groups, and member symbols that are not
// punctuation or that are channel types (those are stripped off every nick
// in a names list, and would take letters off nicks or channel names off
// targets). The customary symbols ~ & @ % + are taken even where they are
// channel types too, as servers with "+" and "&" channels announce them.
// A CHANTYPES that holds a member symbol takes the prefixes back to the
// default.
bool ParseISupportToken(TISupport& Info, std::string_view Token);
// Takes every token of a 005 reply's parameter text, after the target nick
// and up to the trailing ":" text; CHANTYPES first, whatever its place, so
// that PREFIX is checked against the line's own channel types.
void ParseISupportParams(TISupport& Info, std::string_view Params);

}  // namespace vemba
