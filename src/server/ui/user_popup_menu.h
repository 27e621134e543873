#pragma once
// Puts the user's popup items into a window's menu: the items of an earlier
// build (named "UserPopup...") go first, the menu's fixed items are hidden
// while the definition asks for a clear menu, and a click on a command item
// hands its tag to the window.

#include "server/user_popup.h"

#include <functional>

class QAction;
class QMenu;

namespace vemba {

void ApplyUserPopup(QMenu* Menu, const TPopupMenuItems& Items, const std::function<void(int Tag)>& OnClick);
// Shows or hides a fixed item of such a menu; while a clear menu hides it,
// the wish is kept for when the clear menu goes.
void SetFixedItemVisible(QAction* Item, bool Visible);

}  // namespace vemba
