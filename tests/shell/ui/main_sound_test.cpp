// The main window's wave player on a private sound server: it plays at
// once, a new sound cuts the one that plays short unless the connection
// asks for no overlap, and the program's PlayWaveFile reaches it.

#include "shell/ui/main.h"

#include "app/install.h"
#include "server/play_media.h"
#include "server/servwin.h"
#include "server/ui/servwin_form.h"

#include "shell/main_windows_fixture.h"
#include "support/pulse_session.h"
#include "support/settings_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vemba {
namespace {

bool PumpUntil(const std::function<bool()>& Done, int Milliseconds) {
  QElapsedTimer t;
  t.start();
  while (!Done() && t.elapsed() < Milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

class MainSoundTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::StartPrivatePulseAudio());
    MainWindowFixture::SetUp();
    CreateForm();
    Long = Dir.path().toStdString() + "/long.wav";
    Short = Dir.path().toStdString() + "/short.wav";
    ASSERT_TRUE(test::WriteSilentWav(Long, 4000));
    ASSERT_TRUE(test::WriteSilentWav(Short, 300));
  }
  void PlayLong(TServerWindow* Server) {
    Form->PlayWaveFile(Server, Long);
    ASSERT_TRUE(PumpUntil([&] { return Form->WavePlayerPlaying(); }, 5000));
  }

  test::TSettingsFolder Folder;
  QTemporaryDir Dir;
  std::string Long, Short;
};

TEST_F(MainSoundTest, PlaysWithoutWaitingToTheEnd) {
  Form->PlayWaveFile(nullptr, Short);
  EXPECT_EQ(Form->WavePlayerFile(), Short);
  EXPECT_FALSE(Form->WavePlayerReachedEnd()) << "the call returns while the sound plays";
  EXPECT_TRUE(PumpUntil([&] { return Form->WavePlayerReachedEnd(); }, 10000));
}

TEST_F(MainSoundTest, ANewSoundInterruptsUnlessTheConnectionAsksForNoOverlap) {
  TServerWindowForm* form = CreateServerWindowForm(*Form, "");
  TServerWindow& server = form->Server();
  struct {
    const char* Name;
    bool GiveServer;
    bool NoOverlap;
    bool Dropped;
  } cases[] = {
      {"no connection: the new sound plays", false, true, false},
      {"overlap allowed: the new sound plays", true, false, false},
      {"no overlap: the playing sound goes on", true, true, true},
  };
  for (const auto& c : cases) {
    server.SetRuntimeOption(&OptionsRecord::NoSoundOverlap, c.NoOverlap);
    TServerWindow* given = c.GiveServer ? &server : nullptr;
    PlayLong(given);
    Form->PlayWaveFile(given, Short);
    EXPECT_EQ(Form->WavePlayerFile(), c.Dropped ? Long : Short) << c.Name;
    if (c.Dropped) {
      EXPECT_TRUE(Form->WavePlayerPlaying()) << c.Name;
    } else {
      // Not queued behind the long sound: the short one ends well before it would.
      EXPECT_TRUE(PumpUntil([&] { return Form->WavePlayerReachedEnd(); }, 3000)) << c.Name;
    }
  }
  // Once nothing plays, no overlap lets the next sound in.
  server.SetRuntimeOption(&OptionsRecord::NoSoundOverlap, true);
  Form->PlayWaveFile(&server, Short);
  ASSERT_TRUE(PumpUntil([&] { return Form->WavePlayerReachedEnd(); }, 10000));
  Form->PlayWaveFile(&server, Long);
  EXPECT_EQ(Form->WavePlayerFile(), Long);
}

TEST_F(MainSoundTest, TheProgramsPlayWaveFileIsTheMainWindows) {
  PlayWaveFile(nullptr, Short);  // nothing installed: nothing plays
  EXPECT_EQ(Form->WavePlayerFile(), "");
  InstallProgram(*Form);
  PlayWaveFile(nullptr, Short);
  EXPECT_EQ(Form->WavePlayerFile(), Short);
  EXPECT_TRUE(PumpUntil([&] { return Form->WavePlayerReachedEnd(); }, 10000));
  Form.reset();
  PlayWaveFile(nullptr, Long);  // the window is gone: dropped, no crash
  SetPlayWaveHook(nullptr);
}

}  // namespace
}  // namespace vemba
