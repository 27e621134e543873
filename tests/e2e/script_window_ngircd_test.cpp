// A script's window over a server window connected to a real ngircd: a real
// click on its button runs the button's event through the server window's
// command interpreter, and a raw client receives the line it sends. The
// second test goes the user's way: the program's wiring, the script typed
// as /RUNSCRIPT in the status window, its window owned by that window.

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/install.h"
#include "e2e_windows.h"
#include "logged_on_window.h"
#include "script/run.h"
#include "script/ui/cards.h"
#include "script/ui/qelwindow.h"
#include "script/ui/script_windows.h"
#include "server/automation_seam.h"
#include "shell/ui/main.h"
#include "support/settings_folder.h"
#include "server/servwin.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

namespace vemba::test {
namespace {

// Discards every status line; the first test judges by the line bob receives and falls back on the
// ngircd output for its failure messages.
class NoView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

// Host for a script compiled directly in a test: calls on windows go to a real TScriptWindows, and
// output lines are kept in Output.
class TWindowsHost final : public TScriptHost {
 public:
  // The callback holds Server by reference, so the host must be destroyed before that window. It
  // passes ExecuteCommand a local copy, which leaves the callback's const line untouched whatever
  // the interpreter does with its argument.
  explicit TWindowsHost(TServerWindow& Server)
      : Windows(&Owner, [&Server](const std::string& Line) {
          std::string line = Line;
          Server.ExecuteCommand(nullptr, line);
        }) {}
  TScriptValue WindowBuiltin(TScriptRun& Run, uint8_t Token, const std::vector<TScriptValue>& Args) override {
    return Windows.WindowBuiltin(Run, Token, Args);
  }
  void ScriptOutput(const std::string& Line) override { Output.push_back(Line); }

  // Must stay declared above Windows, which takes its address: members are built in declaration
  // order and destroyed in reverse, so the widget outlives the object that points to it.
  QWidget Owner;
  TScriptWindows Windows;
  std::vector<std::string> Output;
};

// Runs without the main form: the script is compiled against TWindowsHost, and the click's event
// text goes straight to the server window's ExecuteCommand.
TEST(ScriptWindowE2E, ButtonClickSendsItsEventLineToThePeer) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  NoView view;
  auto win = LoggedOnServerWindow(view, server.Port());
  ASSERT_TRUE(win) << server.Output();
  TRawIrcClient bob;
  ASSERT_TRUE(bob.Connect(server.Port()) && bob.Register("bob")) << server.Output();

