// The utility settings the main window starts from, read from real files in
// the test's own settings folder.

#include "shell/main_settings.h"

#include "platform/paths.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace vemba {
namespace {

// Copies the list in index order into a vector, so that a whole list can be compared and printed
// by one EXPECT_EQ.
std::vector<std::string> Lines(const TStringList& L) {
  std::vector<std::string> out;
  for (int i = 0; i < L.Count(); ++i) out.push_back(L[i]);
  return out;
}

class MainSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is dropped along with the file, before and after each test, so no test reads
    // values left over from another one's file.
    ResetProfileCache();
    std::remove(Path().c_str());
  }
  void TearDown() override {
    std::remove(Path().c_str());
    ResetProfileCache();
  }
  // The name is appended without a separator, so ProgramFolder() has to end in one. The tests pass
  // the bare UtilityIniName to ReadMainSettings, which must find this same file.
  static std::string Path() { return ProgramFolder() + UtilityIniName; }
  static void Write(const std::string& Text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the cache is reset. Opening it truncates the file, so nothing from an earlier
    // Write survives.
    std::ofstream(Path(), std::ios::binary) << Text;
    ResetProfileCache();
  }
};

const std::vector<std::string> DefaultPrefixes = {"http://", "ftp://", "mailto://"};

TEST_F(MainSettingsTest, MissingFileGivesEveryDefault) {
  TMainSettings s;
  ReadMainSettings(UtilityIniName, s);
  EXPECT_TRUE(s.Toolbar);
  EXPECT_EQ(s.DeskColor, clAppWorkSpace);
  EXPECT_EQ(s.WallpaperLayout, 1);
  EXPECT_EQ(s.Bitmap, "default");
  EXPECT_TRUE(s.WindowTabs);
  EXPECT_TRUE(s.HintBar);
  EXPECT_EQ(s.ToolbarPrefs, 0);
  EXPECT_TRUE(s.ExtMap.Empty());
  EXPECT_EQ(Lines(s.UrlPrefixes), DefaultPrefixes);
}

// The defaults come in when no usable entry is left, not when a single one is empty: three entries
// with the second empty give two prefixes, while two empty entries give the three defaults.
TEST_F(MainSettingsTest, UrlPrefixListsAsTheFileGivesThem) {
  struct Case {
    const char* Name;
    const char* HyperText;
    std::vector<std::string> Expected;
  } cases[] = {
      {"one entry is exactly that entry", "[HyperText]\nTagCount=1\nTag1=gopher://\n", {"gopher://"}},
      {"empty entries are skipped",
       "[HyperText]\nTagCount=3\nTag1=news:\nTag2=\nTag3=irc://\n",
       {"news:", "irc://"}},
      {"only empty entries give the defaults", "[HyperText]\nTagCount=2\nTag1=\nTag2=\n", DefaultPrefixes},
      {"entries past the count are not read", "[hypertext]\ntagcount=1\nTAG1=a://\nTag2=b://\n", {"a://"}},
      {"a count that is no number reads none", "[HyperText]\nTagCount=two\nTag1=a://\n", DefaultPrefixes},
      {"a negative count reads none", "[HyperText]\nTagCount=-4\nTag1=a://\n", DefaultPrefixes},
  };
  for (const Case& c : cases) {
    Write(c.HyperText);
    TMainSettings s;
    ReadMainSettings(UtilityIniName, s);
    EXPECT_EQ(Lines(s.UrlPrefixes), c.Expected) << c.Name;
  }
}

TEST_F(MainSettingsTest, GeneralAndExtensionMapAreRead) {
  // Section and key names are written in mixed case here because they match in any case; only the
  // values keep theirs.
  Write(
      "; kept as it stands\n"
      "[General]\ntoolbar=0\ndeskcolor=0x00FF8040\nwplayout=2\nBitmap=Pics/Sky.BMP\n"
      "WindowTabs=0\nhintbar=5\ntoolbarprefs=2\n"
      "[ExtMap]\nemCount=2\nem1=zip arj|/home/u/arch|unzip\nem2=wav|/home/u/snd|\n");
  TMainSettings s;
  ReadMainSettings(UtilityIniName, s);
  EXPECT_FALSE(s.Toolbar);
  EXPECT_EQ(s.DeskColor, 0x00FF8040);
  EXPECT_EQ(s.WallpaperLayout, 2);
  EXPECT_EQ(s.Bitmap, "Pics/Sky.BMP") << "a path keeps its case: the file system tells names apart by it";
  EXPECT_FALSE(s.WindowTabs);
  EXPECT_TRUE(s.HintBar) << "any non-zero number is true";
  EXPECT_EQ(s.ToolbarPrefs, 2);
  // Each entry is kept as raw text, with its bars and even the empty last field after "snd|".
  EXPECT_EQ(Lines(s.ExtMap), (std::vector<std::string>{"zip arj|/home/u/arch|unzip", "wav|/home/u/snd|"}));
}

