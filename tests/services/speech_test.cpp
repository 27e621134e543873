// Text to speech: the settings and how they name the service, topic and
// item; the conversation opened, kept and opened again; the program
// started when its service does not answer; the SPEAK command; and the
// program's own service speaking through espeak-ng into a WAV file.

#include "services/speech.h"

#include "platform/dde.h"
#include "platform/programs.h"
#include "server/servwin_fixture.h"
#include "services/ui/media_install.h"
#include "support/pulse_session.h"
#include "support/settings_folder.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace vemba::test {
namespace {

// A speech program on the far side of the DDE layer: it answers while Up.
class FakeTransport final : public TDdeTransport {
 public:
  bool Up = true;
  int Connects = 0;
  std::vector<std::string> Pokes;
  bool Connect(const std::string& Service, const std::string&, int) override {
    ++Connects;
    return Up && Service == "MONOLOG";
  }
  bool Request(const std::string&, const std::string&, const std::string&, std::string&, int) override {
    return false;
  }
  bool Poke(const std::string& Service, const std::string& Topic, const std::string& Item,
            const std::string& Data, int TimeoutMs) override {
    if (!Up) return false;
    Pokes.push_back(Service + "|" + Topic + "|" + Item + "|" + Data + "|" + std::to_string(TimeoutMs));
    return true;
  }
  bool Execute(const std::string&, const std::string&, const std::string&, int) override { return false; }
};

class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDdeTransport(&Transport);
    Speech() = TSpeech{};
  }
  void TearDown() override {
    SetDdeTransport(nullptr);
    SetProgramStarterForTests(nullptr);
    Speech() = TSpeech{};
  }
  FakeTransport Transport;
};

TEST(SpeechSettingsTest, ServiceTopicAndItem) {
  struct Case {
    const char* Text;
    const char* Service;
    const char* Topic;
  } cases[] = {
      {"TALK", "TALK", ""},
      {"MONOLOG | TALK", "MONOLOG", "TALK"},
      {"MONOLOG|TALK", "MONOLOG", "TALK"},
      {"SPK  topic with blanks", "SPK", "topic with blanks"},
      {"", "", ""},
      {"| x", "", "x"},
  };
  for (const Case& c : cases) {
    std::string service, topic;
    SplitSpeechServiceTopic(c.Text, service, topic);
    EXPECT_EQ(service, c.Service) << c.Text;
    EXPECT_EQ(topic, c.Topic) << c.Text;
  }
  const TSpeechSettings defaults;
  EXPECT_EQ(defaults.SpeechServiceTopic, "TALK");
  EXPECT_EQ(SpeechItemName(defaults.SpeechDDEFormat), "\"\"\"\"");
}

TEST(SpeechSettingsTest, ReadAndWrittenInTheirSection) {
  TSettingsFolder folder;
  TSpeechSettings read;
  read.SpeechAppName = "left over";
  LoadSpeechSettings(read, false);
  EXPECT_EQ(read, TSpeechSettings{});  // the defaults without a file

  TSpeechSettings saved{"/opt/speaker", "MONOLOG | TALK", "Text"};
  LoadSpeechSettings(saved, true);
  ResetProfileCache();
  LoadSpeechSettings(read, false);
  EXPECT_EQ(read, saved);
  std::string value;
  GetPrivateProfileString("TextToSpeech", "SpeechServiceTopic", "", value, 256, UtilityIniName);
  EXPECT_EQ(value, "MONOLOG | TALK");
}

TEST_F(SpeechTest, TheLinkOpensOnceAndAgainAfterTheProgramWent) {
  Speech().Settings.SpeechServiceTopic = "MONOLOG | TALK";
  EXPECT_TRUE(Speech().SpeakText("hello"));
  EXPECT_TRUE(Speech().SpeakText("again"));
  EXPECT_EQ(Transport.Connects, 1);
  EXPECT_EQ(Transport.Pokes, (std::vector<std::string>{"MONOLOG|TALK|\"\"\"\"|hello|10000",
                                                       "MONOLOG|TALK|\"\"\"\"|again|10000"}));
  // The program exits: the poke fails, and the next text opens the link.
  Transport.Up = false;
  EXPECT_FALSE(Speech().SpeakText("lost"));
  EXPECT_FALSE(Speech().SpeechLinked);
  Transport.Up = true;
  EXPECT_TRUE(Speech().SpeakText("back"));
  EXPECT_EQ(Transport.Connects, 2);
}

TEST_F(SpeechTest, TheProgramIsStartedWhenItsServiceDoesNotAnswer) {
  Speech().Settings = {"/opt/speaker", "MONOLOG TALK", "Item"};
  Transport.Up = false;
  std::vector<TProgramStart> started;
  SetProgramStarterForTests([&](const TProgramStart& What) {
    started.push_back(What);
    Transport.Up = true;  // it takes its name at once
    return 33;
  });
  EXPECT_TRUE(Speech().SpeakText("words"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].Program, "/opt/speaker");
  EXPECT_TRUE(started[0].Arguments.empty());  // the text never goes as an argument
  EXPECT_EQ(Transport.Pokes.back(), "MONOLOG|TALK|\"Item\"|words|10000");

  // Nothing to start, or a start that fails: no speech.
  Speech() = TSpeech{};
  Speech().Settings.SpeechServiceTopic = "NOBODY";
  EXPECT_FALSE(Speech().SpeakText("x"));
  Speech().Settings.SpeechAppName = "/missing";
  SetProgramStarterForTests([](const TProgramStart&) { return 2; });
  EXPECT_FALSE(Speech().SpeakText("x"));
}

class SpeakCommandTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    InstallMediaSubsystem(nullptr, nullptr, nullptr);
    Speech() = TSpeech{};
    LogOn();
    View.Lines.clear();
  }
  void TearDown() override {
    EspeakService().WaitForAll(10000);
    EspeakService().Arguments = {"--stdin"};
    Speech() = TSpeech{};
    ServerWindowTest::TearDown();
  }
  void Run(std::string Line) { Win->ExecuteCommand(Win.get(), Line); }
  TSettingsFolder Folder;
};

TEST_F(SpeakCommandTest, ReportsASpeechProgramThatDoesNotAnswer) {
  Speech().Settings.SpeechServiceTopic = "NOBODY | TALK";
  Run("/speak");
  EXPECT_TRUE(View.Lines.empty());
  Run("/speak hello there");
  EXPECT_EQ(View.Lines, (std::vector<std::string>{"\x0fUnable to speak text.", "-"}));
  EXPECT_TRUE(Link().Sent.empty());
}

TEST_F(SpeakCommandTest, SpeaksThroughEspeakIntoAWavFile) {
  QTemporaryDir dir;
  const std::string wav = dir.path().toStdString() + "/speech.wav";
  const std::string evil = dir.path().toStdString() + "/evil.wav";
  EspeakService().Arguments = {"--stdin", "-w", wav};
  // Words that would be options on a command line are only spoken.
  Run("/speak -w " + evil + " hello from the client");
  EXPECT_TRUE(View.Lines.empty());
  ASSERT_TRUE(EspeakService().WaitForAll(10000));
  EXPECT_TRUE(IsSpeechWav(wav));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(evil)));
}

}  // namespace
}  // namespace vemba::test
