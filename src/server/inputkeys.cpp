#include "server/inputkeys.h"

#include "platform/strings.h"
#include "server/automation_seam.h"
#include "server/servwin.h"

#include <algorithm>

namespace vemba {

namespace {

constexpr size_t MaxHistory = 10;
constexpr size_t MaxRecent = 10;

// One step back through a list shown newest first: from -1 (or an index the
// list no longer has) the newest, else the one before, from the oldest
// round to the newest again. The list must not be empty.
int StepBack(int Index, size_t Count) {
  const int newest = int(Count) - 1;
  if (Index < 0 || Index > newest) return newest;
  return Index == 0 ? newest : Index - 1;
}

// The function key's alias: in a conversation window its lines run as a
// popup item's would, in the server window "/" + name goes to the command
// interpreter (which finds the alias by that word).
void RunKeyAlias(TServerWindow& Server, TTargetWindow* Conversation, int Key,
                 Qt::KeyboardModifiers Modifiers) {
  const std::string name = FunctionKeyAliasName(Key, Modifiers);
  if (name.empty()) return;
  std::vector<std::string> lines;
  if (!Automation().FindAlias(Server, name, lines)) return;
  if (Conversation)
    Conversation->RunPopupCommand(lines);
  else
    Server.ProcessCommand(&Server, "/" + name);
}

}  // namespace

bool HandleInputKey(TServerWindow& Server, TTargetWindow* Conversation, const TInputKeyWidgets& Widgets,
                    bool MultiLine, Qt::KeyboardModifiers Modifiers, int Key, int& HistoryIndex,
                    const std::deque<std::string>* History) {
  // In the multi-line editor Up and Down move the caret, unless Ctrl is held.
  const bool caretKeys = MultiLine && !(Modifiers & Qt::ControlModifier);
  switch (Key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      Widgets.ScrollPage(Key == Qt::Key_PageUp);
      return true;
    case Qt::Key_Up:
      if (caretKeys) return false;
      if (!History || History->empty()) {
        HistoryIndex = -1;
        return true;
      }
      HistoryIndex = StepBack(HistoryIndex, History->size());
      Widgets.SetText((*History)[size_t(HistoryIndex)]);
      return true;
    case Qt::Key_Down: {
      if (caretKeys) return false;
      Widgets.SetText("");
      if (!Conversation || Conversation->Kind() != TWindowKind::NonDedicated) {
        HistoryIndex = -1;
        return true;
      }
      TRecentTargets& recent = RecentTargets();
      if (recent.Items.empty()) return true;
      recent.Index = StepBack(recent.Index, recent.Items.size());
      Widgets.SetText("/msg " + recent.Items[size_t(recent.Index)] + " ");
      return true;
    }
    default:
      if (Key == Qt::Key_Escape || (Key >= Qt::Key_F1 && Key <= Qt::Key_F12))
        RunKeyAlias(Server, Conversation, Key, Modifiers);
      return false;
  }
}

void AddInputHistory(std::deque<std::string>* List, const std::string& Text) {
  if (!List) return;
  List->push_back(Text);
  while (List->size() > MaxHistory) List->pop_front();
}

TRecentTargets& RecentTargets() {
  static TRecentTargets targets;
  return targets;
}

void AddRecentTarget(TRecentTargets& List, const std::string& Nick) {
  auto& items = List.Items;
  items.erase(
      std::remove_if(items.begin(), items.end(), [&](const std::string& s) { return SameText(s, Nick); }),
      items.end());
  items.push_back(Nick);
  while (items.size() > MaxRecent) items.pop_front();
  List.Index = -1;
}

}  // namespace vemba
