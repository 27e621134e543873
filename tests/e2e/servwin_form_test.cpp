// A server window form against a real ngircd on 127.0.0.1: it connects,
// shows the server's lines, takes a typed command, logs the server to its
// file and closes cleanly while connected.

#include "e2e_windows.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include "platform/paths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vemba::test {
namespace {

// The lines of a log, each ended by CR LF.
std::vector<std::string> ReadLines(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::vector<std::string> lines;
  // getline takes off only the LF, so the CR must still end each item; a line without one fails
  // the test but stays in the list. The file's last CR LF adds no empty item.
  for (std::string l; std::getline(in, l);) {
    EXPECT_TRUE(!l.empty() && l.back() == '\r') << l;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

TEST(ServerWindowFormE2E, ConnectsShowsLogsAndClosesCleanlyWhileConnected) {
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()));
  ASSERT_TRUE(watcher.Register("watcher")) << server.Output();
  // The watcher must be in the channel before the form joins it: the server passes the form's JOIN
  // and QUIT on to those who share a channel with it, and both are checked from here.
  watcher.Send("JOIN #vemba");
  ASSERT_TRUE(watcher.WaitFor(LineContains("JOIN")));

  const std::filesystem::path logs = ProgramFolder() + "/form-e2e-logs";
  // Files left by an earlier run would break the count of exactly one log below.
  std::filesystem::remove_all(logs);
  std::filesystem::create_directories(logs);

  ScriptedPrompts prompts;
  QMdiArea area;
  QPointer<TServerWindowForm> form = LocalServerForm(area, "formuser", server.Port());
  TServerWindow& s = form->Server();
  s.SetRuntimeOption(&OptionsRecord::LogServerMsg, true);
  s.SetRuntimeOption(&OptionsRecord::LogDir, logs.string());
  form->ConnectBtn->click();
  auto dump = [&] { return StatusText(*form); };
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << dump();
  EXPECT_EQ(form->windowTitle().toStdString(), "irc.test.local:formuser");

  auto shows = [&](const std::string& Text) { return StatusShows(*form, Text); };
  EXPECT_TRUE(WaitUntil([&] { return shows("formuser"); }, 5000));

  form->CmdLineEdit->setPlainText("/join #vemba");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(form->CmdLineEdit, &enter);
  ASSERT_TRUE(watcher.WaitFor(LineContains(":formuser!"), 5000));

  // Set before the close, as this text is looked for in the QUIT the watcher receives.
  s.SetRuntimeOption(&OptionsRecord::LogOffMsg, "closing the form");
  area.closeAllSubWindows();
  std::string quit;
  ASSERT_TRUE(watcher.WaitFor(LineCommandIs("QUIT"), 5000, &quit));
  EXPECT_NE(quit.find(":formuser!"), std::string::npos) << quit;
  EXPECT_NE(quit.find("closing the form"), std::string::npos) << quit;
  EXPECT_TRUE(WaitUntil(
      [&] {
        // Event processing outside a running event loop can leave deferred deletes pending, so
        // they are delivered by hand; the QPointer turns null once the form is destroyed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
      },
      3000));

  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(logs)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".log");
  std::vector<std::string> lines = ReadLines(files[0]);
  // The shortest log is the empty line, the opening line and the closing line.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "");  // a logging period starts with an empty line
  EXPECT_EQ(lines[1].rfind("*** Log file opened: ", 0), 0u);
  EXPECT_EQ(lines.back().rfind("*** Log file closed: ", 0), 0u);
  // Bytes of 128 and up would be negative in a signed char and fail the comparison, hence the
  // cast; a tab (9) or a CR inside a line (13) does fail.
  for (const std::string& l : lines)
    for (char c : l) EXPECT_GE(static_cast<unsigned char>(c), 32u) << l;
  std::filesystem::remove_all(logs);
}

}  // namespace
}  // namespace vemba::test