  {
    TWindowsHost host(*win);
    TScriptCache cache;
    int32_t result = 0;
    // The script ends with scriptresult := b, so the button's handle comes back in result and
    // leads to the widget through Find below.
    ASSERT_TRUE(CompileScriptAlias(host, cache,
                                   {"w := createwindow('Greeter', 40, 40, 200, 80);",
                                    "b := creategadget(w, 4, 10, 10, 120, 25); setwindowtext(b, 'Greet');",
                                    "setevent(b, 1, '/msg bob hello from the button'); scriptresult := b"},
                                   {}, "greeter", result, true));
    // The cast yields null both for an unknown handle and for a widget of another class, so the
    // one assertion covers both.
    auto* button = qobject_cast<QPushButton*>(host.Windows.Find(result));
    ASSERT_NE(button, nullptr);
    ProcessMessages();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(bob.WaitFor(LineContains("PRIVMSG bob :hello from the button"), 10000)) << server.Output();
    button->window()->grab().save("script_window_greeter.png");
  }
  // The host is already gone here, and with it the callback that refers to this window. The window
  // closes while ngircd still runs.
  win.reset();
  ProcessMessages();
  server.Stop();
}

// A window with a button, a list, a drawn image and a card panel, built by
// a script run from the status window's command line.
const char* const GreeterQel =
    "w := createwindow('Greeter', 60, 60, 330, 150)\r\n"
    "b := creategadget(w, 4, 10, 10, 100, 25)\r\n"
    "setwindowtext(b, 'Greet')\r\n"
    "setevent(b, 1, '/msg bob hello from ' + $1)\r\n"
    "l := creategadget(w, 7, 10, 45, 100, 90)\r\n"
    "r := listappend(l, 'first')\r\n"
    "r := listappend(l, 'second')\r\n"
    "img := creategadget(w, 14, 120, 10, 120, 110)\r\n"
    "setbrush(img, 0, rgb(255, 255, 0))\r\n"
    "setpen(img, 0, rgb(0, 0, 255), 4)\r\n"
    "rectangle(img, 5, 5, 115, 105)\r\n"
    "moveto(img, 5, 5)\r\n"
    "lineto(img, 115, 105)\r\n"
    "textout(img, 20, 40, 0, 'drawn')\r\n"
    "c := creategadget(w, 11, 250, 10, 71, 96)\r\n"
    "setwindowattr(c, 20, 12)\r\n";

// Covers what the first test bypasses: the program's wiring, the .qel file, the command line, and
// the ownership of the script's window.
TEST(ScriptWindowE2E, TheProgramsScriptWindowsRunTheirEventsThroughTheStatusWindow) {
  TSettingsFolder folder;
  folder.Write("greeter.qel", GreeterQel);
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient bob;
  ASSERT_TRUE(bob.Connect(server.Port()) && bob.Register("bob")) << server.Output();
  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  InstallProgram(*main);
  // A QPointer turns null by itself when the form is deleted, so the assertion below also catches
  // a form that has already gone.
  QPointer<TServerWindowForm> form = LoggedOnServerForm(*main, "windower", server.Port());
  ASSERT_TRUE(form) << server.Output();

  // sendEvent delivers the key before it returns, so the Return handler has run by the time type
  // comes back.
  auto type = [&](const std::string& Line) {
    form->CmdLineEdit->setPlainText(QString::fromStdString(Line));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(form->CmdLineEdit, &enter);
  };
  type("/addqel greeter.qel");
  // The word after the brackets becomes $1. The script joins it to the event text when it sets the
  // event, so the later click sends "hello from the-button".
  type("/runscript [greeter] the-button");
  // Searching below the form, not among all top-level windows, also proves that the status window
  // owns the script's window.
  const QList<TQELWindow*> windows = form->findChildren<TQELWindow*>();
  ASSERT_EQ(windows.size(), 1) << StatusText(*form);
  QPointer<TQELWindow> window = windows[0];
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Greeter"));
  auto* list = window->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);
  auto* image = window->findChild<TQELImage*>();
  auto* card = window->findChild<TCardPanel*>();
  ASSERT_TRUE(image && card);
  EXPECT_EQ(card->CardValue(), 12);
  ProcessMessages();

  // No handle comes back from a script run by command, so the button is found by the caption the
  // script gave it.
  QPushButton* button = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Greet")) button = b;
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(bob.WaitFor(LineContains("PRIVMSG bob :hello from the-button"), 10000)) << StatusText(*form);

  // The drawing and the card as the user sees them.
  const QImage drawn = image->grab().toImage();
  // The point lies inside the rectangle from 5,5 to 115,105 and clear of the other drawing: at x =
  // 60 the diagonal is at y = 55, and the text starts at y = 40.
  EXPECT_EQ(drawn.pixelColor(60, 20), QColor(255, 255, 0)) << "the brush fills the rectangle";
  // x = 5 is the rectangle's left edge. The diagonal touches that edge only at its top corner, so
  // at y = 50 the blue comes from the border.
  EXPECT_EQ(drawn.pixelColor(5, 50), QColor(0, 0, 255)) << "the pen draws its border";
  const QImage face = card->grab().toImage();
  // Shows only that the panel painted something other than a flat colour; the card's value was
  // checked above.
  EXPECT_NE(face.pixelColor(face.width() / 2, face.height() / 2), face.pixelColor(1, 1));
  EXPECT_TRUE(window->grab().save("script_window_program.png"));

  // The windows go with their server window.
  main->CloseWindow(form);
  ProcessMessages();
  // Qt holds back deleteLater() deletions during ordinary event processing, so they are delivered
  // explicitly before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  main.reset();
  ProcessMessages();
  SetAutomation(nullptr);
}

}  // namespace
}  // namespace vemba::test
