#pragma once
// Whether this program is the one the user works in: a window that comes up
// while another program has the keyboard must not take it.

#include <functional>

namespace vemba {

bool ApplicationActive();
// Query answers ApplicationActive in place of the desktop (tests stand for
// another program in the foreground so); null gives the desktop's answer back.
void SetApplicationActiveQuery(std::function<bool()> Query);

}  // namespace vemba
