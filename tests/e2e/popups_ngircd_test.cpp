// The user's popups in the program against a real ngircd: the popup files
// in the settings folder become items of the names list's and the status
// view's menus; a names-list item with "$1" runs for the selected nicks,
// a status-view item runs its command, and an item saved in the popup
// editor (Tools > Popups...) appears in the open channel window at once.

#include "app/install.h"
#include "automation/ui/popup_form.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/names_model.h"
#include "channels/ui/names_view.h"
#include "e2e_windows.h"
#include "platform/paths.h"
#include "support/modal_answer.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// The user item of Menu (or of one of its user submenus) with that caption.
QAction* UserItem(const QMenu* Menu, const QString& Caption) {
  for (QAction* a : Menu->actions()) {
    if (!a->objectName().startsWith("UserPopup")) continue;
    if (a->text() == Caption) return a;
    if (a->menu())
      if (QAction* inner = UserItem(a->menu(), Caption)) return inner;
  }
  return nullptr;
}

TMessageWindowForm* ChannelForm(TMainForm& Main, const std::string& Channel) {
  for (QWidget* w : Main.MdiChildren())
    if (auto* form = dynamic_cast<TMessageWindowForm*>(w); form && form->Window().Target() == Channel)
      return form;
  return nullptr;
}

TEST(PopupsE2E, NamesListAndStatusViewItemsRunAndAnEditorSaveReachesTheOpenWindow) {
  WriteFileBytes(ProgramFolder() + "/popups.irc", "-\r\nGreet:/msg $1 hello $1|/msg $2 hello $2\r\n");
  WriteFileBytes(ProgramFolder() + "/servpop.irc",
                 "-\r\nPeers\r\n.Ask peer:/msg peer from the status view\r\n");

  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient peer, pal;
  ASSERT_TRUE(peer.Connect(server.Port()) && peer.Register("peer")) << server.Output();
  ASSERT_TRUE(pal.Connect(server.Port()) && pal.Register("pal")) << server.Output();
  peer.Send("JOIN #pop");
  pal.Send("JOIN #pop");
  ASSERT_TRUE(pal.WaitFor(LineContains("JOIN"), 5000));

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  CreateStartupForms(*main);
  InstallProgram(*main);
  QPointer<TServerWindowForm> form = LoggedOnServerForm(*main, "popper", server.Port());
  ASSERT_TRUE(form) << server.Output();
  TServerWindow& s = form->Server();

  // The status view's item, in its submenu.
  QAction* ask = UserItem(form->ServerControlMenu, "Ask peer");
  ASSERT_NE(ask, nullptr);
  ask->trigger();
  ASSERT_TRUE(peer.WaitFor(LineContains("PRIVMSG peer :from the status view"), 5000)) << server.Output();

  s.ProcessCommand(&s, "/join #pop");
  TMessageWindowForm* chan = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        chan = ChannelForm(*main, "#pop");
        return chan && chan->Window().NamesList.Count() == 3;
      },
      10000))
      << server.Output();

  // Two of the three members selected: "$1" and "$2" are their nicks.
  for (const char* nick : {"pal", "peer"})
    chan->NamesList->selectionModel()->select(chan->NamesModel->index(chan->Window().FindNick(nick)),
                                              QItemSelectionModel::Select);
  QAction* greet = UserItem(chan->ListBoxPopupMenu, "Greet");
  ASSERT_NE(greet, nullptr);
  greet->trigger();
  ASSERT_TRUE(pal.WaitFor(LineContains("PRIVMSG pal :hello pal"), 5000)) << server.Output();
  ASSERT_TRUE(peer.WaitFor(LineContains("PRIVMSG peer :hello peer"), 5000)) << server.Output();

  // Tools > Popups...: a new names-list item saved reaches the open window.
  QAction* popups = nullptr;
  for (QAction* a : main->Tools1->actions())
    if (a->text() == "&Popups...") popups = a;
  ASSERT_NE(popups, nullptr);
  AnswerModal<TPopupForm>([](TPopupForm& F) {
    F.PopupTabs->setCurrentIndex(1);
    F.ChannelNamesListDef->appendPlainText("Whisper:/notice $1 psst|/notice $2 psst");
    F.SaveBtn->click();
  });
  popups->trigger();
  EXPECT_EQ(ReadFileBytes(ProgramFolder() + "/popups.bak"),
            "-\r\nGreet:/msg $1 hello $1|/msg $2 hello $2\r\n");
  QAction* whisper = UserItem(chan->ListBoxPopupMenu, "Whisper");
  ASSERT_NE(whisper, nullptr);
  EXPECT_NE(UserItem(chan->ListBoxPopupMenu, "Greet"), nullptr);
  whisper->trigger();
  ASSERT_TRUE(pal.WaitFor(LineContains("NOTICE pal :psst"), 5000)) << server.Output();

  // The program ends as the user ends it, with members still selected.
  main->close();
  ProcessMessages();
  main.reset();
  ProcessMessages();
  server.Stop();
}

}  // namespace
}  // namespace vemba::test
