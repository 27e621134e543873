// Sound requests the user's way, in the program's main window against a
// real ngircd, with a private sound server: a peer's /SOUND of a WAV that
// espeak-ng made plays it through the wave player to its end; a peer's
// request that leaves the sound folder or names a program's file type is
// refused and starts nothing, while the user's own /SOUND of that file runs
// the program the extension map names; /PLAYMEDIA plays locally.

#include "app/install.h"
#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "e2e_windows.h"
#include "server/ui/servwin_form.h"
#include "services/ui/media_player.h"
#include "support/ngircd_fixture.h"
#include "support/pulse_session.h"
#include "support/raw_irc_peer.h"
#include "support/test_support.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace vemba::test {
namespace {

TEST(MediaE2E, APeersSoundPlaysAndWhatLeavesTheFolderOrRunsAProgramIsRefused) {
  ASSERT_TRUE(StartPrivatePulseAudio());
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient peer;
  ASSERT_TRUE(peer.Connect(server.Port()) && peer.Register("peer")) << server.Output();

  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString(), sounds = dir + "/sounds";
  std::filesystem::create_directories(sounds + "/voices");
  const std::string hello = sounds + "/voices/hello.wav";
  ASSERT_TRUE(SpeakToWav("hello from a peer", hello));
  ASSERT_TRUE(SpeakToWav("outside the folder", dir + "/x.wav"));
  // The program the extension map runs on ".sh" files records its arguments.
  const std::string runner = dir + "/runner.sh", ran = dir + "/ran.txt";
  WriteFileBytes(runner, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> " + ran + "\n");
  ::chmod(runner.c_str(), 0755);
  WriteFileBytes(sounds + "/tool.sh", "echo never\n");

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  CreateStartupForms(*main);
  InstallProgram(*main);
  main->ExtMapList.Add("sh||" + runner);
  EXPECT_EQ(IrcMediaPlayer(), nullptr) << "built when first shown or needed";

  TServerWindowForm* form = CreateServerWindowForm(*main, "");
  TServerWindow& s = form->Server();
  SetLocalUser(s, "listener", server.Port());
  s.RuntimeOptions().SoundEnabled = true;
  s.RuntimeOptions().SndFilenotfound = true;
  s.RuntimeOptions().SoundPath = sounds;
  s.ApplyWindowOptions();
  // The player built later takes the connection's folder.
  TIrcMediaPlayer* player = TheIrcMediaPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->isHidden());
  EXPECT_EQ(player->SoundDir(), sounds);
  form->ConnectBtn->click();
  ASSERT_TRUE(WaitUntil([&] { return s.FLoggedOn; }, 10000)) << server.Output();

  peer.Send("PRIVMSG listener :\x01SOUND hello.wav hi there\x01");
  ASSERT_TRUE(WaitUntil([&] { return main->WavePlayerFile() == hello; }, 5000)) << StatusText(*form);
  ASSERT_TRUE(WaitUntil([&] { return main->WavePlayerReachedEnd(); }, 15000));

  peer.Send("PRIVMSG listener :\x01SOUND ../x\x01");
  peer.Send("PRIVMSG listener :\x01SOUND ../../x.wav\x01");
  peer.Send("PRIVMSG listener :\x01SOUND tool.sh\x01");
  peer.Send("PRIVMSG listener :\x01MEDIA ../sounds/tool.sh\x01");
  peer.Send("PRIVMSG listener :\x01SOUND last\x01");
  ASSERT_TRUE(
      WaitUntil([&] { return StatusShows(*form, "File does not exist: last.wav played by peer"); }, 5000))
      << StatusText(*form);
  EXPECT_TRUE(StatusShows(*form, "File does not exist: x.wav played by peer")) << StatusText(*form);
  EXPECT_TRUE(StatusShows(*form, "Sound request refused: tool.sh from peer")) << StatusText(*form);
  EXPECT_EQ(main->WavePlayerFile(), hello);  // nothing else was played
  EXPECT_FALSE(std::filesystem::exists(ran));

  // The user's own request may run the mapped program, with the file as its one argument.
  s.ProcessCommand(&s, "/sound peer tool.sh try this");
  ASSERT_TRUE(peer.WaitFor(LineContains("\x01SOUND tool.sh try this\x01"), 5000));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(ran); }, 5000));
  PumpFor(100);
  EXPECT_EQ(ReadFileBytes(ran), sounds + "/tool.sh\n");

  // PLAYMEDIA plays a local path.
  s.ProcessCommand(&s, "/playmedia " + dir + "/x.wav");
  EXPECT_TRUE(WaitUntil([&] { return main->WavePlayerFile() == dir + "/x.wav"; }, 5000));

  // Tools > Media Control Panel... shows the player.
  QAction* item = nullptr;
  for (QAction* a : main->Tools1->actions())
    if (a->text() == QStringLiteral("&Media Control Panel...")) item = a;
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_TRUE(player->isVisible());

  // Selecting a channel's tab makes the picker's play button name it.
  s.ProcessCommand(&s, "/join #snd");
  TMessageWindowForm* channel = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (QWidget* w : main->MdiChildren())
          if (auto* f = dynamic_cast<TMessageWindowForm*>(w); f && f->Window().Target() == "#snd")
            channel = f;
        return channel != nullptr;
      },
      5000));
  main->WindowTabsClick(main->WindowTabs->IndexOfObject(channel));
  EXPECT_EQ(player->OkBtn->text(), QStringLiteral("Play to #snd"));
  main.reset();
  ProcessMessages();
  RemoveUtilityIni();
}

}  // namespace
}  // namespace vemba::test
