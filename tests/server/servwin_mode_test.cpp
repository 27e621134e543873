// The user-mode dialog and the server window's Mode button: the boxes start
// from the window's mode flags, OK takes them and sets them on the server,
// Cancel leaves everything as it was.

#include "foundation/usermode_dialog.h"
#include "server/servwin_fixture.h"
#include "support/recording_help.h"
#include "server/servwin_form_fixture.h"
#include "server/ui/servwin_form.h"
#include "support/modal_answer.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vemba::test {
namespace {

void AnswerModeDialog(std::function<void(TUserModeDialog&)> Answer) { AnswerModal<TUserModeDialog>(Answer); }

TEST(UserModeDialog, CaptionsAndHelp) {
  ScriptedPrompts prompts;
  RecordingHelp help;
  TUserModeDialog d;
  EXPECT_EQ(d.ModeInvisible->text(), "Invisible on Server (+i)");
  EXPECT_EQ(d.ModeServerMsg->text(), "Receive Server Messages (+s)");
  EXPECT_EQ(d.ModeWallops->text(), "Wallops (+w)");
  EXPECT_EQ(d.HelpContext(), 60);
  d.HelpBtn->click();
  EXPECT_EQ(help.Contexts, std::vector<int>{60});
  EXPECT_TRUE(prompts.Boxes.empty());
  EXPECT_FALSE(d.isVisible());  // help leaves the dialog's result open
}

class ModeButton : public ServerFormTest {
 protected:
  void SetUp() override {
    ServerFormTest::SetUp();
    LogOn();
  }
};

TEST_F(ModeButton, TheDialogStartsFromTheFlagsAndOkSetsThemOnTheServer) {
  struct Case {
    bool I, S, W;        // the window's flags before
    bool ToI, ToS, ToW;  // the boxes as the user leaves them
    bool Ok;
    const char* Sent;  // what goes to the server
  } cases[] = {
      {false, false, false, true, false, false, true, "MODE me +i-sw\r\n"},
      {true, false, true, true, true, false, true, "MODE me +is-w\r\n"},
      {false, false, false, false, false, false, true, "MODE me -isw\r\n"},
      {true, true, true, true, true, true, true, "MODE me +isw\r\n"},
      {true, false, false, false, true, true, false, ""},
  };
  TServerWindow& s = Form->Server();
  ASSERT_TRUE(Form->ModeBtn->isEnabled());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sent);
    s.FModeInvisible = c.I;
    s.FModeServerMsg = c.S;
    s.FModeWallops = c.W;
    Links.back()->Sent.clear();
    bool seen[3] = {};
    AnswerModeDialog([&](TUserModeDialog& d) {
      seen[0] = d.ModeInvisible->isChecked();
      seen[1] = d.ModeServerMsg->isChecked();
      seen[2] = d.ModeWallops->isChecked();
      d.ModeInvisible->setChecked(c.ToI);
      d.ModeServerMsg->setChecked(c.ToS);
      d.ModeWallops->setChecked(c.ToW);
      (c.Ok ? d.OKBtn : d.CancelBtn)->click();
    });
    Form->ModeBtn->click();
    EXPECT_EQ(seen[0], c.I);
    EXPECT_EQ(seen[1], c.S);
    EXPECT_EQ(seen[2], c.W);
    EXPECT_EQ(Links.back()->Sent, c.Sent);
    EXPECT_EQ(s.FModeInvisible, c.Ok ? c.ToI : c.I);
    EXPECT_EQ(s.FModeServerMsg, c.Ok ? c.ToS : c.S);
    EXPECT_EQ(s.FModeWallops, c.Ok ? c.ToW : c.W);
  }
}

TEST_F(ModeButton, AWindowClosedWhileTheDialogIsOpenSendsNothingAndGoesAfterIt) {
  QPointer<TServerWindowForm> f = Form;
  AnswerModeDialog([&](TUserModeDialog& d) {
    // The window is closed from under the dialog (a /CLOSE of a timer, say).
    f->CloseWindow();
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(f.isNull());
    d.ModeInvisible->setChecked(true);
    d.OKBtn->click();
  });
  Form->ModeBtn->click();
  EXPECT_EQ(Links.back()->Sent.find("MODE"), std::string::npos);
  EXPECT_TRUE(WaitUntil(
      [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return f.isNull();
      },
      3000));
}

}  // namespace
}  // namespace vemba::test
