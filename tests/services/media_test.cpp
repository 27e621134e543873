// Sound and media requests through a logged-on server window: what a
// peer's CTCP SOUND or MEDIA and the user's own plays find below the sound
// folder, which player gets the file, the events and the error lines, and
// what a peer may never make happen (leave the folder, start a program).

#include "services/media.h"

#include "platform/strings.h"
#include "server/servwin_fixture.h"
#include "services/extmap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <map>

namespace vemba::test {
namespace {

class SoundEventRouter final : public TMessageRouter {
 public:
  std::vector<std::string> Fired;
  bool FireServerEvent(TServerWindow&, const std::string& EventName, const std::string& Nick,
                       const std::string& Address, const std::string& Channel, const TCommandVariables& Vars,
                       const std::string& Text) override {
    std::string vars;
    for (const auto& [name, value] : Vars) vars += " " + name + "=" + value;
    Fired.push_back(EventName + " " + Nick + " " + Address + " [" + Channel + "]" + vars + " |" + Text);
    return true;
  }
};

// Plays and starts nothing, and only notes which output was chosen and with what path. A null
// server shows as "(no server)", so the plain "wave" entries the tests expect also prove that a
// server was passed.
class RecordingOutputs final : public TMediaOutputs {
 public:
  std::vector<std::string> Played;
  // What RunProgram reports back. 33 passes as a started program while 2 brings the error line, as
  // with the Windows launch calls, where values up to 32 are failures.
  int StartResult = 33;
  void PlayWave(TServerWindow* Server, const std::string& Path) override {
    Played.push_back(std::string("wave ") + (Server ? "" : "(no server) ") + Path);
  }
  void PlayMediaFile(const std::string& Nick, const std::string& Path, bool NoOverlap) override {
    Played.push_back("media " + Nick + " " + Path + (NoOverlap ? " no-overlap" : ""));
  }
  int RunProgram(const std::string& Program, const std::string& Path) override {
    Played.push_back("run " + Program + " " + Path);
    return StartResult;
  }
};

class MediaRequestTest : public ServerWindowTest {
 protected:
  // The files, router, hook and extension map are in place before LogOn. View.Lines is cleared
  // last so that tests see only the lines of their own requests.
  void SetUp() override {
    ServerWindowTest::SetUp();
    ASSERT_TRUE(Root.isValid());
    Sounds = Root.path().toStdString() + "/sounds";
    Put("sounds/ding.wav");
    Put("sounds/deep/er/Boom.WAV");
    Put("sounds/clip.mid");
    Put("sounds/tune.mp3");
    Put("sounds/run.sh");
    Put("x.wav");  // beside the sound folder, not in it
    SetMessageRouter(&Router);
    SetPlayMediaHook([this](TServerWindow& S, TPlayMediaRequest& R) { PlayMediaRequest(S, R, Outputs); });
    // Files ending in mp3 or sh belong to this program. The outputs only record its name, so it
    // need not exist.
    Map.Add("mp3 sh||/usr/bin/player");
    SetExtMapList(&Map);
    LogOn();
    Win->SetRuntimeOption(&OptionsRecord::SoundEnabled, true);
    Win->SetRuntimeOption(&OptionsRecord::SoundPath, Sounds);
    Win->SetRuntimeOption(&OptionsRecord::SndFilenotfound, true);
    View.Lines.clear();
  }
  // The router, hook and map refer to members of this fixture, so they are unhooked before those
  // members are destroyed.
  void TearDown() override {
    SetExtMapList(nullptr);
    SetPlayMediaHook(nullptr);
    SetMessageRouter(nullptr);
    ServerWindowTest::TearDown();
  }
  // Name is relative to Root, not to Sounds, which lets x.wav lie outside the sound folder. Four
  // bytes are enough content, as the recording outputs do not open the file.
  void Put(const std::string& Name) {
    const std::string path = Root.path().toStdString() + "/" + Name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
  }
  // The \x01 bytes around Body make the PRIVMSG a CTCP request. The default To is the own nick.
  void PeerRequest(const std::string& Body, const std::string& To = "me") {
    Receive(":bob!b@peer.host PRIVMSG " + To + " :\x01" + Body + "\x01\r\n");
  }
  bool ShowsError(const std::string& Text) { return View.Has("\x0f" + Text); }

