#include "server/alias_names.h"

namespace vemba {

std::string FunctionKeyAliasName(int Key, Qt::KeyboardModifiers Modifiers) {
  if (Key == Qt::Key_Escape) return "ESC";
  if (Key < Qt::Key_F1 || Key > Qt::Key_F12) return {};
  std::string name = "F" + std::to_string(Key - Qt::Key_F1 + 1);
  // Each prefix goes in front of the ones before it, so Alt stands first.
  if (Modifiers & Qt::ShiftModifier) name.insert(0, 1, 'S');
  if (Modifiers & Qt::ControlModifier) name.insert(0, 1, 'C');
  if (Modifiers & Qt::AltModifier) name.insert(0, 1, 'A');
  return name;
}

}  // namespace vemba
