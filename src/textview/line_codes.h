#pragma once
// The first byte of a shown line says its type; in-line codes style the
// rest. Every subsystem that composes or reads shown lines uses these.

#include <cstdint>
#include <string>

namespace vemba {

enum TMessageType : std::uint8_t {
  mtNotice = 1,
  mtJoin,
  mtPart,
  mtNick,
  mtMode,
  mtKick,
  mtNote,
  mtChanNotice,
  mtServNotice,
  mtWallop,
  mtMedia,
  mtCTCPQuery,
  mtCTCPReply,
  mtAction,
  mtError,
  mtInfo,
  mtAway,
  mtIRCOpTag,
  mtNormal
};

// In-line codes.
constexpr char ccBold = 2;        // ^B
constexpr char ccColor = 3;       // ^C
constexpr char ccMarker = 4;      // ^D, inert
constexpr char ccHilite = 5;      // ^E
constexpr char ccUrl = 6;         // ^F, around web addresses
constexpr char ccFixed = 17;      // ^Q, "Courier New"
constexpr char ccSymbol = 18;     // ^R, "Symbol"
constexpr char ccContinue = 20;   // ^T, first byte of a continuation row
constexpr char ccStamp = 21;      // ^U, first byte of a logical line's first row
constexpr char ccItalics = 22;    // ^V
constexpr char ccBubble = 30;     // ^^
constexpr char ccUnderline = 31;  // ^_

// A shown line starts with its type byte.
inline std::string TypeTag(TMessageType Type) { return std::string(1, static_cast<char>(Type)); }

}  // namespace vemba
