// The user's way to a favourite channel: Tools > Favorite Channels... in the
// program's main window, a folder of "channels.ini", a channel in it, and
// Join, on the connection of the current window, against ngircd.

#include "app/install.h"
#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/favourites.h"
#include "e2e_windows.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Works the favourites window through its menu item, lists and button, and judges each join by
// what ngircd relays to a watching client. Two logged-on windows carry different nicks, so the
// nick at the front of a relayed line tells which connection the Join button used. The watcher has
// to be in the channels before the first click, and the window meant to join is made current
// before each one.
QAction* MenuItem(TMainForm& Form, const QString& Menu, const QString& Text) {
  for (QAction* top : Form.menuBar()->actions()) {
    if (top->text() != Menu || !top->menu()) continue;
    for (QAction* item : top->menu()->actions())
      if (item->text() == Text) return item;
  }
  return nullptr;
}

// Looks once through the lines received so far. The nick has to fill the space between the leading
// colon and the "!", so "favA" matches ":favA!user@host JOIN :#fav1" but not a line from "favAB".
bool Saw(const TRawIrcClient& Watcher, const std::string& Nick, const std::string& What) {
  for (const std::string& l : Watcher.Lines())
    if (l.rfind(":" + Nick + "!", 0) == 0 && l.find(What) != std::string::npos) return true;
  return false;
}
bool SeesFrom(TRawIrcClient& Watcher, const std::string& Nick, const std::string& What) {
  return WaitUntil([&] { return Saw(Watcher, Nick, What); }, 15000);
}

// The folder is selected first, because the second loop searches the rows that Channels holds
// after that. Column 0 is compared with the bare name, so the entry "#fav1 First" is found as
// "#fav1".
void Pick(TChannelsFolderWindow& W, const std::string& Folder, const std::string& Channel) {
  for (int i = 0; i < W.ChannelGroups->count(); ++i)
    if (W.ChannelGroups->item(i)->text().toStdString() == Folder) W.ChannelGroups->setCurrentRow(i);
  for (int i = 0; i < W.Channels->topLevelItemCount(); ++i)
    if (W.Channels->topLevelItem(i)->text(0).toStdString() == Channel)
      W.Channels->setCurrentItem(W.Channels->topLevelItem(i));
}

TEST(FavouritesE2E, FavouriteChannelsAreJoinedFromTheirFolderOnTheCurrentConnection) {
  TSettingsFolder folder;
  folder.Write("channels.ini",
               "[Groups]\nCount=2\n1=Fun\n2=Work\n[Fun]\nCount=2\n1=#fav1 First\n2=#fav2\n"
               "[Work]\nCount=1\n1=#fav3 Desk\n");
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()) && watcher.Register("watcher")) << server.Output();
  // The server relays a JOIN only to members of the channel, so the watcher must be in all three
  // before the clients join.
  for (const char* c : {"#fav1", "#fav2", "#fav3"}) {
    watcher.Send(std::string("JOIN ") + c);
    ASSERT_TRUE(watcher.WaitFor(LineContains(std::string("JOIN :") + c)));
  }

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  InstallProgram(*main);
  QPointer<TServerWindowForm> a = LoggedOnServerForm(*main, "favA", server.Port());
  ASSERT_TRUE(a) << server.Output();
  QPointer<TServerWindowForm> b = LoggedOnServerForm(*main, "favB", server.Port());
  ASSERT_TRUE(a && b) << server.Output();

  // The second window logged on last, so the first is made current explicitly.
  main->SelectWindowTab(a);
  QAction* item = MenuItem(*main, "&Tools", "&Favorite Channels...");
  ASSERT_NE(item, nullptr);
  item->trigger();
  QPointer<TChannelsFolderWindow> places = FavouriteChannelsWindow();
  ASSERT_TRUE(places);
  EXPECT_TRUE(places->isVisible());

  Pick(*places, "Fun", "#fav1");
  places->JoinBtn->click();
  EXPECT_TRUE(SeesFrom(watcher, "favA", " JOIN :#fav1")) << server.Output();

  // With the new channel window of the first connection current, its
  // connection joins.
  TMessageWindowForm* channel = nullptr;
  // The watcher can see the join before the client has opened its channel window, so the window is
  // waited for.
  ASSERT_TRUE(WaitUntil([&] {
    for (QWidget* w : main->MdiChildren())
      if (auto* f = dynamic_cast<TMessageWindowForm*>(w); f && f->Window().Target() == "#fav1") channel = f;
    return channel != nullptr;
  }));
  main->SelectWindowTab(channel);
  Pick(*places, "Fun", "#fav2");
  places->JoinBtn->click();
  EXPECT_TRUE(SeesFrom(watcher, "favA", " JOIN :#fav2")) << server.Output();

  // Another connection's window current: that one joins.
  main->SelectWindowTab(b);
  Pick(*places, "Work", "#fav3");
  places->JoinBtn->click();
  EXPECT_TRUE(SeesFrom(watcher, "favB", " JOIN :#fav3")) << server.Output();
  // A single look, taken after the expected joins have arrived, for one that went out on the wrong
  // connection.
  EXPECT_FALSE(Saw(watcher, "favB", " JOIN :#fav1") || Saw(watcher, "favA", " JOIN :#fav3"));

  // A second command shows the same window.
  item->trigger();
  EXPECT_EQ(FavouriteChannelsWindow(), places.data());
  places->CloseBtn->click();
  // Deferred deletion waits for an event loop that the test does not return to, so it is forced
  // here; the QPointer then turns null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(places);
  EXPECT_TRUE(prompts.Boxes.empty());

  RemoveConversationWindows(*main);
  main.reset();
  ProcessMessages();
}

}  // namespace
}  // namespace vemba::test
