// The download extension map: cutting entries into fields, the folder and
// program a received file's extension gives, and the editor's tab stops.

#include "services/extmap.h"

#include <gtest/gtest.h>

#include <string>

namespace vemba {
namespace {

// Checks how entries of the form "extensions|folder|program" are cut up and searched. ExtMapField
// takes one field off the front of an entry, GetDirectory looks a file name up in a given or an
// installed map, and ExtMapTabStops turns column widths into the editor's tab stops.
TEST(ExtMapField, CutsTheTextBeforeTheFirstBar) {
  const struct {
    std::string Entry, Field, Rest;
  } cases[] = {
      {"zip arj|/archive|", "zip arj", "/archive|"},
      {"|/x|prog", "", "/x|prog"},
      {"no bar at all", "no bar at all", ""},
      {"", "", ""},
      {"a||", "a", "|"},
  };
  for (const auto& c : cases) {
    std::string entry = c.Entry, field = "old";
    ExtMapField(entry, field);
    EXPECT_EQ(field, c.Field) << c.Entry;
    EXPECT_EQ(entry, c.Rest) << c.Entry;
  }
}

TEST(ExtMapGetDirectory, TheFirstEntryListingTheExtensionGivesFolderAndProgram) {
  // Order matters: the later ZIP entry must never win over the first.
  TStringList map;
  map.Add("zip arj;lzh|/home/u/Archive|");
  map.Add("wav|/home/u/Sounds|/usr/bin/My Player");
  map.Add("ZIP|/second|/never");
  map.Add("txt|||");
  const struct {
    std::string Name, Folder, Program;
  } cases[] = {
      {"data.ZIP", "/home/u/Archive", ""},  // the folder keeps its case
      {"x.lzh", "/home/u/Archive", ""},
      {"old.arj", "/home/u/Archive", ""},
      {"song.wav", "/home/u/Sounds", "/usr/bin/My Player"},
      {"README", "/default", ""},
      {"picture.gif", "/default", ""},
      {"notes.txt", "", ""},  // a matching entry without a folder
      {"dir.zip/inner", "/default", ""},
      {"archive.tar.zip", "/home/u/Archive", ""},
  };
  for (const auto& c : cases) {
    // The stale value shows that the program is emptied when no entry names one.
    std::string program = "left over", folder;
    GetDirectory(map, "/default", c.Name, program, folder);
    EXPECT_EQ(folder, c.Folder) << c.Name;
    EXPECT_EQ(program, c.Program) << c.Name;
  }
}

TEST(ExtMapGetDirectory, TheInstalledMapIsAsked) {
  TStringList map;
  map.Add("png|/pics|");
  std::string program, folder;
  SetExtMapList(&map);
  GetDirectory("/dl", "a.PNG", program, folder);
  EXPECT_EQ(folder, "/pics");
  // The installed map is a local of this test, so it has to be taken out before the list goes
  // away.
  SetExtMapList(nullptr);
  GetDirectory("/dl", "a.PNG", program, folder);
  EXPECT_EQ(folder, "/dl");
}

TEST(ExtMapTabStops, FollowTheHeadingWidths) {
  EXPECT_EQ(ExtMapTabStops(125, 160, 175), "37, 83");
  EXPECT_EQ(ExtMapTabStops(100, 100, 100), "46, 90");
  // Zero widths give the same stops as 125, 160 and 175, so headings not yet sized still get
  // usable ones.
  EXPECT_EQ(ExtMapTabStops(0, 0, 0), "37, 83");
}

}  // namespace
}  // namespace vemba
