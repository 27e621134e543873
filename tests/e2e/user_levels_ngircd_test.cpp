// User levels against a real ngircd: "/ADDUSER friends peer 1" asks the
// server for peer's address, puts the mask in the event file, and peer's
// events (an INVITE, then a JOIN seen by our channel window) run the level's lines.

#include "automation/bots.h"
#include "automation/engine.h"
#include "channels/childwin.h"
#include "foundation/addrmask.h"
#include "logged_on_window.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>

namespace vemba::test {
namespace {

TEST(UserLevelsE2E, AddUserByNickWritesTheEventFileAndThePeersEventsRunTheLevelsLines) {
  TSettingsFolder folder;
  folder.Write("events.ini",
               "[Levels]\nEnabled=1\nCount=2\nLevel1=All\nLevel2=Friends\n"
               "[Friends]\nEventCount=2\nEvent1=ON INVITE:#room:/msg $nick welcome $nick\n"
               "Event2=ON JOIN:#room:/msg $nick joined $nick\n");
  folder.Write("aliases.irc", "");
  InstallAliasEngine();  // with the user-level commands over its event sets

  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TFormlessWindows windows;
  TNoServerView view;
  auto win = LoggedOnServerWindow(view, server.Port(), [](TServerWindow& w) { w.LoadServerScripts(false); });
  ASSERT_TRUE(win) << server.Output();

  TRawIrcClient peer;
  ASSERT_TRUE(peer.Connect(server.Port()) && peer.Register("peer", "pu")) << server.Output();

  std::string line = "/ADDUSER friends peer 1";
  win->ExecuteCommand(win.get(), line);
  TEventSystemRec reread;
  reread.FileName = folder.Path("events.ini");
  auto friends = [&] {
    LoadEventFile(reread);
    return reread.Levels.Count() == 2 ? LevelAt(reread.Levels, 1) : nullptr;
  };
  ASSERT_TRUE(WaitUntil([&] { return friends() && friends()->UserList.Count() == 1; }, 10000))
      << folder.Read("events.ini") << server.Output();
  const std::string entry = friends()->UserList[0];
  // ngircd without ident shows the user name with "~", the host by address.
  EXPECT_EQ(entry, MakeAddressMask(bmIdentPortServer, "peer!~pu@127.0.0.1")) << entry;
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder.Path("events.bak"))));
  EXPECT_EQ(GetUserLevel("peer!~pu@127.0.0.1", "", GetEventSet(*win)), "Friends");

  // peer, now a friend, invites us: the level's line answers him.
  peer.Send("JOIN #room");
  ASSERT_TRUE(peer.WaitFor(LineContains(" JOIN "), 10000)) << server.Output();
  peer.Send("INVITE vemba #room");
  ASSERT_TRUE(peer.WaitFor(LineContains("PRIVMSG peer :welcome peer"), 10000)) << server.Output();

  // We join; peer comes again: the channel window's ON JOIN runs the level's line.
  line = "/JOIN #room";
  win->ExecuteCommand(win.get(), line);
  ASSERT_TRUE(WaitUntil([&] { return windows.Find("#room") != nullptr; }, 10000)) << server.Output();
  peer.Send("PART #room");
  peer.Send("JOIN #room");
  ASSERT_TRUE(peer.WaitFor(LineContains("PRIVMSG peer :joined peer"), 10000)) << server.Output();

  windows.Close();
  ForgetServerWindow(*win);
  win.reset();
  ProcessMessages();
  server.Stop();
  SetAutomation(nullptr);
  for (const char* word : {"ADDUSER", "REMUSER", "CHLEVEL", "ENABLE", "DISABLE"})
    RegisterCommandHandler(word, nullptr);
}

}  // namespace
}  // namespace vemba::test
