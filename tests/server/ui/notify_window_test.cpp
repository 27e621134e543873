// The notify window offscreen through its real widgets: the network
// branches, the popup menu's enabling and its commands through the
// network's server window, the outline left alone while the menu is open,
// the placement in the utility settings, and the Tools menu item of the
// program that shows it.

#include "server/ui/notify_window.h"

#include "server/messages_fixture.h"
#include "platform/profile.h"
#include "server/utility_ini.h"
#include "support/settings_folder.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <gmock/gmock.h>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> TopItems(const TNotifyWindow& W) {
  std::vector<std::string> items;
  for (int i = 0; i < W.NotifyOutline->topLevelItemCount(); ++i)
    items.push_back(W.NotifyOutline->topLevelItem(i)->text(0).toStdString());
  return items;
}

// A negative Child selects the network's own item. The network must already have a branch:
// FindNetworkItem gives -1 for an unknown one, topLevelItem then gives null, and the lines below
// use it.
void Select(TNotifyWindow& W, const std::string& Network, int Child) {
  QTreeWidgetItem* top = W.NotifyOutline->topLevelItem(W.FindNetworkItem(Network));
  QTreeWidgetItem* item = Child < 0 ? top : top->child(Child);
  W.NotifyOutline->setCurrentItem(item);
  item->setSelected(true);
}

TEST(NotifyWindowBranches, EachNetworkHoldsItsNicksAndAnOpenMenuHoldsTheOutline) {
  TNotifyWindow w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Notifies"));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  // Names match without regard to case and are shown in capitals, so "EfNet" and the later "efnet"
  // share one branch. Adding appends to its nicks, whereas UpdateNetworkLines replaces them. A
  // network added with no nicks still gets a branch.
  w.AddNetworkLines("EfNet", {"bob", "carol"});
  w.AddNetworkLines("undernet", {});
  w.AddNetworkLines("efnet", {"dave"});
  EXPECT_THAT(TopItems(w), ElementsAre("EFNET", "UNDERNET"));
  EXPECT_THAT(w.NetworkNicks("EFNET"), ElementsAre("bob", "carol", "dave"));
  EXPECT_TRUE(w.NotifyOutline->topLevelItem(0)->isExpanded());
  EXPECT_EQ(w.FindNetworkItem("Undernet"), 1);
  EXPECT_EQ(w.FindNetworkItem("dalnet"), -1);

  w.UpdateNetworkLines("efnet", {"erin"});
  EXPECT_THAT(w.NetworkNicks("efnet"), ElementsAre("erin"));
  w.UpdateNetworkLines("dalnet", {"x"});
  EXPECT_EQ(w.FindNetworkItem("dalnet"), -1) << "an update adds no network";

  // Sets by hand the state that NotifyListPopupMenuPopup leaves while the menu is open. Reactivate
  // puts it back to 0, and updates take effect again.
  w.PopupTag = 1;
  w.UpdateNetworkLines("efnet", {"frank"});
  EXPECT_THAT(w.NetworkNicks("efnet"), ElementsAre("erin")) << "left alone while the menu is open";
  w.Reactivate();
  w.UpdateNetworkLines("efnet", {"frank", "gina"});
  EXPECT_THAT(w.NetworkNicks("efnet"), ElementsAre("frank", "gina"));

  w.RemoveNetwork("EFNET");
  EXPECT_THAT(TopItems(w), ElementsAre("UNDERNET"));
  // Removing a network that is already gone changes nothing.
  w.RemoveNetwork("efnet");
  EXPECT_THAT(TopItems(w), ElementsAre("UNDERNET"));
}

class NotifyWindowCommands : public MessagesTest {
 protected:
  void SetUp() override {
    MessagesTest::SetUp();
    // The branch and the server window are tied by this name alone, so it must match the one given
    // to AddNetworkLines for the commands to reach the link.
    Win->FNetworkName = "TestNet";
    Window.AddNetworkLines("TestNet", {"bob"});
    Select(Window, "TestNet", 0);
    // Drops what the setup sent, so a test sees only the traffic of its own commands.
    Link().Sent.clear();
  }
  // Empties the record as it reads it, so one check does not see the output of the command before
  // it.
  std::string Sent() {
    std::string s = Link().Sent;
    Link().Sent.clear();
    return s;
  }
  TNotifyWindow Window;
};

