#pragma once
// Where a DCC chat window reaches its session. The sessions are built
// above the conversation windows and install the seam; the default has
// none, so a typed line goes nowhere and closing ends nothing.

#include <string>

namespace vemba {

class TMessageWindow;

class TDccChatSeam {
 public:
  virtual ~TDccChatSeam() = default;
  // One line for Window's partner, as typed (the session ends it).
  virtual void Send(TMessageWindow& Window, const std::string& Line);
  // Ends Window's session; the window stays.
  virtual void Close(TMessageWindow& Window);
  // Window is being destroyed: its session goes with it.
  virtual void WindowGone(TMessageWindow& Window);
};
void SetDccChatSeam(TDccChatSeam* Seam);  // null: the default
TDccChatSeam& DccChatSeam();

}  // namespace vemba
