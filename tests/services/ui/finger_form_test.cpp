// The finger window through its own widgets: the buttons start the
// operations on the combo's text, the state label and the buttons follow
// the busy state, a second request gets the busy message in the window's
// view, the combo holds the history, and the Tools menu shows the window.

#include "services/ui/finger_form.h"

#include "app/install.h"
#include "shell/ui/main.h"
#include "support/peer_process.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "textview/ui/txtscrol.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace vemba {
namespace {

using test::WaitUntil;

bool ViewHas(TTextScroller* View, const std::string& Text) {
  for (const TDisplayLine& line : JoinLogicalLines(View->Model().Lines(), 0, View->TextCount() - 1))
    if (line.Text.find(Text) != std::string::npos) return true;
  return false;
}

TEST(FingerFormTest, TheButtonsFingerAndLookUpTheComboTextAndTheHistoryFillsTheCombo) {
  test::TSettingsFolder folder;
  // A peer that answers one query slowly, so that the busy state shows.
  int port = 0;
  const int listener = test::ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  std::thread peer([listener] {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    char c;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string reply = "Login: joe\r\n";
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(fd);
  });

  TMainForm form;
  CreateStartupForms(form);
  InstallProgram(form);
  EXPECT_EQ(FingerClient, nullptr) << "built when first shown";
  auto* item = form.Tools1->findChild<QAction*>(QStringLiteral("FingerClient1"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("&Finger Client..."));
  EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F")));
  item->trigger();
  ASSERT_NE(FingerClient, nullptr);
  TFingerClient& w = *FingerClient;
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Finger & DNS Lookup"));
  EXPECT_GE(form.WindowTabs->IndexOfObject(&w), 0) << "shown, it has its tab";
  EXPECT_EQ(w.SocketInfoLabel->text(), QStringLiteral("Idle"));

  w.Session().Port = static_cast<std::uint16_t>(port);
  w.FingerAddressCombo->setEditText(QStringLiteral("Joe@127.0.0.1"));
  w.FingerBtn->click();
  EXPECT_FALSE(w.FingerBtn->isEnabled());
  EXPECT_FALSE(w.DnsBtn->isEnabled());
  EXPECT_TRUE(w.ClearBtn->isEnabled());
  // The DNS operation while the finger runs: refused in the window's own view.
  w.DnsBtnClick();
  EXPECT_TRUE(ViewHas(w.TextScroller1, "Busy... wait for process to finish."));
  ASSERT_TRUE(WaitUntil([&] { return w.FingerBtn->isEnabled(); }, 10000));
  peer.join();
  ::close(listener);
  EXPECT_TRUE(ViewHas(w.TextScroller1, "Login: joe"));
  EXPECT_TRUE(ViewHas(w.TextScroller1, "Process Complete"));
  EXPECT_EQ(w.SocketInfoLabel->text(), QStringLiteral("Idle"));
  ASSERT_GE(w.FingerAddressCombo->count(), 1);
  EXPECT_EQ(w.FingerAddressCombo->itemText(0), QStringLiteral("joe@127.0.0.1"));

  w.FingerAddressCombo->setEditText(QStringLiteral("127.0.0.1"));
  w.DnsBtn->click();
  EXPECT_TRUE(ViewHas(w.TextScroller1, "Name: localhost"));
  w.ClearBtn->click();
  EXPECT_EQ(w.TextScroller1->TextCount(), 0);
  w.hide();
  EXPECT_LT(form.WindowTabs->IndexOfObject(&w), 0) << "hidden, the tab goes";
}

TEST(FingerFormTest, TheHistoryIsKeptInTheUtilitySettingsAcrossRuns) {
  test::TSettingsFolder folder;
  folder.Write("DIVODEVE.INI", "[Finger]\r\nfngrCount=2\r\nfngr1=a@b\r\nfngr2=c@d\r\n");
  {
    TFingerClient w;
    ASSERT_EQ(w.FingerAddressCombo->count(), 2);
    EXPECT_EQ(w.FingerAddressCombo->itemText(1), QStringLiteral("c@d"));
    w.Session().SetHistory({"new@host", "a@b"});
  }
  FlushPrivateProfile("DIVODEVE.INI");
  ResetProfileCache();
  TFingerClient again;
  ASSERT_EQ(again.FingerAddressCombo->count(), 2);
  EXPECT_EQ(again.FingerAddressCombo->itemText(0), QStringLiteral("new@host"));
}

}  // namespace
}  // namespace vemba
