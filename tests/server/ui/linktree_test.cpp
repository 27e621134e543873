/*
 * Feeds link listings to a logged-on server window and checks the tree window that opens when a
 * listing ends. The fixture's Listing sends the command, delivers the replies with the end line
 * behind them and lets pending messages run, since the window is looked up only after that. The
 * tests then use the tree's popup items and buttons and watch the fake links, the server list file
 * and the life of the window.
 */
#include "server/ui/linktree.h"

#include "platform/messages.h"
#include "platform/profile.h"
#include "server/server_list.h"
#include "server/servwin_form_fixture.h"
#include "support/settings_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace vemba {
namespace {

// The shown tree as indented names, each node before its children.
void AddOutline(const QTreeWidgetItem* Item, int Depth, std::vector<std::string>& Lines) {
  // Two spaces for each level, so a node at depth 2 such as leaf.net comes out as "    leaf.net".
  Lines.push_back(std::string(size_t(Depth) * 2, ' ') + Item->text(0).toStdString());
  for (int i = 0; i < Item->childCount(); ++i) AddOutline(Item->child(i), Depth + 1, Lines);
}
std::vector<std::string> Outline(const TLinkWindow& W) {
  std::vector<std::string> lines;
  for (int i = 0; i < W.LinkOutline->topLevelItemCount(); ++i)
    AddOutline(W.LinkOutline->topLevelItem(i), 0, lines);
  return lines;
}

// A form without an open tree gives null, which the tests also use to show that no window was
// opened or that it is gone.
TLinkWindow* LinkWindowOf(QWidget* Form) { return Form ? Form->findChild<TLinkWindow*>() : nullptr; }

class LinkWindowTest : public test::ServerFormTest {
 protected:
  test::TSettingsFolder Folder;
  void Listing(const std::string& Replies) {
    Form->Server().ProcessCommand(&Form->Server(), "/LINKS");
    Receive(Replies + ":irc.test.local 365 me * :End of LINKS list\r\n");
    ProcessMessages();
  }
};

TEST_F(LinkWindowTest, TheEndOfAListingOpensTheTreeWithHopCountsAndDescriptions) {
  LogOn();
  // Each reply names a server, the server it hangs from and the hop count with a description. The
  // leaf comes first, before its parent hub.net has been listed, so the tree cannot rely on
  // parents arriving early. The home server names itself as its parent and becomes the root.
  Listing(
      ":irc.test.local 364 me leaf.net hub.net :2 A leaf\r\n"
      ":irc.test.local 364 me hub.net irc.test.local :1 The hub\r\n"
      ":irc.test.local 364 me irc.test.local irc.test.local :0 Home server\r\n");
  TLinkWindow* w = LinkWindowOf(Form);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Network Links");
  EXPECT_TRUE(Form->Server().FLinkLines.empty());
  EXPECT_EQ(Outline(*w), (std::vector<std::string>{"irc.test.local", "  hub.net", "    leaf.net"}));
  // The first node is selected and described.
  EXPECT_EQ(w->SelectedServer(), "irc.test.local");
  EXPECT_EQ(w->HopCountLabel->text(), ":0");
  EXPECT_EQ(w->ServerInfoLabel->text(), "Home server");
  w->LinkOutline->setCurrentItem(w->LinkOutline->topLevelItem(0)->child(0)->child(0));
  EXPECT_EQ(w->HopCountLabel->text(), ":2");
  EXPECT_EQ(w->ServerInfoLabel->text(), "A leaf");

  // The popup's items go to the server raw, with the selected server.
  Link().Sent.clear();
  w->Version1->trigger();
  w->LinkOutline->setCurrentItem(w->LinkOutline->topLevelItem(0)->child(0));
  w->ServerMOTD1->trigger();
  w->Trace1->trigger();
  // The commands wait in the flood protection's queue, so the timer is fired by hand, once for
  // each of the three.
  Form->Server().NoFloodTimerTimer();
  Form->Server().NoFloodTimerTimer();
  Form->Server().NoFloodTimerTimer();
  EXPECT_EQ(Link().Sent, "VERSION leaf.net\r\nMOTD hub.net\r\nTRACE hub.net\r\n");

  // Connect leaves this server for the selected one.
  const std::shared_ptr<test::FakeLinkState> first = Links.back();
  w->ConnectBtn->click();
  EXPECT_NE(first->Sent.find("QUIT :Changing servers\r\n"), std::string::npos) << first->Sent;
  ASSERT_EQ(Links.size(), 2u);
  EXPECT_EQ(Links.back()->OpenedHost, "hub.net");
  EXPECT_EQ(Links.back()->OpenedPort, 6667);

  w->resize(380, 340);
  w->grab().save(QString(VEMBA32_BINARY_DIR) + "/links_tree.png");
  w->CloseBtn->click();
  ProcessMessages();
  // An object given to deleteLater lives until its DeferredDelete event is delivered. Sending it
  // here makes the deletion happen before the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(LinkWindowOf(Form)) << "the window frees itself when closed";
}

TEST_F(LinkWindowTest, AddServerToListAddsTheServerToTheConnectionsNetworkOnce) {
  Folder.Write("servers.ini", "[NETWORKS]\ncount=1\n1=TestNet\n[TestNet]\ncount=1\n1=irc.test.local:6667\n");
  LogOn();
  Form->Server().FNetworkName = "TestNet";
  Form->NetworkCombo->setEditText("TestNet");
  Listing(
      ":irc.test.local 364 me irc.host.domain irc.test.local :1 Other\r\n"
      ":irc.test.local 364 me irc.test.local irc.test.local :0 Home\r\n");
  TLinkWindow* w = LinkWindowOf(Form);
  ASSERT_TRUE(w);
  w->LinkOutline->setCurrentItem(w->LinkOutline->topLevelItem(0)->child(0));
  w->AddServerBtn->click();
  // The second click must not add a second entry.
  w->AddServerBtn->click();
  EXPECT_TRUE(Prompts.Boxes.empty());
  EXPECT_EQ(ReadServerListEntries("TestNet"),
            (std::vector<TServerListEntry>{{"irc.test.local", "6667"}, {"irc.host.domain", "6667"}}));
  EXPECT_EQ(Form->Server().ConnectionItems,
            (std::vector<std::string>{"irc.test.local:6667", "irc.host.domain:6667"}))
      << "the window's server entries follow the list";

  // Without a network name there is nothing to add to.
  Form->Server().FNetworkName.clear();
  w->AddServerBtn->click();
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Unable to update server list");
}

TEST_F(LinkWindowTest, AnEmptyListingSaysSoAndOpensNoWindow) {
  LogOn();
  Listing("");
  EXPECT_FALSE(LinkWindowOf(Form));
}

TEST_F(LinkWindowTest, TheWindowGoesWithItsServerWindow) {
  LogOn();
  Listing(":irc.test.local 364 me irc.test.local irc.test.local :0 Home\r\n");
  // A QPointer turns null when its object is destroyed, whereas a plain pointer would be left
  // dangling and could not be checked.
  QPointer<TLinkWindow> w = LinkWindowOf(Form);
  ASSERT_TRUE(w);
  Area.closeAllSubWindows();
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
}

}  // namespace
}  // namespace vemba
