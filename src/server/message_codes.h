#pragma once
// The codes that the server window and the conversation windows share.

namespace vemba {

// Line type codes (the first character of a shown line) and the in-line
// style codes the input line inserts, as the text view reads them.
namespace chw {
enum : char {
  mtNotice = 1, mtJoin = 2, mtPart = 3, mtNick = 4, mtMode = 5, mtKick = 6, mtNote = 7, mtChanNotice = 8,
  mtServNotice = 9, mtWallop = 10, mtMedia = 11, mtCTCPQuery = 12, mtCTCPReply = 13, mtAction = 14,
  mtError = 15, mtInfo = 16, mtAway = 17, mtIRCOpTag = 18, mtNormal = 19
};
enum : char {
  ccBold = 2, ccColor = 3, ccMarker = 4, ccHilite = 5, ccFixed = 17, ccSymbol = 18, ccItalics = 22,
  ccUnderline = 31
};
}  // namespace chw

// The server line words and numerics ProcessEvent and ProcessText take.
enum : int {
  ecAction = 0, ecPrivmsg = 1, ecNotice = 2, ecJoin = 4, ecPart = 5, ecQuit = 6, ecActionOther = 7,
  ecMode = 8, ecNick = 9, ecKick = 11, ecTopic = 15, ecSound = 25, ecOpNotice = 49, ecTopicReply = 332,
  ecBanEntry = 367, ecBanEnd = 368
};

}  // namespace vemba
