/*
 * Tests how a channel list is rebuilt against hiding rules and a selection, how its settings are
 * stored and how it is saved per network. Entries are plain strings of the form "#name (count)
 * topic", and a leading blank is the mark. The settings and file tests each use a TSettingsFolder
 * and look at the raw file as well as the values read back, because scrambling, permissions and
 * line endings do not show in a round trip.
 */
#include "server/chanlist_filter.h"

#include "platform/profile.h"
#include "server/option32.h"
#include "server/utility_ini.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vemba {
namespace {

TEST(ChannelListRebuild, DropsHiddenEntriesMarksTheSelectedUnmarksTheRestAndSorts) {
  // Sorted as the panel sorts: a marked entry, led by its blank, comes first.
  struct Case {
    const char* Name;
    // Filter words match inside a word and in the name as well as the topic: "trade" hides #trader
    // and "games" hides the entry with GAMES. A digit after the # counts as alphanumeric, so
    // #9chat stays while #_under and the bare # go.
    std::vector<std::string> In;
    TChannelListHiding Hiding;
    // The values are least members, most members, channel mask and topic mask; -1 or an empty mask
    // sets no condition. A least count of 10 marks #big with exactly 10.
    TChannelListSelection Selection;
    std::vector<std::string> Out;
  } cases[] = {
      {"filter words on lower case, anywhere, and marks cleared without a selection",
       {" #tiny (1) GAMES", "#chat (3) hello", " #zoo (12) animals", "#trader (4) x"},
       {{"games", "trade"}, false, false},
       {},
       {"#chat (3) hello", "#zoo (12) animals"}},
      {"non-alphanumeric starts",
       {"#_under (5) x", "# (0) ", "#9chat (1) x", "#Chat (10) Y", "#zoo (12) animals"},
       {{}, true, false},
       {},
       {"#9chat (1) x", "#Chat (10) Y", "#zoo (12) animals"}},
      {"least count only",
       {"#chat (3) hello", " #zoo (12) animals", "#big (10) y"},
       {},
       {10, -1, "", ""},
       {" #big (10) y", " #zoo (12) animals", "#chat (3) hello"}},
      {"either mask",
       {"#chat (3) hello", "#zoo (12) animals", " #tiny (1) games"},
       {},
       {-1, -1, "#ZOO", "*hello*"},
       {" #chat (3) hello", " #zoo (12) animals", "#tiny (1) games"}},
  };
  for (Case& c : cases) {
    // The list is changed in place, which is why the loop takes the cases by non-const reference.
    RebuildChannelListEntries(c.In, c.Hiding, c.Selection);
    EXPECT_EQ(c.In, c.Out) << c.Name;
  }
}

TEST(ChannelListRebuild, ACountThatIsNoNumberStopsItAndLeavesTheList) {
  std::vector<std::string> list = {"#a (3) x", "#b (many) y"};
  // The count is converted even though this selection sets no limit.
  EXPECT_THROW(RebuildChannelListEntries(list, {}, {}), EConvertError);
  EXPECT_EQ(list, (std::vector<std::string>{"#a (3) x", "#b (many) y"}));
}

TEST(ChannelListSettings, TheKeyIsKeptScrambledInASecretFile) {
  test::TSettingsFolder folder;
  TChannelListSettings s;
  s.FilteredOut = "Games TRADE";
  s.HideNonAlpha = true;
  s.Key = "Sesame";
  ASSERT_TRUE(WriteChannelListSettings(s));
  ResetProfileCache();
  const std::string file = folder.Read(UtilityIniName);
  EXPECT_EQ(file.find("sesame"), std::string::npos) << file;
  // The key is lower-cased on its way through, so both spellings have to be absent.
  EXPECT_EQ(file.find("Sesame"), std::string::npos) << file;
  EXPECT_NE(file.find("FilteredOut=games trade"), std::string::npos) << file;
  struct stat st {};
  ASSERT_EQ(::stat(folder.Path(UtilityIniName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const TChannelListSettings back = ReadChannelListSettings();
  EXPECT_EQ(back.Key, "sesame");
  EXPECT_EQ(back.FilteredOut, "games trade");
  EXPECT_TRUE(back.HideNonAlpha);
  EXPECT_FALSE(back.SaveChanList);
}

TEST(ChannelListFiles, AreSavedAndLoadedByNetworkAsABareNameInTheProgramsFolder) {
  test::TSettingsFolder folder;
  // The second entry carries a line break and more text. Saving cuts it at the break; otherwise it
  // would read back as two entries.
  const std::vector<std::string> lines = {" #marked (9) topic", "#plain (1) x\r\nPRIVMSG evil :no"};
  EXPECT_EQ(SaveChannelListFile("TestNet", lines), "");
  EXPECT_EQ(folder.Read("TestNet.lst"), " #marked (9) topic\r\n#plain (1) x\r\n");
  // The old line shows that loading replaces the contents and does not append.
  std::vector<std::string> back = {"old"};
  EXPECT_EQ(LoadChannelListFile("TestNet", back), "");
  EXPECT_EQ(back, (std::vector<std::string>{" #marked (9) topic", "#plain (1) x"}));

  EXPECT_EQ(SaveChannelListFile("", lines), "Unable to save channel list. Server has no network ID");
  EXPECT_EQ(LoadChannelListFile("", back), "Unable to load channel list. Server has no network ID");
  for (const char* bad : {"../up", "a/b", "..", ".", "tab\there"}) {
    std::string path;
    // A network name with a separator, a dot name or a control character gives no path at all, so
    // it cannot name a file outside the folder.
    EXPECT_FALSE(ChannelListFilePath(bad, path)) << bad;
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(SaveChannelListFile(bad, lines).rfind("Unable to save ", 0), 0u) << bad;
  }
  EXPECT_EQ(LoadChannelListFile("Missing", back), "Unable to load " + folder.Path("Missing.lst"));
  EXPECT_EQ(back.size(), 2u) << "a failed load leaves the lines";
}

}  // namespace
}  // namespace vemba
