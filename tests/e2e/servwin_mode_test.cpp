// The Mode button of a server window against a real ngircd on 127.0.0.1:
// the user-mode dialog's OK sets the chosen modes on the server, and the
// server's replies set the window's flags.

#include "e2e_windows.h"
#include "foundation/usermode_dialog.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "support/modal_answer.h"
#include "support/ngircd_fixture.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

TEST(ServerWindowModeE2E, OkSetsTheModesOnTheServerAndItsRepliesSetTheFlags) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  ScriptedPrompts prompts;
  QMdiArea area;
  QPointer<TServerWindowForm> form = LocalServerForm(area, "modeuser", server.Port());
  TServerWindow& s = form->Server();
  form->ConnectBtn->click();
  auto shows = [&](const std::string& Text) { return StatusShows(*form, Text); };
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << server.Output();
  ASSERT_TRUE(form->ModeBtn->isEnabled());
  EXPECT_FALSE(s.FModeInvisible);

  AnswerModal<TUserModeDialog>([](TUserModeDialog& d) {
    d.ModeInvisible->setChecked(true);
    d.OKBtn->click();
  });
  form->ModeBtn->click();
  // The server confirms the change it made (a MODE for the own nick).
  EXPECT_TRUE(WaitUntil([&] { return shows("Your client mode is modified +i"); }, 5000));

  // Asked again, the server's 221 reply alone sets the flags.
  s.FModeInvisible = false;
  s.ProcessCommand(&s, "/MODE modeuser");
  EXPECT_TRUE(WaitUntil([&] { return s.FModeInvisible; }, 5000));
  EXPECT_FALSE(s.FModeServerMsg);
  EXPECT_FALSE(s.FModeWallops);

  area.closeAllSubWindows();
  EXPECT_TRUE(WaitUntil(
      [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
      },
      3000));
}

}  // namespace
}  // namespace vemba::test
