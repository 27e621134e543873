// Function-key alias names: the key and the held modifiers.

#include "server/alias_names.h"

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

TEST(FunctionKeyAliasName, NamesTheKeyWithItsModifiersAltFirst) {
  struct Case {
    int Key;
    Qt::KeyboardModifiers Shift;
    const char* Name;
  } cases[] = {
      {Qt::Key_F1, {}, "F1"},
      {Qt::Key_F12, {}, "F12"},
      {Qt::Key_F5, Qt::ShiftModifier, "SF5"},
      {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "CSF5"},
      {Qt::Key_F1, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, "ACSF1"},
      {Qt::Key_F10, Qt::AltModifier | Qt::ShiftModifier, "ASF10"},
      {Qt::Key_F2, Qt::AltModifier, "AF2"},
      {Qt::Key_Escape, {}, "ESC"},
      {Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier, "ESC"},  // Escape has one name only
      {Qt::Key_F1 - 1, {}, ""},                                          // no F0
      {Qt::Key_F13, Qt::ShiftModifier, ""},                              // F13 and above have no alias
      {'A', Qt::ControlModifier, ""},
      {Qt::Key_F3, Qt::KeypadModifier, "F3"},  // only Alt, Ctrl and Shift name a key
  };
  for (const Case& c : cases)
    EXPECT_EQ(FunctionKeyAliasName(c.Key, c.Shift), c.Name) << c.Key << "/" << c.Shift.toInt();
}

}  // namespace
}  // namespace vemba::test