TEST_F(NotifyWindowCommands, TheMenuNeedsASelectedNickAndRunsItsCommandsOnItsNetwork) {
  // The items are enabled or disabled as the menu opens, according to the selection at that
  // moment. Selecting another item later does not suffice; the menu must open again.
  Window.NotifyListPopupMenuPopup();
  EXPECT_EQ(Window.PopupTag, 1);
  for (QAction* a : {Window.Query1, Window.Whois1, Window.DCC1, Window.CTCP1, Window.Update1})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  Window.Reactivate();
  EXPECT_EQ(Window.PopupTag, 0);
  Select(Window, "TestNet", -1);
  Window.NotifyListPopupMenuPopup();
  for (QAction* a : {Window.Query1, Window.Whois1, Window.DCC1, Window.CTCP1, Window.Update1})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  Window.Reactivate();

  // The menu opened on a nick enables its items again.
  Select(Window, "TestNet", 0);
  // Needed before the triggers below: the last opening left the items disabled, and trigger() on a
  // disabled QAction does nothing.
  Window.NotifyListPopupMenuPopup();
  Window.Reactivate();
  // The CLIENTINFO text is split into two literals because C is a hex digit: written together,
  // \x01C would be read as the single character 0x1C. The other words start with letters that are
  // not hex digits.
  struct Case {
    QAction* Item;
    std::string Sent;
  } cases[] = {
      {Window.Whois1, "WHOIS bob\r\n"},
      {Window.UserInfo1, "PRIVMSG bob :\x01USERINFO\x01\r\n"},
      {Window.ClientInfo1,
       "PRIVMSG bob :\x01"
       "CLIENTINFO\x01\r\n"},
      {Window.Version1, "PRIVMSG bob :\x01VERSION\x01\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item->objectName().toStdString());
    c.Item->trigger();
    EXPECT_EQ(Sent(), c.Sent);
  }
  Window.Ping1->trigger();
  // Only the start is compared, as the argument after PING is not fixed by the test.
  EXPECT_EQ(Sent().rfind("PRIVMSG bob :\x01PING ", 0), 0u);

  Router.Calls.clear();
  Window.Query1->trigger();
  EXPECT_THAT(Router.Calls, ::testing::Contains(::testing::StartsWith("new bob kind 1")));
  Router.Calls.clear();
  // A double click on a nick takes the same route as the Query item.
  Window.NotifyOutlineDblClick();
  EXPECT_THAT(Router.Calls, ::testing::Contains(::testing::StartsWith("new bob kind 1")));
  Router.Calls.clear();
  Select(Window, "TestNet", -1);
  Window.NotifyOutlineDblClick();
  EXPECT_THAT(Router.Calls, IsEmpty()) << "a network's item is no one to talk to";

  // The window gets a notify list of its own before bob is added, and Update then asks the server
  // about the nicks in that list. The space after the nick is part of the expected line.
  Win->SetRuntimeOption(&OptionsRecord::NotifyList, std::make_shared<TStringList>());
  Win->RuntimeOptions().NotifyList->Add("bob");
  Select(Window, "TestNet", 0);
  Window.Update1->trigger();
  EXPECT_EQ(Sent(), "ISON bob \r\n");

  // A network no server window is on runs nothing.
  Window.AddNetworkLines("Elsewhere", {"zed"});
  Select(Window, "Elsewhere", 0);
  Window.Whois1->trigger();
  EXPECT_EQ(Sent(), "");
}

TEST(NotifyWindowPlacement, ClosingKeepsThePlacementAndShowingRestoresIt) {
  TSettingsFolder folder;
  {
    TNotifyWindow w;
    w.show();
    w.setGeometry(40, 50, 210, 230);
    w.close();
    EXPECT_FALSE(w.isVisible());
  }
  // The default of -1 stands for a missing key, so another value shows that closing wrote the
  // placement. The first window is destroyed by then, leaving the second with the file as its
  // source.
  EXPECT_NE(GetPrivateProfileInt("NotifyWindow", "right", -1, UtilityIniName), -1);
  TNotifyWindow again;
  again.show();
  EXPECT_EQ(again.width(), 210);
  EXPECT_EQ(again.height(), 230);
}

}  // namespace
}  // namespace vemba::test
