// The variables that command lines run with, the cutting of a one-line
// command list into its lines, and the deferred command list of a look-up.

#include "server/variables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Leading blanks go but trailing ones stay, and a semicolon starts a comment only at the head of a
// part. NUL characters are dropped before either rule applies: "\0 /x\0y " becomes "/xy ", and
// "\0;c" counts as a comment. That case needs the s suffix, since a plain literal would end at its
// first NUL.
TEST(SplitCommandList, CutsAtBarsAndDropsEmptyPartsAndComments) {
  using namespace std::string_literals;
  struct Case {
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"  /msg a hi | ;note |  |/say b", {"/msg a hi ", "/say b"}},
      {"; all comment", {}},
      {"", {}},
      {"|||", {}},
      {"   ", {}},
      {"/one", {"/one"}},
      {"/one|", {"/one"}},
      {"|/two", {"/two"}},
      {"/a ;not a comment|/b", {"/a ;not a comment", "/b"}},
      {" \0 /x\0y |\0|\0;c"s, {"/xy "}},
      {"/trailing blanks stay  ", {"/trailing blanks stay  "}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandList(c.Text), c.Lines) << "text: " << c.Text;
}

TEST(TVariableList, NamesMatchWithoutCaseAndARedefinedNameMovesToTheEnd) {
  TVariableList vars;
  vars.SetString("nick", "bob");
  vars.SetString("address", "b@h");
  // This replaces the first entry, takes over the new spelling and moves it behind "address",
  // whose index falls from 1 to 0.
  vars.SetString("Nick", "carol");
  EXPECT_THAT(vars,
              ElementsAre(TVariableList::TEntry{"address", "b@h"}, TVariableList::TEntry{"Nick", "carol"}));
  EXPECT_EQ(vars.IndexOf("NICK"), 1);
  ASSERT_NE(vars.Value("nIcK"), nullptr);
  EXPECT_EQ(*vars.Value("nIcK"), "carol");
  // A missing name gives a null pointer and index -1, which keeps it apart from a name whose value
  // is empty.
  EXPECT_EQ(vars.Value("ident"), nullptr);
  EXPECT_EQ(vars.IndexOf("ident"), -1);
  vars.SetString("empty", "");
  ASSERT_NE(vars.Value("EMPTY"), nullptr) << "an empty value is a value";
  EXPECT_EQ(*vars.Value("EMPTY"), "");
  // The initializer list follows the same rule as SetString, so "x" and "X" leave a single entry.
  EXPECT_EQ((TVariableList{{"x", "1"}, {"X", "2"}}), (TVariableList{{"X", "2"}}))
      << "each entry is set in turn";
}

TEST(TDeferredCommands, HoldsTheLinesOfItsCommandsAndStartsWithTheTargetAsHash) {
  // $nick stays as text, because the lines are only cut here and not yet expanded.
  const TDeferredCommands later("/msg $nick hi | ;note | /notice #x seen", "#x");
  EXPECT_EQ(later.TargetName, "#x");
  EXPECT_THAT(later.AliasList, ElementsAre("/msg $nick hi ", "/notice #x seen"));
  EXPECT_THAT(later.VariableList, ElementsAre(TVariableList::TEntry{"#", "#x"}));
  // An empty command still sets "#", and a nick serves as the target just as a channel does.
  const TDeferredCommands none("", "bob");
  EXPECT_THAT(none.AliasList, IsEmpty());
  EXPECT_THAT(none.VariableList, ElementsAre(TVariableList::TEntry{"#", "bob"}));
}

}  // namespace
}  // namespace vemba::test
