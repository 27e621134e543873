// The help text's topics, index and partial-keyword search, on a text of
// the test's own and on the program's own help text.

#include "shell/help_text.h"

#include "platform/help.h"
#include "shell/ui/help_window.h"

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Parses a small help text into topics, then looks them up by number and, through the sorted
// index, by the start of a keyword. The index is built from the parsed topics, and the matches are
// taken from the index. The second test puts the program's own text through the same lookup by
// number.
TEST(HelpText, TopicsCarryTheirNumbersTitlesKeywordsAndBodies) {
  const auto topics = ParseHelpText(
      "# a comment\n"
      "== 3 | Contents | contents; Overview\r\n"
      "\n"
      "First line.\n"
      "  indented\n"
      "\n"
      "== 50|Commands|commands;  /JOIN ; join\n"
      "Body.\n"
      "== 7 | No keywords\n");
  ASSERT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics[0].Context, 3);
  EXPECT_EQ(topics[0].Title, "Contents");
  EXPECT_EQ(topics[0].Keywords, (std::vector<std::string>{"contents", "Overview"}));
  // Blank lines at either end of the body are dropped, while the indent of a line inside it stays.
  EXPECT_EQ(topics[0].Body, "First line.\n  indented");
  EXPECT_EQ(topics[1].Keywords, (std::vector<std::string>{"commands", "/JOIN", "join"}));
  EXPECT_TRUE(topics[2].Keywords.empty());
  // Comparing addresses shows that the lookup returns the element itself, so the result is valid
  // only as long as the vector.
  EXPECT_EQ(FindHelpTopic(topics, 50), &topics[1]);
  EXPECT_EQ(FindHelpTopic(topics, 4), nullptr);

  const auto index = HelpIndex(topics);
  // Two keywords and three make five entries; the topic without keywords adds none.
  ASSERT_EQ(index.size(), 5u);
  EXPECT_EQ(index.front().Keyword, "/JOIN");
  const auto co = MatchHelpKeyword(index, " Co");
  ASSERT_EQ(co.size(), 2u);  // without regard to case, blanks around ignored
  EXPECT_EQ(co[0].Keyword, "commands");
  EXPECT_EQ(co[1].Keyword, "contents");
  // An empty text is the start of every keyword.
  EXPECT_EQ(MatchHelpKeyword(index, "").size(), index.size());
  EXPECT_TRUE(MatchHelpKeyword(index, "zz").empty());
}

TEST(HelpText, TheProgramsTextHasEveryTopicThatAWindowOpens) {
  const auto topics = ProgramHelpTopics();
  for (int context :
       {hcContents, hcCommandReference, hcAutoexecCommands, hcUserModes, hcProxySetup, hcAliasEditor,
        hcEventsEditor, hcPreferences, hcUrlCatcher, hcFavouriteChannels, hcChannelDialogs}) {
    const THelpTopic* topic = FindHelpTopic(topics, context);
    ASSERT_NE(topic, nullptr) << context;
    EXPECT_FALSE(topic->Title.empty()) << context;
    EXPECT_FALSE(topic->Keywords.empty()) << context;
    EXPECT_GT(topic->Body.size(), 100u) << context;
  }
}

}  // namespace
}  // namespace vemba::test
