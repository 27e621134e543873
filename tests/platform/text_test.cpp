/*
 * Checks how raw bytes become shown text and how file names are found in the program folder
 * without regard to case.
 */
#include "platform/paths.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vemba;

// One bad sequence turns the whole string into Windows-1252: \xC0\xAF is no valid UTF-8, so it
// shows as the two characters U+00C0 and U+00AF.
TEST(Text, ValidUtf8IsShownAsUtf8AndAnythingElseAsWindows1252) {
  struct Case {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"plain", QStringLiteral("plain")},
      {"caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9")},
      {"caf\xE9", QString::fromUtf8("caf\xC3\xA9")},  // Latin-1 byte
      {"\x80 \x93q\x94", QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D")},
      {"\xC0\xAF", QString::fromUtf8("\xC3\x80\xC2\xAF")},                  // overlong UTF-8
      {"\xED\xA0\x80", QString::fromUtf8("\xC3\xAD\xC2\xA0\xE2\x82\xAC")},  // surrogate
      {std::string("a\0b", 3), QString::fromUtf8("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.bytes), c.shown) << c.bytes;
  // Windows-1252 leaves 0x81 undefined; it decodes to the code point of the same number.
  EXPECT_EQ(DecodeWindows1252("\x81").at(0).unicode(), 0x81);
  EXPECT_EQ(TypedText(QString::fromUtf8("\xC3\xA9")), "\xC3\xA9");
}

TEST(Paths, ProgramFolderComesFromTheEnvironmentAndNamesResolveWithoutCase) {
  std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(WindowsFolder(), folder);
  EXPECT_EQ(ProgramFileName(), folder + "VEMBA32.EXE");
  { std::ofstream(folder + "servers.ini") << "[NETWORKS]\n"; }
  // The file on disk is in lower case, so this lookup has to match without case. A name with no
  // match comes back as asked for.
  EXPECT_EQ(SettingsPath("SERVERS.INI"), folder + "servers.ini");
  EXPECT_EQ(SettingsPath("servers.ini"), folder + "servers.ini");
  EXPECT_EQ(SettingsPath("absent.ini"), folder + "absent.ini");
  EXPECT_EQ(ResolveFileCase("/no/such/Dir/x"), "/no/such/Dir/x");
}
