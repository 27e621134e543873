#include "server/alias_names.h"

namespace vemba {

std::string FunctionKeyAliasName(int Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) return "ESC";
  if (Key < VK_F1 || Key > VK_F12) return {};
  std::string name = "F" + std::to_string(Key - VK_F1 + 1);
  // Each prefix goes in front of the ones before it, so Alt stands first.
  if (Shift & ssShift) name.insert(0, 1, 'S');
  if (Shift & ssCtrl) name.insert(0, 1, 'C');
  if (Shift & ssAlt) name.insert(0, 1, 'A');
  return name;
}

}  // namespace vemba
