// A script's window over a server window connected to a real ngircd: a real
// click on its button runs the button's event through the server window's
// command interpreter, and a raw client receives the line it sends.

#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/run.h"
#include "script/ui/script_windows.h"
#include "logged_on_window.h"
#include "server/servwin.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

namespace vemba::test {
namespace {

class NoView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

class TWindowsHost final : public TScriptHost {
 public:
  explicit TWindowsHost(TServerWindow& Server)
      : Windows(&Owner, [&Server](const std::string& Line) {
          std::string line = Line;
          Server.ExecuteCommand(nullptr, line);
        }) {}
  TScriptValue WindowBuiltin(TScriptRun& Run, uint8_t Token, const std::vector<TScriptValue>& Args) override {
    return Windows.WindowBuiltin(Run, Token, Args);
  }
  void ScriptOutput(const std::string& Line) override { Output.push_back(Line); }

  QWidget Owner;
  TScriptWindows Windows;
  std::vector<std::string> Output;
};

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
    ASSERT_TRUE(CompileScriptAlias(host, cache,
                                   {"w := createwindow('Greeter', 40, 40, 200, 80);",
                                    "b := creategadget(w, 4, 10, 10, 120, 25); setwindowtext(b, 'Greet');",
                                    "setevent(b, 1, '/msg bob hello from the button'); scriptresult := b"},
                                   {}, "greeter", result, true));
    auto* button = qobject_cast<QPushButton*>(host.Windows.Find(result));
    ASSERT_NE(button, nullptr);
    ProcessMessages();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(bob.WaitFor(LineContains("PRIVMSG bob :hello from the button"), 10000)) << server.Output();
    button->window()->grab().save("script_window_greeter.png");
  }
  win.reset();
  ProcessMessages();
  server.Stop();
}

}  // namespace
}  // namespace vemba::test
