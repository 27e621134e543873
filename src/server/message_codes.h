#pragma once
// The codes that the server window and the conversation windows share.

#include "textview/line_codes.h"

namespace vemba {

// The server line words and numerics ProcessEvent and ProcessText take.
enum : int {
  ecAction = 0,
  ecPrivmsg = 1,
  ecNotice = 2,
  ecJoin = 4,
  ecPart = 5,
  ecQuit = 6,
  ecActionOther = 7,
  ecMode = 8,
  ecNick = 9,
  ecKick = 11,
  ecTopic = 15,
  ecSound = 25,
  ecOpNotice = 49,
  ecTopicReply = 332,
  ecBanEntry = 367,
  ecBanEnd = 368
};

}  // namespace vemba