  QTemporaryDir Root;
  std::string Sounds;
  SoundEventRouter Router;
  RecordingOutputs Outputs;
  TStringList Map;
};

TEST_F(MediaRequestTest, APeersRequestPlaysTheFileFoundBelowTheSoundFolder) {
  // A name without an extension gets .wav, so "ding" finds ding.wav; words after the file name,
  // like "hello", are not part of it.
  struct Case {
    const char* Request;
    std::string Played;
  } cases[] = {
      {"SOUND ding", "wave " + Sounds + "/ding.wav"},
      {"SOUND ding.wav hello", "wave " + Sounds + "/ding.wav"},
      // Any depth, the disk's spelling of the name, the case ignored.
      {"SOUND boom.wav", "wave " + Sounds + "/deep/er/Boom.WAV"},
      {"MEDIA clip.mid", "media bob " + Sounds + "/clip.mid"},
      // A folder in the request goes: only the bare name is looked for.
      {"SOUND /etc/deep/ding.wav", "wave " + Sounds + "/ding.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Request);
    Outputs.Played.clear();
    PeerRequest(c.Request);
    EXPECT_EQ(Outputs.Played, std::vector<std::string>{c.Played});
  }
}

TEST_F(MediaRequestTest, OnSoundCarriesTheTargetAndTheBareFileName) {
  // Returns the ON SOUND events since the last call and empties the router. The filter is needed
  // because the request itself fires an event too, which starts with "SOUND".
  auto soundEvents = [this] {
    std::vector<std::string> events;
    for (const std::string& e : Router.Fired)
      if (e.rfind("ON SOUND", 0) == 0) events.push_back(e);
    Router.Fired.clear();
    return events;
  };
  PeerRequest("SOUND ding hi", "#chan");
  EXPECT_EQ(soundEvents(),
            std::vector<std::string>{"ON SOUND bob b@peer.host [#chan] #=#chan filename=ding.wav |ding.wav"});
  // To the own nick, "#" names the requester.
  PeerRequest("SOUND ding hi", "ME");
  EXPECT_EQ(soundEvents(),
            std::vector<std::string>{"ON SOUND bob b@peer.host [ME] #=bob filename=ding.wav |ding.wav"});
}

TEST_F(MediaRequestTest, APeerCannotLeaveTheFolderNorStartAProgram) {
  // "../x" is the bare "x.wav", which lies outside the folder only.
  PeerRequest("SOUND ../x");
  PeerRequest("SOUND ../../x.wav");
  // Nor pick whatever file a pattern matches.
  PeerRequest("SOUND *");
  PeerRequest("SOUND d?ng.wav");
  PeerRequest("SOUND [d]ing.wav");
  EXPECT_TRUE(Outputs.Played.empty());
  // The pattern is taken as a plain name: "*" has no extension, becomes "*.wav" and is looked for
  // literally.
  EXPECT_TRUE(ShowsError("File does not exist: *.wav played by bob"));
  EXPECT_TRUE(ShowsError("File does not exist: x.wav played by bob"));
  // The last request, "[d]ing.wav", ends in ON NOSOUND with its name unexpanded, although ding.wav
  // would match it as a pattern.
  EXPECT_EQ(Router.Fired.back(), "ON NOSOUND bob b@peer.host [me] #=bob filename=[d]ing.wav |[d]ing.wav");

  // A file the extension map would hand to a program is refused, also when
  // it exists in the folder.
  Router.Fired.clear();
  // The folder part of "../sounds/run.sh" is dropped, leaving run.sh, which exists: the refusal
  // comes from the mapping, not from a missing file.
  for (const char* request : {"SOUND run.sh", "MEDIA tune.mp3", "SOUND ../sounds/run.sh"}) {
    SCOPED_TRACE(request);
    View.Lines.clear();
    PeerRequest(request);
    EXPECT_TRUE(Outputs.Played.empty());
    ASSERT_EQ(View.Lines.size(), 1u);
    EXPECT_NE(View.Lines[0].find("Sound request refused"), std::string::npos) << View.Lines[0];
  }
  for (const std::string& e : Router.Fired) EXPECT_EQ(e.find("ON SOUND"), std::string::npos) << e;
}

TEST_F(MediaRequestTest, TheUsersOwnPlaysMayUseTheMappedProgram) {
  // tune.mp3 and run.sh are refused to a peer but run here, one through the command and one
  // through PlayMedia with an absolute path.
  std::string command = "/sound bob tune.mp3 listen";
  Win->ExecuteCommand(Win.get(), command);
  std::string path = Sounds + "/run.sh";
  Win->PlayMedia("", "", "", path, false);
  EXPECT_EQ(Outputs.Played, (std::vector<std::string>{"run /usr/bin/player " + Sounds + "/tune.mp3",
                                                      "run /usr/bin/player " + Sounds + "/run.sh"}));
  Outputs.Played.clear();
  // The start is still attempted; its result of 2 then goes into the error line.
  Outputs.StartResult = 2;
  path = Sounds + "/tune.mp3";
  Win->PlayMedia("", "", "", path, false);
  EXPECT_TRUE(ShowsError("Unable to run program. Error 2"));
}

TEST_F(MediaRequestTest, ALocalPlayTakesAPathOrAName) {
  // Unlike a peer's request, a local one keeps its folder part: an absolute path is used as it is,
  // and deep/er/Boom.WAV is taken below Sounds. With no nick given, the player is called Local.
  struct Case {
    std::string File;
    std::string Played;  // "" for none
  } cases[] = {
      {Sounds + "/deep/er/Boom.WAV", "wave " + Sounds + "/deep/er/Boom.WAV"},
      {"deep/er/Boom.WAV", "wave " + Sounds + "/deep/er/Boom.WAV"},  // below the sound folder
      {"ding", "wave " + Sounds + "/ding.wav"},
      {"clip.mid", "media Local " + Sounds + "/clip.mid"},
      {Sounds + "/missing.wav", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    Outputs.Played.clear();
    std::string file = c.File;
    Win->PlayMedia("", "", "", file, false);
    EXPECT_EQ(Outputs.Played,
              c.Played.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Played});
  }
  // No ON NOSOUND for the user's own play; the line names the local player.
  EXPECT_TRUE(ShowsError("File does not exist: " + Sounds + "/missing.wav played by Local"));
  for (const std::string& e : Router.Fired) EXPECT_EQ(e.find("ON NOSOUND"), std::string::npos) << e;
}

TEST_F(MediaRequestTest, OptionsSwitchPlayingAndTheMissingFileLine) {
  Win->SetRuntimeOption(&OptionsRecord::NoSoundOverlap, true);
  PeerRequest("MEDIA clip.mid");
  EXPECT_EQ(Outputs.Played, std::vector<std::string>{"media bob " + Sounds + "/clip.mid no-overlap"});

  Win->SetRuntimeOption(&OptionsRecord::SndFilenotfound, false);
  View.Lines.clear();
  PeerRequest("SOUND nothing");
  EXPECT_TRUE(View.Lines.empty());
  EXPECT_EQ(Router.Fired.back().substr(0, 10), "ON NOSOUND");  // whatever the option says

  Win->SetRuntimeOption(&OptionsRecord::SoundEnabled, false);
  Outputs.Played.clear();
  Router.Fired.clear();
  PeerRequest("SOUND ding");
  PeerRequest("SOUND run.sh");
  EXPECT_TRUE(Outputs.Played.empty());
  // Two requests leave exactly two events, so neither ON SOUND nor ON NOSOUND was added. The text
  // is the "ding" of the request, without .wav.
  EXPECT_TRUE(Router.Fired.size() == 2u && Router.Fired[0] == "SOUND bob b@peer.host [me] |ding")
      << "only the request's own event runs";
}

// MediaKindOf changes its argument as well as returning the kind: with no extension it appends
// .wav. The dot in "dir.d/g" belongs to the folder and does not count, and "h." gets no second
// dot. Extensions match whole and in any case, so a.WAV is Wave but f.wavx is Other.
TEST(MediaKindTest, KindByTheExtension) {
  struct Case {
    const char* In;
    const char* Out;
    TMediaKind Kind;
  } cases[] = {
      {"ding", "ding.wav", TMediaKind::Wave},  {"a.WAV", "a.WAV", TMediaKind::Wave},
      {"b.Mid", "b.Mid", TMediaKind::Media},   {"c.rmi", "c.rmi", TMediaKind::Media},
      {"d.avi", "d.avi", TMediaKind::Media},   {"e.mp3", "e.mp3", TMediaKind::Other},
      {"f.wavx", "f.wavx", TMediaKind::Other}, {"dir.d/g", "dir.d/g.wav", TMediaKind::Wave},
      {"h.", "h.wav", TMediaKind::Wave},
  };
  for (const Case& c : cases) {
    std::string name = c.In;
    EXPECT_EQ(MediaKindOf(name), c.Kind) << c.In;
    EXPECT_EQ(name, c.Out);
  }
}

}  // namespace
}  // namespace vemba::test
