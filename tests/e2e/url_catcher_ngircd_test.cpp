// The URL catcher the user's way, in the program's main window against a
// real ngircd: a peer's line in a channel is caught and listed, the list is
// kept in [URLList], and the Tools item, a double click, /LOADURL and a
// click on an address start the browser (a stand-in script that records
// its arguments) with the address as its one argument.

#include "app/install.h"
#include "e2e_windows.h"
#include "platform/profile.h"
#include "server/ui/servwin_form.h"
#include "services/ui/url_catcher.h"
#include "services/ui/url_install.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vemba::test {
namespace {

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < Text.size()) {
    std::size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    out.push_back(Text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

TEST(UrlCatcherE2E, APeersAddressIsCaughtListedKeptAndOpened) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient peer;
  ASSERT_TRUE(peer.Connect(server.Port()) && peer.Register("peer")) << server.Output();
  peer.Send("JOIN #web");
  ASSERT_TRUE(peer.WaitFor(LineContains("JOIN")));

  // The stand-in browser: one line per argument, after their count.
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString();
  const std::string browser = dir + "/browser.sh";
  WriteFileBytes(browser, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> " + dir +
                              "/args.txt\n");
  ::chmod(browser.c_str(), 0755);
  const std::string args = dir + "/args.txt";

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  CreateStartupForms(*main);
  InstallProgram(*main);
  EXPECT_EQ(UrlCatcherWindow(), nullptr) << "not catching: built when first shown";

  // Tools > World Wide Web Links... builds and shows it.
  QAction* item = nullptr;
  for (QAction* a : main->Tools1->actions())
    if (a->text() == QStringLiteral("&World Wide Web Links...")) item = a;
  ASSERT_NE(item, nullptr);
  item->trigger();
  TUrlCatcher* catcher = UrlCatcherWindow();
  ASSERT_NE(catcher, nullptr);
  EXPECT_TRUE(catcher->isVisible());
  catcher->OptionsBtn->click();
  catcher->EnableCatcher->setChecked(true);
  catcher->BrowserName->setText(QString::fromStdString(browser));
  catcher->OptionsBtn->click();

  QPointer<TServerWindowForm> form = LoggedOnServerForm(*main, "catcher", server.Port());
  ASSERT_TRUE(form) << server.Output();
  TServerWindow& s = form->Server();
  s.ProcessCommand(&s, "/join #web");
  ASSERT_TRUE(peer.WaitFor(LineContains(":catcher!"), 5000));
  peer.Send(
      "PRIVMSG #web :look at http://one.example/a.htm and http://two.example/ or ftp://files.example/x.zip");
  ASSERT_TRUE(WaitUntil([&] { return catcher->UrlListBox->count() == 2; }, 5000));
  EXPECT_EQ(catcher->UrlListBox->item(0)->text(), QStringLiteral("*http://one.example/a.htm"));
  EXPECT_EQ(catcher->UrlListBox->item(1)->text(), QStringLiteral("*ftp://files.example/x.zip"));

  // A double click opens it and takes its mark away.
  catcher->UrlListBox->setCurrentRow(0);
  catcher->UrlListBoxDblClick();
  EXPECT_EQ(catcher->UrlListBox->item(0)->text(), QStringLiteral("http://one.example/a.htm"));
  ASSERT_TRUE(WaitUntil([&] { return Lines(ReadFileBytes(args)).size() >= 2; }, 5000));
  EXPECT_EQ(Lines(ReadFileBytes(args)), (std::vector<std::string>{"1", "http://one.example/a.htm"}));

  // /LOADURL typed, and a click on an address in the status view.
  s.ProcessCommand(&s, "/loadurl http://two.example/b c");
  s.ProcessCommand(&s, "/loadurl -http://evil/");
  form->TextScroller1URLClick("http://three.example/", nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Lines(ReadFileBytes(args)).size() >= 4; }, 5000));
  PumpFor(200);
  EXPECT_EQ(Lines(ReadFileBytes(args)),
            (std::vector<std::string>{"1", "http://one.example/a.htm", "1", "http://two.example/b", "1",
                                      "http://three.example/"}))
      << "an address reaches the browser as one argument, up to its first blank";

  // Kept at the end of the run; the never-opened one is purged.
  main.reset();
  ResetProfileCache();
  TIniFile ini(UtilityIniName);
  EXPECT_EQ(ini.ReadString("URLList", "urlCount", ""), "1");
  EXPECT_EQ(ini.ReadString("URLList", "url1", ""), "http://one.example/a.htm");
  EXPECT_EQ(ini.ReadString("URLOptions", "urlEnabled", ""), "true");
  ProcessMessages();
  RemoveUtilityIni();
}

}  // namespace
}  // namespace vemba::test
