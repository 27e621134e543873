// Offers as the offer timer carries them out: checks, refusals, targets.

#include "services/dcc_pair.h"
#include "services/dcc_handover.h"

namespace vemba::test {
namespace {

using DccOffers = DccPairTest;

TEST_F(DccOffers, PeerNamesStayInsideTheFolderAndBadOnesAreRefused) {
  FrontEnd.Answer = 2;  // cancel: only the question's target matters here
  // Accepting without asking has to be off, or the offers would never reach the question whose
  // target is checked.
  B->SetRuntimeOption(&OptionsRecord::AutoAcceptDcc, false);
  // Plays a whole offer: the peer's line arrives, the read handler queues it, and a direct call
  // does the timer's work without waiting for it.
  auto offer = [&](const std::string& Args) {
    LinkOf(*B).Inbound +=
        ":al!u@h PRIVMSG bob :\x01"
        "DCC SEND " +
        Args + "\x01\r\n";
    LinkOf(*B).Events.OnRead();
    B->DCCTimerTimer();
  };
  offer("../x 2130706433 5000 10");
  offer("/etc/x 2130706433 5000 10");
  ASSERT_EQ(FrontEnd.Asked.size(), 2u);
  // Both the relative and the absolute path shrink to their last component, which is then joined
  // to the receiving folder.
  EXPECT_EQ(FrontEnd.Asked[0], B->RuntimeOptions().DCCGetPath + "/x");
  EXPECT_EQ(FrontEnd.Asked[1], B->RuntimeOptions().DCCGetPath + "/x");
  offer("-rf 2130706433 5000 10");
  EXPECT_TRUE(Shown(ViewB, "\x0fRefusing DCC SEND from al: a file name starting with \"-\""));
  offer("\"\" 2130706433 5000 10");
  EXPECT_TRUE(Shown(ViewB, "\x0fRefusing DCC SEND from al: an empty file name"));
  // The name is fine here; port 139 is what makes the offer invalid.
  offer("ok.txt 2130706433 139 10");
  EXPECT_TRUE(Shown(ViewB, "\x01Ignoring DCC Request from al (Invalid) - ok.txt 2130706433 139 10"));
  // Still the two questions from the first offers: the refused ones were dropped before the user
  // was asked.
  EXPECT_EQ(FrontEnd.Asked.size(), 2u);
  EXPECT_TRUE(NoTransfers());
  EXPECT_FALSE(B->DccBusy);
  EXPECT_FALSE(B->Dcctimer.Enabled());
}

TEST_F(DccOffers, TheTimerTakesDccBeforeBioAndAsksWhenMoreThanFiveWait) {
  // Five DCC offers and one bio offer make six, just over the limit, so the question counts both
  // lists together.
  for (int i = 0; i < 5; ++i) B->FDccOffers.push_back("al!u@h DCC GET x 2130706433 5000");
  B->FBioOffers.push_back("al!u@h SEND user.bio 2130706433 5000 10");
  Prompts.BoxAnswers.push_back(7);  // IDNO: carry on
  B->DCCTimerTimer();
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text,
            "There are 6 DCC messages pending. Do you want to cancel and suspend DCC activity?");
  // One timer call handles one offer, and the timer stays on while others wait.
  EXPECT_EQ(B->FDccOffers.size(), 4u);
  EXPECT_EQ(B->FBioOffers.size(), 1u);
  EXPECT_TRUE(B->Dcctimer.Enabled());
  // Five offers are left now, which is not more than five, so these calls ask nothing and need no
  // further answer. They use up the DCC list before the bio offer gets its turn.
  for (int i = 0; i < 4; ++i) B->DCCTimerTimer();
  EXPECT_EQ(B->FBioOffers.size(), 1u);
  // Yes empties both lists and stops answering CTCP.
  for (int i = 0; i < 6; ++i) B->FDccOffers.push_back("al!u@h DCC GET x 2130706433 5000");
  // 6 is IDYES.
  Prompts.BoxAnswers.push_back(6);
  B->DCCTimerTimer();
  EXPECT_TRUE(B->FDccOffers.empty());
  EXPECT_TRUE(B->FBioOffers.empty());
  EXPECT_TRUE(B->DisableCTCPChecked);
}

TEST_F(DccOffers, ABioPageIsStoredUnderTheNicksName) {
  B->SetRuntimeOption(&OptionsRecord::BioGetPath, Dir.path().toStdString());
  B->SetRuntimeOption(&OptionsRecord::AutoAcceptDcc, true);
  // The nick has twelve letters: the file name keeps the first eight, while the name shown for the
  // offer keeps them all.
  B->FBioOffers.push_back("abcdefghijkl!u@h SEND user.bio 2130706433 5000 10");
  B->DCCTimerTimer();
  // Without this flag the test would pass if no transfer had been started, since the checks inside
  // the loop would never run.
  bool found = false;
  for (TDccTransfer* t : TDccTransfer::All())
    if (auto* g = dynamic_cast<TDccGet*>(t)) {
      found = true;
      EXPECT_EQ(g->Offer().Target, Dir.path().toStdString() + "/abcdefgh.Bio");
      EXPECT_EQ(g->Offer().OfferName, "abcdefghijkl's Bio");
      EXPECT_TRUE(g->Offer().IsBio);
    }
  EXPECT_TRUE(found);
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(DccOffers, RelativePathsAreNotSent) {
  std::string cmd = "/DCC SEND bob ../x.txt";
  A->ExecuteCommand(nullptr, cmd);
  EXPECT_TRUE(Shown(ViewA, "../x.txt is an unsupported relative path. DCC Send to bob cancelled."));
  EXPECT_EQ(LinkOf(*A).Sent, "");
}

// Without the chat windows /DCC CHAT says it cannot open one and offers
// nothing; with them the offering side is opened for the nick's mask.
TEST_F(DccOffers, DccChatGoesToTheChatWindowsElseSaysItCannot) {
  // The hand-over hooks are shared by the whole process, so the old one is put back before the
  // end. The checks in between use EXPECT, which does not leave the function, so the restoring
  // line is reached even when one fails.
  const auto saved = DccHandOver().OfferChat;
  DccHandOver().OfferChat = nullptr;
  std::string cmd = "/DCC CHAT bob";
  A->ExecuteCommand(nullptr, cmd);
  EXPECT_TRUE(Shown(ViewA, "DCC Chat with bob cannot be opened here"));
  EXPECT_EQ(LinkOf(*A).Sent, "");

  std::vector<std::string> offered;
  // The hook captures local variables by reference and must not stay installed after this test.
  DccHandOver().OfferChat = [&](TServerWindow& Server, const std::string& Mask) {
    EXPECT_EQ(&Server, A.get());
    offered.push_back(Mask);
  };
  cmd = "/DCC CHAT bob";
  A->ExecuteCommand(nullptr, cmd);
  cmd = "/DCC CHAT carol!c@h";
  A->ExecuteCommand(nullptr, cmd);
  DccHandOver().OfferChat = saved;
  // A bare nick is widened to a mask that fits any user and host, while a full mask is passed on
  // unchanged.
  EXPECT_EQ(offered, (std::vector<std::string>{"bob!*@*", "carol!c@h"}));
}

}  // namespace
}  // namespace vemba::test
