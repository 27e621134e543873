#include "server/alias_names.h"

#include <algorithm>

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

std::vector<std::string> SplitCommandList(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t bar = Text.find('|', start);
    std::string part = Text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    part.erase(0, std::min(part.find_first_not_of(' '), part.size()));
    if (part.empty() || part[0] != ';') lines.push_back(std::move(part));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return lines;
}

}  // namespace vemba
