/*
 * Drives a real window form through a fake link, so that a test can play the server: bytes added
 * to the link's Inbound and announced with OnRead are what the server says, and Sent holds what
 * the window answers. LogOn has to come before Receive, because pressing the connect button is
 * what puts a link into Links. After a reconnect, Link() means the newest connection.
 */
#pragma once
// A server window form in an MDI area over fake connections, set up to log
// on as "me" to irc.test.local.

#include "server/servwin_fixture.h"
#include "server/ui/servwin_form.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vemba::test {

class ServerFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetServerHost(&Host);
    UseFakeLinks(Links);
    Area.resize(AreaSize);
    Area.show();
    Form = TServerWindowForm::CreateServerWindow(&Area, "");
    TServerWindow& s = Form->Server();
    s.FNick = "me";
    s.FUserName = "user";
    s.FRealName = "Real";
    s.ConnectionText = "irc.test.local";
  }
  // Form is a QPointer and reads null if the test has already destroyed the window. Deferred
  // deletions are sent by hand because processing events outside an event loop leaves them queued,
  // and the form should be gone before the host is taken away.
  void TearDown() override {
    if (Form) Form->Server().FRegistered = false;
    Area.closeAllSubWindows();
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetServerLinkFactory(nullptr);
    SetServerHost(nullptr);
  }
  FakeLinkState& Link() { return *Links.back(); }
  void Receive(const std::string& Bytes) {
    Link().Inbound += Bytes;
    Link().Events.OnRead();
  }
  // A failed assertion in here ends LogOn but not the test that called it.
  void LogOn() {
    Form->Server().ConnectBtnClick();
    Link().Connected = true;
    Link().Events.OnConnect();
    Receive(":irc.test.local 001 me :Welcome\r\n:irc.test.local 376 me :End\r\n");
    ASSERT_TRUE(Form->Server().FLoggedOn);
    Link().Sent.clear();
  }

  QSize AreaSize{800, 600};
  ScriptedPrompts Prompts;
  RecordingHost Host;
  std::vector<std::shared_ptr<FakeLinkState>> Links;
  QMdiArea Area;
  QPointer<TServerWindowForm> Form;
};

}  // namespace vemba::test
