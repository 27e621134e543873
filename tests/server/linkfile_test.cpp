/*
 * Follows a link file from text to join: key lines become a TLinkFile, a channel is accepted or
 * refused before a JOIN is made of it, and a notice is put together from title and channel. Parse
 * feeds text straight to ParseLinkLines, while the file test writes to the program's folder and
 * goes through ReadLinkFile. Links are compared whole, so fields that should keep their defaults
 * are checked too.
 */
#include "server/linkfile.h"

#include "platform/paths.h"
#include "platform/strings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace vemba {
namespace {

TLinkFile Parse(const std::string& Text) {
  TStringList lines;
  lines.SetText(Text);
  TLinkFile link;
  ParseLinkLines(lines, link);
  return link;
}

// A key with nothing after it still sets its field: "PORT" alone replaces the default "6667" with
// an empty text. A tab does not end a key, so "SERVER\tTabbed" is an unknown line and is ignored.
TEST(LinkFile, KeysWithCaseTheRestOfTheLineAndTheLastLineWins) {
  struct Case {
    const char* Text;
    TLinkFile Expected;
  } cases[] = {
      {"SERVER irc.example.net\r\nTITLE The Example Chat\r\nPORT 7000\r\nCHANNEL help\r\n",
       {"irc.example.net", "The Example Chat", "7000", "help"}},
      {"", {"", "", "6667", ""}},
      {"SERVER   spaced.example.net   \n", {"spaced.example.net", "", "6667", ""}},
      {"SERVER first\nSERVER second\n", {"second", "", "6667", ""}},
      // Keys compare with case; a line that starts with a blank has no key.
      {"server lower\nChannel x\n SERVER indented\n", {"", "", "6667", ""}},
      {"CHANNEL\nPORT\n", {"", "", "", ""}},
      {"# a comment\nSERVERX y\nSERVER\tTabbed\n", {"", "", "6667", ""}},
      {"TITLE Two  words\n", {"", "Two  words", "6667", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.Text), c.Expected) << c.Text;
}

TEST(LinkFile, ReadsAFileAndSaysWhenThereIsNone) {
  const std::string file = ProgramFolder() + "Link File.lnk";
  {
    std::ofstream out(file, std::ios::binary);
    out << "SERVER 127.0.0.1\r\nCHANNEL test\r\n";
  }
  TLinkFile link;
  ASSERT_TRUE(ReadLinkFile(file, link));
  EXPECT_EQ(link, (TLinkFile{"127.0.0.1", "", "6667", "test"}));

  TLinkFile untouched;
  untouched.Title = "kept";
  EXPECT_FALSE(ReadLinkFile(ProgramFolder() + "missing.lnk", untouched));
  EXPECT_EQ(untouched.Title, "kept");

  // A folder exists but cannot be read as a file, so it has to throw; false is kept for a path
  // where nothing is.
  std::filesystem::create_directory(ProgramFolder() + "folder.lnk");
  EXPECT_ANY_THROW(ReadLinkFile(ProgramFolder() + "folder.lnk", link));
  std::filesystem::remove(file);
}

// "0" is refused because JOIN 0 leaves every channel in IRC, while "00" passes as a name. The NUL
// case gives its length, since a plain literal would end after "a".
TEST(LinkFile, OnlyASingleChannelNameIsJoined) {
  struct Case {
    std::string Channel;
    bool Joins;
  } cases[] = {{"help", true},       {"#nested", true},
               {"ch\xC3\xA9", true}, {"a,b", false},
               {"a b", false},       {"0", false},
               {"00", true},         {",", false},
               {"x\nJOIN 0", false}, {std::string("a\0b", 3), false}};
  for (const Case& c : cases) {
    std::string problem = CheckJoinChannel(c.Channel);
    EXPECT_EQ(problem.empty(), c.Joins) << c.Channel;
    if (!c.Joins) {
      EXPECT_NE(problem.find("not a single channel name"), std::string::npos);
    }
  }
  EXPECT_EQ(LinkJoinCommand("help"), "/JOIN #help");
}

TEST(LinkFile, JoinNoticeNamesTheTitleAndTheChannel) {
  EXPECT_EQ(JoinNotice(false, "Example Chat", "help"), "Joining Example Chat (#help)");
  EXPECT_EQ(JoinNotice(true, "Example Chat", "help"), "Already attempting to join Example Chat (#help)");
  EXPECT_EQ(JoinNotice(false, "Example Chat", ""), "Joining Example Chat");
  EXPECT_EQ(JoinNotice(false, "", ""), "Joining ");
}

}  // namespace
}  // namespace vemba
