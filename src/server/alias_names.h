#pragma once
// Alias names and look-ups that need no alias set: the names under which
// the input line finds the user's function-key aliases.

#include <QtCore/qnamespace.h>

#include <string>

namespace vemba {

// "ESC" for Escape; for F1 to F12 "F1".."F12" led by "A", "C" and "S" for
// Alt, Ctrl and Shift, in that order ("ACSF1"). Any other key: empty.
std::string FunctionKeyAliasName(int Key, Qt::KeyboardModifiers Modifiers);

}  // namespace vemba
