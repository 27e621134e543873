// A chat window reaches its session only through the DCC chat seam: typed
// and played lines while the chat is open, closing while it is open or
// listening; with no sessions installed nothing goes anywhere.

#include "channels/dccchat_seam.h"

#include "channel_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using DccChatSeamTest = ChannelTest;

TEST_F(DccChatSeamTest, ClosingAChatWindowAsksTheSessionOnlyWhileItIsOpenOrListening) {
  struct Case {
    const char* Name;
    void (*Prepare)(TMessageWindow& W);
    bool Asked;
  };
  const Case cases[] = {
      {"never opened", [](TMessageWindow&) {}, false},
      {"open", [](TMessageWindow& W) { W.DccChatOpened(); }, true},
      {"listening", [](TMessageWindow& W) { W.DccChatListening(); }, true},
      {"closed again",
       [](TMessageWindow& W) {
         W.DccChatOpened();
         W.DccChatClosed();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordingChatSeam seam;
    TMessageWindow& w = Open(TWindowKind::DccChat, "pal");
    c.Prepare(w);
    w.FormClose();
    if (c.Asked)
      EXPECT_THAT(seam.Closed, ElementsAre(&w));
    else
      EXPECT_THAT(seam.Closed, IsEmpty());
    w.FormClose();  // a second close asks nothing more
    EXPECT_EQ(seam.Closed.size(), c.Asked ? 1u : 0u);
    EXPECT_THAT(seam.Lines, IsEmpty());
  }
}

TEST_F(DccChatSeamTest, OtherWindowsNeverReachTheSeam) {
  RecordingChatSeam seam;
  TMessageWindow& query = Open(TWindowKind::Query, "pal");
  query.DccChatOpened();
  query.HandleInput("hello", false);
  query.FormClose();
  EXPECT_THAT(seam.Lines, IsEmpty());
  EXPECT_THAT(seam.Closed, IsEmpty());
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG pal :hello"));
}

TEST_F(DccChatSeamTest, WithoutSessionsAnOpenChatSendsNothingAndStillEchoes) {
  TMessageWindow& w = Open(TWindowKind::DccChat, "pal");
  w.DccChatOpened();
  w.HandleInput("hello", false);
  w.FormClose();
  EXPECT_THAT(SentLines(), IsEmpty());
  EXPECT_THAT(ViewOf(w).Lines, ElementsAre("\x13<me> hello"));
}

}  // namespace
}  // namespace vemba::test
