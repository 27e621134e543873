/*
 * Ties sound, speech and the media player to the program's commands and menus. Play requests pass
 * through PlayMediaWithPlayers, which supplies the real outputs: wave playback, the media player
 * and outside programs. The install function registers the words, the sound request maker and the
 * speech service whether or not there are menus.
 */
#include "services/ui/media_install.h"

#include "channels/childwin.h"
#include "platform/messages.h"
#include "platform/programs.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "services/media.h"
#include "services/speech.h"
#include "services/ui/media_player.h"
#include "services/ui/speech_dialog.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

namespace vemba {

namespace {

// Has no state of its own, so one shared instance can serve the requests of all servers.
class TProgramMediaOutputs final : public TMediaOutputs {
 public:
  void PlayWave(TServerWindow* Server, const std::string& Path) override { PlayWaveFile(Server, Path); }
  void PlayMediaFile(const std::string& Nick, const std::string& Path, bool NoOverlap) override {
    TheIrcMediaPlayer()->PlayFile(Nick, Path, NoOverlap);
  }
  int RunProgram(const std::string& Program, const std::string& Path) override {
    return StartProgram(Program, {Path});
  }
};

// PLAYMEDIA file: a local play of a path or a name below the sound folder.
void PlayMediaCommand(TCommandCall& Call) {
  std::string file = Call.NextWord();
  Call.ClearRest();
  // The three empty arguments leave just the file to go by, as a local play has no sender to name.
  Call.Server.PlayMedia("", "", "", file, false);
}

// SPEAK text.
void SpeakCommand(TCommandCall& Call) {
  // Copied before ClearRest drops the rest of the line. Empty text then ends the command without
  // an error.
  const std::string text = Call.Rest();
  Call.ClearRest();
  if (text.empty()) return;
  if (!Speech().SpeakText(text)) Call.ShowErrorBreak("Unable to speak text.");
}

}  // namespace

void PlayMediaWithPlayers(TServerWindow& Server, TPlayMediaRequest& Request) {
  // Built on the first request and kept until the program ends.
  static TProgramMediaOutputs outputs;
  PlayMediaRequest(Server, Request, outputs);
}

// The path is kept in any case, but the player is told only if one exists and its folder differs,
// so a new sound path never creates a player.
void TakeSoundPath(const std::string& SoundPath) {
  KeepSoundDir(SoundPath);
  TIrcMediaPlayer* player = IrcMediaPlayer();
  if (!player || player->SoundDir() == SoundPath) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  player->SetSoundDir(SoundPath);
  QApplication::restoreOverrideCursor();
}

void InstallMediaSubsystem(QWidget* Main, QMenu* Tools, QMenu* Options) {
  RegisterCommandHandler("PLAYMEDIA", PlayMediaCommand);
  RegisterCommandHandler("SPEAK", SpeakCommand);
  // Uses TheIrcMediaPlayer rather than IrcMediaPlayer because the result is used without a null
  // test.
  SetSoundRequestMaker([](TMessageWindow& Window) { return TheIrcMediaPlayer()->GetSoundCommand(Window); });
  RegisterDdeService("TALK", &EspeakService());
  LoadSpeechSettings(Speech().Settings, false);
  if (Tools) {
    QAction* media = Tools->addAction(QStringLiteral("&Media Control Panel..."));
    media->setObjectName(QStringLiteral("MediaControlPanel1"));
    media->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    QObject::connect(media, &QAction::triggered, media, [] { GuardedCall(ShowIrcMediaPlayer); });
  }
  if (Options) {
    QAction* speech = Options->addAction(QStringLiteral("&Text to Speech..."));
    speech->setObjectName(QStringLiteral("TexttoSpeech1"));
    // The QPointer becomes null if the main window is destroyed first, so the handler never holds
    // a dangling pointer.
    QPointer<QWidget> main(Main);
    QObject::connect(speech, &QAction::triggered, speech,
                     [main] { GuardedCall([main] { TexttoSpeech1Click(main); }); });
  }
}

}  // namespace vemba
