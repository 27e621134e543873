#pragma once
// Alias names and look-ups that need no alias set: the names under which
// the input line finds the user's function-key aliases.

#include <string>

namespace vemba {

// The keys that have alias names, as virtual-key numbers (the numbers the
// keyboard layer of the system reported; the forms translate Qt's keys).
enum : int { VK_ESCAPE = 0x1B, VK_F1 = 0x70, VK_F12 = 0x7B };

// The modifier keys held with a key.
using TShiftState = unsigned;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// "ESC" for Escape; for F1 to F12 "F1".."F12" led by "A", "C" and "S" for
// Alt, Ctrl and Shift, in that order ("ACSF1"). Any other key: empty.
std::string FunctionKeyAliasName(int Key, TShiftState Shift);

}  // namespace vemba
