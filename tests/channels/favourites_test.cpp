/*
 * Checks how a favourite channel's line is split and written back, which names the file can hold,
 * and how channels.ini is read and rewritten. The [Groups] section numbers the folders, and each
 * folder's name is in turn the section that numbers its channels, so reading goes from folders to
 * channels. The file tests create a TSettingsFolder first, because FavouritesFile() then points
 * into it. The rewrite test also replaces the rename function, which is shared state and has to be
 * put back before the write that should succeed.
 */
#include "channels/favourites.h"

#include "platform/profile.h"
#include "support/settings_folder.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vemba {
namespace {

// A line of a name alone keeps its blank: the file quotes it, so that the
// blank reads back.
TEST(FavouriteLine, TheNameEndsAtTheFirstBlankOrColon) {
  // Written is the line made from the split parts, so it need not equal Line: "#c::  colons and
  // blanks" loses its run of colons and blanks and comes back with a single blank after the name.
  struct Case {
    const char* Line;
    const char* Name;
    const char* Description;
    const char* Written;
  } cases[] = {
      {"#chat The chat room", "#chat", "The chat room", "#chat The chat room"},
      {"#alone", "#alone", "", "#alone "},
      {"#c::  colons and blanks", "#c", "colons and blanks", "#c colons and blanks"},
      {"#d:desc", "#d", "desc", "#d desc"},
  };
  for (const Case& c : cases) {
    const TFavouriteChannel f = SplitFavouriteLine(c.Line);
    EXPECT_EQ(f.Name, c.Name) << c.Line;
    EXPECT_EQ(f.Description, c.Description) << c.Line;
    EXPECT_EQ(FavouriteLineText(f), c.Written) << c.Line;
  }
}

TEST(FavouriteNames, FoldersAndChannelsTheFileCanKeep) {
  for (const char* good : {"Fun", "My folder", "x"}) EXPECT_TRUE(IsFavouriteFolderName(good)) << good;
  // These would break the file's layout: groups, in whatever case, is the section that lists the
  // folders, a ] ends a section header early, and a line break splits the entry.
  for (const char* bad : {"", "groups", "Gro]ups", "a\nb"}) EXPECT_FALSE(IsFavouriteFolderName(bad)) << bad;
  for (const char* good : {"#chat", "&local", "#a.b"}) EXPECT_TRUE(IsFavouriteChannelName(good)) << good;
  // A blank or colon ends the name when the line is read back, so "#a b" would return as #a with
  // the description b.
  for (const char* bad : {"", "#a b", "#a:b", "#a\rb"}) EXPECT_FALSE(IsFavouriteChannelName(bad)) << bad;
}

TEST(Favourites, ReadsFoldersAndChannelsSkippingEmptyOnes) {
  test::TSettingsFolder folder;
  // Count covers the empty second entry in both sections, so a reader that stopped at the first
  // empty value would miss Work and #alone.
  folder.Write("channels.ini",
               "[Groups]\nCount=3\n1=Fun\n2=\n3=Work\n"
               "[Fun]\nCount=3\n1=#games Play\n2=\n3=#alone\n");
  const std::string file = FavouritesFile();
  EXPECT_EQ(file, folder.Path("channels.ini"));
  EXPECT_EQ(ReadFavouriteFolders(file), (std::vector<std::string>{"Fun", "Work"}));
  // The section is found without regard to case: fun reads [Fun].
  EXPECT_EQ(ReadFavouriteChannels(file, "fun"),
            (std::vector<TFavouriteChannel>{{"#games", "Play"}, {"#alone", ""}}));
  EXPECT_TRUE(ReadFavouriteChannels(file, "Work").empty());
  EXPECT_TRUE(ReadFavouriteFolders(folder.Path("missing.ini")).empty());
}

TEST(Favourites, ARewriteKeepsABackupAndAFailedOneLosesNothing) {
  test::TSettingsFolder folder;
  const std::string old = "; mine\n[Groups]\nCount=1\n1=Fun\n[Fun]\nCount=2\n1=#a\n2=#b x\n";
  folder.Write("channels.ini", old);
  TFavouritesChange change;
  change.WriteGroups = true;
  change.Groups = {"Fun", "Work"};
  change.Channels = {{"Fun", {{"#c", "see"}}}};
  change.Append = {{"Work", {"#w", "work"}}, {"Work", {"#v", ""}}};
  // The rename is made to fail as if the disk were full, so the new text never takes the place of
  // the old file.
  SetRenameFunctionForTests([](const char*, const char*) {
    errno = ENOSPC;
    return -1;
  });
  EXPECT_FALSE(WriteFavourites(FavouritesFile(), change));
  SetRenameFunctionForTests(nullptr);
  EXPECT_EQ(folder.Read("channels.ini"), old);
  EXPECT_EQ(folder.Read("channels.bak"), "");

  ASSERT_TRUE(WriteFavourites(FavouritesFile(), change));
  // Fun gets its new list, so Count drops to 1 and #c replaces #a. The old entry 2=#b x lies
  // beyond Count and stays in the text, where a reader no longer reaches it. Work has no section
  // yet, so the two appended channels create it, numbered 1 and 2; the second has no description
  // and is quoted to keep its trailing blank.
  EXPECT_EQ(folder.Read("channels.ini"),
            "; mine\n[Groups]\nCount=2\n1=Fun\n2=Work\n[Fun]\nCount=1\n1=#c see\n2=#b x\n\n"
            "[Work]\nCount=2\n1=#w work\n2=\"#v \"\n");
  EXPECT_EQ(folder.Read("channels.bak"), old);
}

}  // namespace
}  // namespace vemba
