#pragma once
// A real main window with the conversation windows installed and one
// server window form in its frame, logged on over a scripted connection:
// the test feeds server lines and reads what went out.

#include "channels/ui/childwin_form.h"
#include "foundation/proxy.h"
#include "server/servwin_fixture.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "shell/ui/mainconn.h"
#include "textview/ui/txtscrol.h"

#include "main_windows_fixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vemba {

namespace test {

// Logs Server on as "me" over the link its connect button opens (the
// newest of Links).
inline void LogOnOverFakeLink(TServerWindowForm& Server, std::vector<std::shared_ptr<FakeLinkState>>& Links) {
  TServerWindow& s = Server.Server();
  s.FNick = "me";
  s.FUserName = "user";
  s.FRealName = "Real";
  s.ConnectionText = "irc.test.local";
  PumpFor(10);
  Server.ConnectBtn->click();
  ASSERT_FALSE(Links.empty());
  Links.back()->Connected = true;
  Links.back()->Events.OnConnect();
  Links.back()->Inbound += ":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End of MOTD\r\n";
  Links.back()->Events.OnRead();
  ProcessMessages();
  ASSERT_TRUE(s.FLoggedOn);
}

// Frees the main window and undoes what the program's windows installed.
inline void FreeProgramWindows(std::unique_ptr<TMainForm>& Form) {
  if (Form) RemoveConversationWindows(*Form);
  Form.reset();
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetServerWindowForms({});
  SetServerLinkFactory(nullptr);
  SocksSettings = TSocksSettings{};
}

}  // namespace test

class ConversationFormsInMain : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    test::UseFakeLinks(Links);
    CreateForm();
    InstallConversationWindows(*Form);
    Server = CreateServerWindowForm(*Form, ProfileFile);
    test::LogOnOverFakeLink(*Server, Links);
  }
  void TearDown() override {
    test::FreeProgramWindows(Form);
    MainWindowFixture::TearDown();
  }

  void Receive(const std::string& Bytes) {
    Links.back()->Inbound += Bytes;
    Links.back()->Events.OnRead();
    ProcessMessages();
  }
  std::string Sent() const { return Links.back()->Sent; }
  // The conversation window form of Target in the frame, or null.
  TMessageWindowForm* Conversation(const std::string& Target) const {
    for (QWidget* w : Form->MdiChildren())
      if (auto* f = dynamic_cast<TMessageWindowForm*>(w); f && f->Window().Target() == Target) return f;
    return nullptr;
  }
  int TabOf(QWidget* W) const { return Form->WindowTabs->IndexOfObject(W); }
  QString TabText(QWidget* W) const { return Form->WindowTabs->tabText(TabOf(W)); }
  void Activate(QWidget* W) {
    QApplication::setActiveWindow(Form.get());
    Form->BringWindowToFront(W);
    test::PumpFor(10);
  }
  static bool Shows(TMessageWindowForm& F, const std::string& Text) {
    for (int i = 0; i < F.TextScroller1->TextCount(); ++i)
      if (F.TextScroller1->Text(i).find(Text) != std::string::npos) return true;
    return false;
  }

  // A PART for Channel went out.
  bool PartIssued(const std::string& Channel) const {
    return Sent().find("PART " + Channel) != std::string::npos;
  }

  test::ScriptedPrompts Prompts;
  std::vector<std::shared_ptr<test::FakeLinkState>> Links;
  // The server window's profile (set before SetUp; empty: none).
  std::string ProfileFile;
  TServerWindowForm* Server = nullptr;
};

}  // namespace vemba
