// Function-key alias names: the key and the held modifiers.

#include "server/alias_names.h"

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

TEST(FunctionKeyAliasName, NamesTheKeyWithItsModifiersAltFirst) {
  struct Case {
    int Key;
    TShiftState Shift;
    const char* Name;
  } cases[] = {
      {VK_F1, 0, "F1"},
      {VK_F12, 0, "F12"},
      {VK_F1 + 4, ssShift, "SF5"},
      {VK_F1 + 4, ssCtrl | ssShift, "CSF5"},
      {VK_F1, ssAlt | ssCtrl | ssShift, "ACSF1"},
      {VK_F1 + 9, ssAlt | ssShift, "ASF10"},
      {VK_F1 + 1, ssAlt, "AF2"},
      {VK_ESCAPE, 0, "ESC"},
      {VK_ESCAPE, ssCtrl | ssShift, "ESC"},  // Escape has one name only
      {VK_F1 - 1, 0, ""},                    // no F0
      {VK_F12 + 1, ssShift, ""},             // F13 and above have no alias
      {'A', ssCtrl, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FunctionKeyAliasName(c.Key, c.Shift), c.Name) << c.Key << "/" << c.Shift;
}

}  // namespace
}  // namespace vemba::test
