#pragma once
// Puts the user's popup items into a window's menu: the items of an earlier
// build (named "UserPopup...") go first, the menu's fixed items are hidden
// while the definition asks for a clear menu, and a click on a command item
// hands its tag to the window.

#include "server/user_popup.h"

#include <functional>

class QMenu;

namespace vemba {

void ApplyUserPopup(QMenu* Menu, const TPopupMenuItems& Items, const std::function<void(int Tag)>& OnClick);

}  // namespace vemba
