// The links tree against real peers: two ngircd servers linked on loopback,
// /links typed in the status window's command line; and a scripted server
// whose LINKS reply loops back on itself.

#include "app/install.h"
#include "e2e_windows.h"
#include "server/ui/linktree.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace vemba::test {
namespace {

// Drives /links from a typed command to the finished tree window and checks the tree as text.
// AddOutline and Outline flatten the tree widget depth first into one string per server, indented
// two spaces per level, so one comparison covers both names and nesting. The fixture installs the
// program into a shown main window before a test makes a form on it. LoggedOnForm only starts the
// connection, so a test waits for FLoggedOn before it calls Type.
void AddOutline(const QTreeWidgetItem* Item, int Depth, std::vector<std::string>& Lines) {
  Lines.push_back(std::string(size_t(Depth) * 2, ' ') + Item->text(0).toStdString());
  for (int i = 0; i < Item->childCount(); ++i) AddOutline(Item->child(i), Depth + 1, Lines);
}
std::vector<std::string> Outline(const TLinkWindow& W) {
  std::vector<std::string> lines;
  for (int i = 0; i < W.LinkOutline->topLevelItemCount(); ++i)
    AddOutline(W.LinkOutline->topLevelItem(i), 0, lines);
  return lines;
}

// Replaces the command line's text, then delivers Return with sendEvent, which is synchronous: the
// edit's key handling has run by the time this returns.
void Type(TServerWindowForm& Form, const QString& Line) {
  Form.CmdLineEdit->setPlainText(Line);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(Form.CmdLineEdit, &enter);
}

class LinkTreeE2E : public ::testing::Test {
 protected:
  // Declared first, so the settings folder exists before Main is built and is removed last.
  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
  std::unique_ptr<TMainForm> Main = ShownMainForm();
  void SetUp() override { InstallProgram(*Main); }
  void TearDown() override {
    Main->MdiArea()->closeAllSubWindows();
    ProcessMessages();
    // Runs the deletions that deleteLater has queued while Main still exists; plain event
    // processing outside a running event loop can leave them pending.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main.reset();
    ProcessMessages();
  }
  // Returns right after the click, before any log-on. The QPointer turns null if the form is
  // deleted meanwhile, which is why the waits test form first.
  QPointer<TServerWindowForm> LoggedOnForm(int Port) {
    QPointer<TServerWindowForm> form = CreateServerWindowForm(*Main, "");
    SetLocalUser(form->Server(), "linker", Port);
    form->ConnectBtn->click();
    return form;
  }
};

TEST_F(LinkTreeE2E, LinksOfTwoLinkedServersOpenTheTreeWithBothInPlace) {
  TNgircdFixture hub, leaf;
  ASSERT_TRUE(StartLinkedNgircds(hub, leaf)) << hub.Output() << leaf.Output();
  QPointer<TServerWindowForm> form = LoggedOnForm(hub.Port());
  ASSERT_TRUE(WaitUntil([&] { return form && form->Server().FLoggedOn; }, 15000)) << hub.Output();

  Type(*form, QStringLiteral("/links"));
  TLinkWindow* window = nullptr;
  // The assignment inside the condition leaves window set once the wait succeeds.
  ASSERT_TRUE(WaitUntil([&] { return form && (window = form->findChild<TLinkWindow*>()); }, 10000))
      << StatusText(*form);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Outline(*window), (std::vector<std::string>{"irc.hub.local", "  irc.leaf.local"}));
  // Making the leaf the current item is what fills the labels; the hop count is expected with its
  // colon, ":1".
  window->LinkOutline->setCurrentItem(window->LinkOutline->topLevelItem(0)->child(0));
  EXPECT_EQ(window->HopCountLabel->text(), ":1");
  EXPECT_EQ(window->ServerInfoLabel->text(), "VEMBA32 test server");
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(LinkTreeE2E, ACyclicLinksReplyFromAScriptedServerGivesATreeNotAHang) {
  TScriptedIrcServer server;
  ASSERT_TRUE(server.Listen());
  QPointer<TServerWindowForm> form = LoggedOnForm(server.Port());
  ASSERT_TRUE(server.WaitForClient());
  ASSERT_TRUE(server.WaitFor(LineCommandIs("USER")));
  // Sent only after USER has arrived; these two numerics are the whole log-on the client gets
  // here.
  server.Replay({":evil 001 linker :Welcome", ":evil 376 linker :End"});
  ASSERT_TRUE(WaitUntil([&] { return form && form->Server().FLoggedOn; }));

  Type(*form, QStringLiteral("/links"));
  ASSERT_TRUE(server.WaitFor(LineCommandIs("LINKS")));
  // Servers that name each other, one that names itself, the own server
  // twice, and a ring of a thousand.
  std::vector<std::string> replies = {":evil 364 linker a.evil b.evil :1 A",
                                      ":evil 364 linker b.evil a.evil :1 B",
                                      ":evil 364 linker self.evil self.evil :1 Self"};
  // Each server names the next and the modulo closes the ring: r0 names r1, and r999 names r0.
  for (int i = 0; i < 1000; ++i)
    replies.push_back(":evil 364 linker r" + std::to_string(i) + ".evil r" + std::to_string((i + 1) % 1000) +
                      ".evil :2 ring");
  replies.push_back(":evil 364 linker evil evil :0 Home");
  replies.push_back(":evil 364 linker evil evil :0 Home again");
  replies.push_back(":evil 365 linker * :End of LINKS list");
  server.Replay(replies);

  TLinkWindow* window = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return form && (window = form->findChild<TLinkWindow*>()); }, 20000));
  const std::vector<std::string> tree = Outline(*window);
  // a, b and self make 3, the ring 1000 and the server's own name 1, so 1004 lines.
  EXPECT_EQ(tree.size(), 1004u) << "every server once";
  EXPECT_EQ(tree.front(), "evil");
  std::vector<std::string> names;
  // Indentation is stripped so that a name repeated at another depth still counts as a duplicate;
  // sorting brings equal names together, since std::unique compares only neighbours.
  for (const std::string& line : tree) names.push_back(line.substr(line.find_first_not_of(' ')));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());

  // The window still answers its server.
  server.Send("PING :still-there");
  EXPECT_TRUE(server.WaitFor(LineContains("PONG"), 10000));
}

}  // namespace
}  // namespace vemba::test
