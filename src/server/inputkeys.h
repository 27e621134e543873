#pragma once
// The keys that the input line of a conversation window and the server
// window's command line share, and the recent senders of the non-dedicated
// window that Down steps through.

#include "server/alias_names.h"

#include <QtCore/qnamespace.h>

#include <deque>
#include <functional>
#include <string>

namespace vemba {

class TServerWindow;
class TTargetWindow;

// What the key routine does to the widgets of the window the key was typed in.
struct TInputKeyWidgets {
  std::function<void(const std::string& Text)> SetText;  // the caret goes to the end
  std::function<void(bool Up)> ScrollPage;               // the text view by its client height
};

// The keys that both the input line of a conversation window (Conversation
// set) and the server window's command line (Conversation null) share:
// PageUp and PageDown scroll the text view; Up and Down browse History and
// the non-dedicated window's recent senders (with the multi-line input on
// only while Ctrl is held); Escape and F1 to F12 run the user's alias of
// the key. The routine never swallows a key; it returns true when it has
// moved the view or set the line, so the memo's own caret movement for
// that key is not wanted.
bool HandleInputKey(TServerWindow& Server, TTargetWindow* Conversation, const TInputKeyWidgets& Widgets,
                    bool MultiLine, Qt::KeyboardModifiers Modifiers, int Key, int& HistoryIndex,
                    const std::deque<std::string>* History);

// The input history: appends a copy, keeps the last 10.
void AddInputHistory(std::deque<std::string>* List, const std::string& Text);

// The last 10 senders of private messages shown in a non-dedicated window.
struct TRecentTargets {
  std::deque<std::string> Items;  // oldest first
  int Index = -1;
};
TRecentTargets& RecentTargets();
void AddRecentTarget(TRecentTargets& List, const std::string& Nick);

}  // namespace vemba
