#pragma once
// The main window's items of the user's automation editors: "&Events &&
// Controls..." for the current tab's connection, and "&Popups...".

#include <functional>

class QAction;
class QMenu;

namespace vemba {

class TServerWindow;

struct TAutomationEditorItems {
  QAction* EventsControls1 = nullptr;
  QAction* Popups1 = nullptr;
};

// Adds both items to Tools. CurrentConnection gives the server window of
// the current tab (null: the command does nothing).
TAutomationEditorItems InstallAutomationEditors(QMenu* Tools,
                                                std::function<TServerWindow*()> CurrentConnection);

}  // namespace vemba
