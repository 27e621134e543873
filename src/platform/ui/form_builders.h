#pragma once
// Tool windows built on first use. The composition root says how each one is
// built (its parent, the wiring it needs); the unit that owns a window asks
// for it when the window is first shown or first needed, so a start builds
// only the windows its settings need.

#include <functional>
#include <string>

namespace vemba {

// Build makes the window Name (once: it finds the window already there on
// a later call). Null removes it.
void SetFormBuilder(const std::string& Name, std::function<void()> Build);
// Runs Name's builder; false when none is set (the unit then builds the
// window on its own).
bool BuildForm(const std::string& Name);

}  // namespace vemba
