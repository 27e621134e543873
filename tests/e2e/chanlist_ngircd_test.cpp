// The channel list panel against a real ngircd on 127.0.0.1: /LIST fills
// the panel with a channel another client made, topic included.

#include "e2e_windows.h"
#include "server/ui/chanlist_form.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace vemba::test {
namespace {

// A raw client creates a channel and sets its topic, then a server window form logs on to the same
// local server, asks for the list, and the test compares the filled panel with what the client set
// up. Each step waits for its echo, because a list requested before the topic is stored would not
// hold the expected row.
TEST(ChannelListE2E, ListFillsThePanelWithAChannelAnotherClientMade) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient maker;
  ASSERT_TRUE(maker.Connect(server.Port()));
  ASSERT_TRUE(maker.Register("maker")) << server.Output();
  maker.Send("JOIN #listed");
  ASSERT_TRUE(maker.WaitFor(LineContains("JOIN")));
  // The literal is split after \x02 because a hex escape takes in the hex digits that follow it,
  // and the b of "bold" is one.
  maker.Send(
      "TOPIC #listed :a \x02"
      "bold\x02 topic");
  ASSERT_TRUE(maker.WaitFor(LineCommandIs("TOPIC"), 5000));

  ScriptedPrompts prompts;
  QMdiArea area;
  QPointer<TServerWindowForm> form = LocalServerForm(area, "lister", server.Port());
  TServerWindow& s = form->Server();
  form->ConnectBtn->click();
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << StatusText(*form);
  ASSERT_TRUE(WaitUntil([&] { return s.ListBtnEnabled; }, 5000));

  s.ListBtnClick();
  ASSERT_TRUE(WaitUntil([&] { return form->ChannelListPanel->isVisible(); }, 10000)) << StatusText(*form);
  const std::vector<std::string>& items = s.ChannelListItems;
  // The maker is the sole member, hence "(1)", and the bold codes must reach the row unstripped.
  EXPECT_NE(std::find(items.begin(), items.end(),
                      "#listed (1) a \x02"
                      "bold\x02 topic"),
            items.end())
      << StatusText(*form);
  EXPECT_EQ(form->ChannelsHeaderPane->text().toStdString(), std::to_string(items.size()) + " Channels");
  EXPECT_TRUE(s.ListBtnEnabled);

  s.SetRuntimeOption(&OptionsRecord::LogOffMsg, "bye");
  area.closeAllSubWindows();
  ProcessMessages();
  // Deletions posted with deleteLater need this explicit push, as no event loop runs after the
  // test body.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vemba::test