TEST_F(MainSettingsTest, ValuesThatAreNoNumbersGiveTheDefaults) {
  // A value must be a number as a whole: an empty one, a word and "x1" each count as no number.
  Write("[General]\ntoolbar=yes\ndeskcolor=blue\nwplayout=\ntoolbarprefs=x1\nWindowTabs=off\n");
  TMainSettings s;
  ReadMainSettings(UtilityIniName, s);
  EXPECT_TRUE(s.Toolbar);
  EXPECT_EQ(s.DeskColor, clAppWorkSpace);
  EXPECT_EQ(s.WallpaperLayout, 1);
  EXPECT_EQ(s.ToolbarPrefs, 0);
  EXPECT_TRUE(s.WindowTabs);
}

TEST_F(MainSettingsTest, DamagedCountsAndNumbersGiveTheDefaultsAndTheRestStillLoads) {
  // Two kinds of damage are mixed here. 2147483647 and -1 fit an int but are out of range for
  // wplayout and toolbarprefs, while 99999999999 does not fit at all, so Tag1 is not read. The
  // huge emCount still yields the one entry that exists.
  Write(
      "[ExtMap]\nemCount=2147483647\nem1=zip|/dl|unzip\nem5000000000=far\n"
      "[HyperText]\nTagCount=99999999999\nTag1=gopher://\n"
      "[General]\nwplayout=2147483647\ntoolbarprefs=-1\nBitmap=Tiles.BMP\n");
  TMainSettings s;
  ReadMainSettings(UtilityIniName, s);  // used to loop 2^31 times over [ExtMap]
  EXPECT_EQ(Lines(s.ExtMap), (std::vector<std::string>{"zip|/dl|unzip"}));
  EXPECT_EQ(Lines(s.UrlPrefixes), DefaultPrefixes) << "a count that is no 32-bit number";
  EXPECT_EQ(s.WallpaperLayout, 1);
  EXPECT_EQ(s.ToolbarPrefs, 0);
  EXPECT_EQ(s.Bitmap, "Tiles.BMP");
}

TEST(MainCaption, EmptyTextHasNoBrackets) {
  // Only a text of length zero drops the brackets; a single blank keeps them, and brackets inside
  // the text are not escaped.
  struct {
    const char* Text;
    const char* Caption;
  } cases[] = {{"", "VEMBA32"}, {"away", "VEMBA32 [away]"}, {" ", "VEMBA32 [ ]"}, {"[x]", "VEMBA32 [[x]]"}};
  for (const auto& c : cases) EXPECT_EQ(MainWindowCaption(c.Text), c.Caption) << c.Text;
}

TEST(MainColors, WindowsColoursSplitIntoRgbAndSystemColoursDoNot) {
  int r = -1, g = -1, b = -1;
  // Red sits in the lowest byte: 0x00FF8040 gives 0x40 for red, 0x80 for green and 0xFF for blue.
  ASSERT_TRUE(ColorRefToRgb(0x00FF8040, r, g, b));
  EXPECT_EQ(r, 0x40);
  EXPECT_EQ(g, 0x80);
  EXPECT_EQ(b, 0xFF);
  EXPECT_FALSE(ColorRefToRgb(clAppWorkSpace, r, g, b));
  EXPECT_FALSE(ColorRefToRgb(-1, r, g, b));
}

TEST(MainHelpFile, IsTheProgramsPathWithTheHelpExtension) {
  std::string help = ProgramHelpFile();
  EXPECT_EQ(help, ProgramFolder() + "VEMBA32.hlp");
}

}  // namespace
}  // namespace vemba
