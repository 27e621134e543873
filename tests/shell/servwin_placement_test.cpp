// The server window keeps its place in section "ServerWindow" of its
// profile file: a window moved and closed (or refused closing) leaves its
// place there, and the next window for that profile comes back to it.

#include "platform/paths.h"
#include "platform/profile.h"
#include "server/servwin_fixture.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"

#include "main_windows_fixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace vemba {
namespace {

class ServerWindowPlacement : public test::MainWindowFixture {
 protected:
  // The fake links are set up before any server window exists, so no window connects through a
  // real one. The old profile goes before its cache is reset, so each test starts without a saved
  // place.
  void SetUp() override {
    MainWindowFixture::SetUp();
    test::UseFakeLinks(Links);
    Profile = ProgramFolder() + "placement.ini";
    std::remove(Profile.c_str());
    ResetProfileCache();
    CreateForm();
    Area.resize(900, 700);
    Area.show();
  }
  // Closing a server window writes its place, so the windows in both hosts must be gone before the
  // profile is removed; otherwise the file would come back. The fake link factory also stays in
  // place until then.
  void TearDown() override {
    Area.closeAllSubWindows();
    Form.reset();
    ProcessMessages();
    // Processing events alone does not reliably deliver deferred deletes outside a running event
    // loop, so they are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetServerLinkFactory(nullptr);
    std::remove(Profile.c_str());
    ResetProfileCache();
    MainWindowFixture::TearDown();
  }
  // The form's parent is its MDI frame, which carries the geometry. The result is null when the
  // form is not hosted in one.
  static QMdiSubWindow* SubOf(TServerWindowForm* F) {
    return qobject_cast<QMdiSubWindow*>(F->parentWidget());
  }
  // Delivers the deferred deletes on every poll until the QPointer clears itself, or gives up
  // after three seconds and returns false.
  static bool Gone(QPointer<TServerWindowForm>& F) {
    return test::WaitUntil(
        [&] {
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return F.isNull();
        },
        3000);
  }
  // The file holds right and bottom as the edges just past the window, while QRect takes the last
  // pixel inside, hence the -1. A place of (37, 41, 420, 300) is stored as right 457 and bottom
  // 341 and becomes the corner (456, 340). With no saved place the result is an empty rectangle.
  QRect Saved() const {
    TIniFile ini(Profile);
    const int left = ini.ReadInteger("ServerWindow", "left", 0),
              top = ini.ReadInteger("ServerWindow", "top", 0);
    return QRect(QPoint(left, top), QPoint(ini.ReadInteger("ServerWindow", "right", 0) - 1,
                                           ini.ReadInteger("ServerWindow", "bottom", 0) - 1));
  }

  // The two ways a server window is made: by the program in the main
  // window's frame, and as a form in any MDI area.
  struct Host {
    const char* Name;
    std::function<TServerWindowForm*(ServerWindowPlacement&)> Create;
  };
  static std::vector<Host> Hosts() {
    return {
        {"main window", [](ServerWindowPlacement& T) { return CreateServerWindowForm(*T.Form, T.Profile); }},
        {"MDI area",
         [](ServerWindowPlacement& T) { return TServerWindowForm::CreateServerWindow(&T.Area, T.Profile); }},
    };
  }

  std::string Profile;
  QMdiArea Area;
  test::ScriptedPrompts Prompts;
  std::vector<std::shared_ptr<test::FakeLinkState>> Links;
};

TEST_F(ServerWindowPlacement, AClosedWindowsPlaceIsWhereTheNextWindowComes) {
  for (const Host& host : Hosts()) {
    SCOPED_TRACE(host.Name);
    QPointer<TServerWindowForm> first = host.Create(*this);
    ASSERT_NE(SubOf(first), nullptr);
    const QRect place(37, 41, 420, 300);
    SubOf(first)->setGeometry(place);
    SubOf(first)->close();
    ASSERT_TRUE(Gone(first));
    EXPECT_EQ(Saved(), place);
    // The show style is 1 for a window closed in its normal state and 3 for a maximised one, as
    // the next test shows.
    EXPECT_EQ(TIniFile(Profile).ReadInteger("ServerWindow", "showstyle", 0), 1);

    QPointer<TServerWindowForm> next = host.Create(*this);
    ProcessMessages();
    ASSERT_NE(SubOf(next), nullptr);
    EXPECT_EQ(SubOf(next)->geometry(), place);
    SubOf(next)->setGeometry(60, 70, 380, 260);  // the next host starts elsewhere
    SubOf(next)->close();
    ASSERT_TRUE(Gone(next));
  }
}

TEST_F(ServerWindowPlacement, AMaximisedWindowComesBackMaximised) {
  QPointer<TServerWindowForm> first = CreateServerWindowForm(*Form, Profile);
  SubOf(first)->showMaximized();
  SubOf(first)->close();
  ASSERT_TRUE(Gone(first));
  EXPECT_EQ(TIniFile(Profile).ReadInteger("ServerWindow", "showstyle", 0), 3);
  TServerWindowForm* next = CreateServerWindowForm(*Form, Profile);
  ProcessMessages();
  EXPECT_TRUE(SubOf(next)->isMaximized());
}

TEST_F(ServerWindowPlacement, AWindowThatRefusesToCloseDuringAConnectKeepsItsPlaceAsWell) {
  TServerWindowForm* form = CreateServerWindowForm(*Form, Profile);
  TServerWindow& s = form->Server();
  s.FNick = "me";
  s.FUserName = "user";
  s.ConnectionText = "irc.test.local";
  s.ConnectBtnClick();
  // The attempt must still be pending here, since that is what makes the window refuse to close.
  ASSERT_TRUE(s.FConnecting);
  const QRect place(15, 25, 410, 280);
  SubOf(form)->setGeometry(place);
  // Both form and s would dangle if the window did go, so this guarded pointer is tested by an
  // ASSERT before s is read again.
  QPointer<TServerWindowForm> kept = form;
  SubOf(form)->close();
  ProcessMessages();
  ASSERT_FALSE(kept.isNull()) << "closing cancels the attempt and keeps the window";
  EXPECT_FALSE(s.FConnecting);
  EXPECT_EQ(Saved(), place);
}

}  // namespace
}  // namespace vemba
