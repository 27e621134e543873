// Popup definitions: the items a definition's lines give (captions,
// commands and their tags, submenus by leading dots, separators, comments
// and the clear-menu line), and the four files with their names in the
// utility settings file.

#include "automation/popups.h"

#include "platform/profile.h"
#include "server/utility_ini.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vemba::test {
namespace {

// The tree in one line: "Caption#tag" for a command item, "-" for a
// separator, "Caption[...]" for a submenu, items separated by ",".
std::string Describe(const std::vector<TPopupItem>& Items) {
  std::string out;
  for (const TPopupItem& item : Items) {
    if (!out.empty()) out += ",";
    // Submenus are tested first, so an empty one still shows its brackets, as in "S[]". A negative
    // tag means no command, which leaves a separator as its bare caption "-".
    if (item.Submenu)
      out += item.Caption + "[" + Describe(item.Items) + "]";
    else if (item.Tag >= 0)
      out += item.Caption + "#" + std::to_string(item.Tag);
    else
      out += item.Caption;
  }
  return out;
}

// Walks the tree depth first, each item before its children. Names are appended, so one vector can
// gather the items of several builds.
void CollectNames(const std::vector<TPopupItem>& Items, std::vector<std::string>& Names) {
  for (const TPopupItem& item : Items) {
    Names.push_back(item.Name);
    CollectNames(item.Items, Names);
  }
}

struct BuildCase {
  const char* Why;
  std::vector<std::string> Lines;
  std::string Tree;
  std::vector<std::string> Commands;
  // Set only for a definition whose first line clears the fixed items, so the other cases leave it
  // out.
  bool ClearMenu = false;
};

TEST(PopupBuild, DefinitionLinesGiveTheirItemsAndCommands) {
  // Exactly the longest caption kept: with "dd" added the line's caption has 82 characters, and
  // the last two must go.
  const std::string long80(80, 'c');
  const BuildCase cases[] = {
      {"the first colon ends the caption; the rest, with its bars, is the command",
       {"Op:/mode # +o $1|Kick:/kick # $1"},
       "Op#0",
       {"/mode # +o $1|Kick:/kick # $1"}},
      {"dots nest submenus and the top level goes on after them",
       {"Tools", ".Whois:/whois $1", ".More", "..Ping:/ctcp $1 ping", "Quit:/quit"},
       "Tools[Whois#0,More[Ping#1]],Quit#2",
       {"/whois $1", "/ctcp $1 ping", "/quit"}},
      {"a nested submenu ends at a line of its parent's depth",
       {"S", ".A", "..B:/b", ".C:/c"},
       "S[A[B#0],C#1]",
       {"/b", "/c"}},
      {"separators at the top and, dotted, inside; comments and empty lines skipped",
       {"-", ";comment:/x", "", "S", ".-", "", ".X:/x"},
       "-,S[-,X#0]",
       {"/x"}},
      {"$CLEARMENU in any case as the first line clears the fixed items",
       {"$clearmenu", "A:/a"},
       "A#0",
       {"/a"},
       true},
      {"$CLEARMENU elsewhere is no clear-menu line", {"A:/a", "$CLEARMENU"}, "A#0,$CLEARMENU[]", {"/a"}},
      {"a line dotted deeper than its submenu allows ends it and is read at the top",
       {"S", "...Deep:/d", "T:/t"},
       "S[],Deep#0,T#1",
       {"/d", "/t"}},
      {"a dotted line without a submenu before it is a top-level line", {"..Lone:/l"}, "Lone#0", {"/l"}},
      {"an empty command is still an item", {"Empty:"}, "Empty#0", {""}},
      {"a semicolon inside a submenu is a caption, not a comment", {"S", ".;x:/y"}, "S[;x#0]", {"/y"}},
      {"captions are cut at 80", {long80 + "dd:/c"}, long80 + "#0", {"/c"}},
  };
  for (const BuildCase& c : cases) {
    const TUserPopup popup = BuildPopupMenu(c.Lines);
    // A tag is an index into Commands and is counted through the whole tree, not per submenu. In
    // "Tools[Whois#0,More[Ping#1]],Quit#2" the top-level Quit runs Commands[2].
    EXPECT_EQ(Describe(popup.Menu.Items), c.Tree) << c.Why;
    EXPECT_EQ(popup.Commands, c.Commands) << c.Why;
    EXPECT_EQ(popup.Menu.ClearMenu, c.ClearMenu) << c.Why;
  }
}

TEST(PopupBuild, EveryItemAndSubmenuIsNamedUserPopupWithANumberOfItsOwn) {
  std::vector<std::string> names;
  CollectNames(BuildPopupMenu({"Tools", ".Whois:/whois $1", ".-", "Quit:/quit"}).Menu.Items, names);
  CollectNames(BuildPopupMenu({"Again:/x"}).Menu.Items, names);
  // The five are Tools, Whois, the separator, Quit and Again, so separators and submenus get names
  // as well as command items.
  ASSERT_EQ(names.size(), 5u);
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  for (const std::string& name : names) EXPECT_EQ(name.rfind("UserPopup", 0), 0u) << name;
  // A set drops duplicates, so equal sizes mean that no name came twice, even across the two
  // builds.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << "two builds never share an item name";
}

TEST(PopupFiles, MissingFilesAreCreatedHoldingADashAndNamesComeFromTheSettings) {
  TSettingsFolder folder;
  folder.Write("mine.irc", "Hello:/say hi\r\n.Bad\r\n");
  // The name is written before loading, because LoadPopupFiles takes the file names from these
  // settings. The other three kinds keep their default names.
  WritePrivateProfileString("Popups", "msgpop", "mine.irc", UtilityIniName);
  LoadPopupFiles();
  EXPECT_EQ(PopupFileName(TPopupKind::Server), folder.Path("servpop.irc"));
  EXPECT_EQ(PopupFileName(TPopupKind::Query), folder.Path("mine.irc"));
  for (const char* name : {"servpop.irc", "popups.irc", "chanpop.irc"}) EXPECT_EQ(folder.Read(name), "-\r\n");
  EXPECT_EQ(PopupDefinition(TPopupKind::NamesList), std::vector<std::string>{"-"});
  // The definition holds the file's lines as they are. ".Bad" has no colon and no submenu before
  // it, yet it is kept, since making items is left to BuildPopupMenu.
  EXPECT_EQ(PopupDefinition(TPopupKind::Query), (std::vector<std::string>{"Hello:/say hi", ".Bad"}));
  FreePopupFiles();
  EXPECT_TRUE(PopupDefinition(TPopupKind::Query).empty());
}

TEST(PopupFiles, NamesAreWrittenBackAndASaveKeepsTheOldFileAsItsBackup) {
  TSettingsFolder folder;
  LoadPopupFiles();
  // PopupFileName returns a reference, so the assignment changes the stored name itself. It
  // reaches the settings only with the write that follows.
  PopupFileName(TPopupKind::ChannelPane) = folder.Path("other.irc");
  // True asks for writing. All names are saved, not just the changed one, as the servpop entry
  // shows.
  ASSERT_TRUE(ReadWritePopupNames(true));
  // Without this the values read next could come from memory and would not prove that the file was
  // written.
  ResetProfileCache();
  TIniFile ini(UtilityIniName);
  EXPECT_EQ(ini.ReadString("Popups", "chanpop", ""), folder.Path("other.irc"));
  EXPECT_EQ(ini.ReadString("Popups", "servpop", ""), folder.Path("servpop.irc"));

  ASSERT_TRUE(SavePopupFile(folder.Path("popups.irc"), {"Op:/op $1", "-"}));
  EXPECT_EQ(folder.Read("popups.irc"), "Op:/op $1\r\n-\r\n");
  // The backup takes the file's name with the ending ".bak". It holds the single dash that
  // LoadPopupFiles had put into the missing popups.irc.
  EXPECT_EQ(folder.Read("popups.bak"), "-\r\n");
}

TEST(PopupFiles, NamesThatCannotBeWrittenSaySo) {
  TSettingsFolder folder;
  ScriptedPrompts prompts;
  // Loading comes before the disk is full, so the files it creates cannot fail and the one box
  // shown belongs to the names.
  LoadPopupFiles();
  {
    // Writes fail only while this object lives. The inner block ends that before the boxes are
    // checked.
    FullDisk full;
    EXPECT_FALSE(ReadWritePopupNames(true));
  }
  ASSERT_EQ(prompts.Boxes.size(), 1u);
  EXPECT_EQ(prompts.Boxes[0].Text, "Unable to save popup file names");
}

}  // namespace
}  // namespace vemba::test
