#pragma once
// Tabs added to a QTabBar in one pass, with one layout of the bar: each
// insert finds the tab under the pointer, and a bar whose layout is due lays
// out every tab first, so that each insert would cost as much as the tabs
// already there. (This reaches into QTabBar's private state, from Qt's
// private headers.)

#include <QString>

#include <vector>

class QTabBar;

namespace vemba {

// Appends a tab per caption. A visible bar is hidden while they go in and
// shown again, laid out once; the tab under the pointer is found again by
// the next move of the pointer.
void AddTabsInOneLayout(QTabBar* Bar, const std::vector<QString>& Captions);

}  // namespace vemba
