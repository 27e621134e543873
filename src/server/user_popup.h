#pragma once
// The user's own items of the four right-click menus, as the alias engine
// builds them from the popup files and the windows show them: a tree of
// captions whose command items carry a tag, the index of their command in
// the window's command list.

#include <string>
#include <vector>

namespace vemba {

// The four menus, in the order of the popup files.
enum class TPopupKind : int { Server = 0, NamesList = 1, ChannelPane = 2, Query = 3 };
constexpr int PopupKindCount = 4;

struct TPopupItem {
  std::string Name;     // "UserPopup" and a running number
  std::string Caption;  // "-" for a separator
  int Tag = -1;         // the command's index; -1 for a submenu or a separator
  bool Submenu = false;
  std::vector<TPopupItem> Items;  // a submenu's items
};

struct TPopupMenuItems {
  bool ClearMenu = false;  // the menu's own fixed items are hidden
  std::vector<TPopupItem> Items;
};

// A built menu and the command texts its tags index.
struct TUserPopup {
  TPopupMenuItems Menu;
  std::vector<std::string> Commands;
};

}  // namespace vemba
