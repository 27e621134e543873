// The media player window offscreen: its two faces, the LED panels while a
// file plays to its end through a private sound server, the time shown,
// overlapping requests, the volume, the sound folder picker and its
// buttons in front of a real channel window, and its menu item.

#include "services/ui/media_player.h"

#include "channels/ui/names_view.h"
#include "platform/programs.h"
#include "services/ui/media_install.h"
#include "shell/convwin_fixture.h"
#include "support/pulse_session.h"
#include "support/recorded_dcc.h"
#include "support/settings_folder.h"
#include "textview/ui/digital_panel.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QAudioOutput>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace vemba::test {
namespace {

namespace fs = std::filesystem;

// Pumps until Done or about Ms milliseconds have passed.
template <typename F>
bool PumpUntil(F Done, int Ms) {
  for (int waited = 0; waited < Ms; waited += 10) {
    if (Done()) return true;
    PumpFor(10);
  }
  return Done();
}

std::string Caption(TDigitalPanel* P) { return P->Caption(); }
// What the engine behind the player's device itself reports.
QMediaPlayer* Engine(TIrcMediaPlayer& P) { return qobject_cast<QMediaPlayer*>(P.Device->Player()); }
QAudioOutput* Output(TIrcMediaPlayer& P) { return qobject_cast<QAudioOutput*>(P.Device->Output()); }
std::string Status(TIrcMediaPlayer& P) { return P.StatusLabel->text().toStdString(); }

void SelectFile(TIrcMediaPlayer& P, const std::string& Name) {
  const auto found = P.FileListBox->findItems(QString::fromStdString(Name), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << Name;
  P.FileListBox->setCurrentItem(found[0], QItemSelectionModel::ClearAndSelect);
}

class MediaPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.path().toStdString();
  }
  void Put(const std::string& Name, const std::string& Bytes = "x") {
    const fs::path path = fs::path(Root) / Name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << Bytes;
  }
  std::vector<std::string> Listed(TIrcMediaPlayer& P) {
    std::vector<std::string> names;
    for (int i = 0; i < P.FileListBox->count(); ++i)
      names.push_back(P.FileListBox->item(i)->text().toStdString());
    return names;
  }
  TSettingsFolder Folder;
  QTemporaryDir Dir;
  std::string Root;
};

TEST_F(MediaPlayerTest, StartsAtRestAndSwitchesFaces) {
  TIrcMediaPlayer player;
  player.show();
  EXPECT_EQ(player.windowTitle(), "Media Player");
  EXPECT_EQ(Status(player), " Not Ready ");
  EXPECT_EQ(Caption(player.FileNamePanel), " no files queued");
  EXPECT_EQ(Caption(player.TimePanel), "  0");
  EXPECT_EQ(Caption(player.TimePanel2), "00");
  EXPECT_EQ(Caption(player.TrackPanel), "00");
  EXPECT_EQ(Caption(player.TrackPos), "    0");
  EXPECT_EQ(player.VolumeControl->value(), TIrcMediaPlayer::VolumeMax);
  EXPECT_EQ(player.height(), TIrcMediaPlayer::StatusHeight);
  // The volume's highlighted range, 16000 to the top, drawn on the slider.
  EXPECT_EQ(player.VolumeControl->SelStart(), 16000);
  EXPECT_EQ(player.VolumeControl->SelEnd(), TIrcMediaPlayer::VolumeMax);
  const QRect band = player.VolumeControl->SelectionRect();
  ASSERT_FALSE(band.isEmpty());
  const QImage shot = player.VolumeControl->grab().toImage();
  const QColor highlight = player.VolumeControl->palette().color(QPalette::Highlight);
  const QPoint below(band.center().x(), band.bottom() + 3);  // between 0 and 16000, no handle there
  EXPECT_EQ(shot.pixelColor(band.center()), highlight);
  ASSERT_TRUE(shot.rect().contains(below));
  EXPECT_NE(shot.pixelColor(below), highlight);
  // Moving the slider moves the range's start with it.
  player.VolumeControl->setValue(8000);
  EXPECT_EQ(player.VolumeControl->SelStart(), 8000);
  EXPECT_GT(player.VolumeControl->SelectionRect().height(), band.height());
  EXPECT_EQ(player.Device, nullptr);  // no sound device until a file plays

  player.SpeedButton1->click();
  EXPECT_TRUE(player.PickerPanel->isVisible());
  EXPECT_FALSE(player.MediaPanel->isVisible());
  EXPECT_EQ(player.height(), TIrcMediaPlayer::PickerHeight);
  player.BackBtn->click();
  EXPECT_TRUE(player.MediaPanel->isVisible());
  EXPECT_EQ(player.height(), TIrcMediaPlayer::StatusHeight);
}

TEST_F(MediaPlayerTest, ASpokenWavPlaysToTheEnd) {
  ASSERT_TRUE(StartPrivatePulseAudio());
  const std::string wav = Root + "/Speech.WAV";
  ASSERT_TRUE(SpeakToWav("the media player plays this to the end", wav));
  TIrcMediaPlayer player;
  player.show();
  player.PlayFile("bob", wav, false);
  EXPECT_EQ(Caption(player.FileNamePanel), " speech.wav");
  EXPECT_EQ(Caption(player.SendersNickPanel), " bob");
  EXPECT_EQ(Status(player), " Playing ");
  EXPECT_TRUE(player.Timer1.Enabled());
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Engine(player)->mediaStatus() == QMediaPlayer::LoadedMedia ||
               Engine(player)->mediaStatus() == QMediaPlayer::BufferedMedia;
      },
      10000));
  EXPECT_EQ(Caption(player.TrackPanel), "01");
  ASSERT_TRUE(PumpUntil([&] { return Engine(player)->mediaStatus() == QMediaPlayer::EndOfMedia; }, 20000));
  EXPECT_EQ(Engine(player)->error(), QMediaPlayer::NoError);
  // The next tick finds the device stopped: the timer ends and the time rests.
  ASSERT_TRUE(PumpUntil([&] { return !player.Timer1.Enabled(); }, 3000));
  EXPECT_EQ(Status(player), " Stopped ");
  EXPECT_EQ(Caption(player.TimePanel), "  0");
}

TEST_F(MediaPlayerTest, ShowsTheRemainingTimeAndKeepsAPlayingFileWhenAsked) {
  ASSERT_TRUE(StartPrivatePulseAudio());
  const std::string longFile = Root + "/long.wav", other = Root + "/other.wav";
  ASSERT_TRUE(WriteSilentWav(longFile, 185500));  // 3 minutes 5 seconds and a half
  ASSERT_TRUE(WriteSilentWav(other, 1000));
  TIrcMediaPlayer player;
  player.PlayFile("Local", longFile, false);
  ASSERT_TRUE(PumpUntil([&] { return Engine(player)->duration() > 0; }, 10000));
  player.Timer1Timer();
  EXPECT_EQ(Caption(player.TimePanel), "  3");
  EXPECT_EQ(Caption(player.TimePanel2), "05");

  player.PlayFile("bob", other, true);  // NoSoundOverlap: dropped
  EXPECT_EQ(Caption(player.FileNamePanel), " long.wav");
  player.PlayFile("bob", other, false);  // replaces the playing file
  EXPECT_EQ(Caption(player.FileNamePanel), " other.wav");
  EXPECT_EQ(Caption(player.SendersNickPanel), " bob");

  player.PlayFile("bob", Root + "/missing.avi", false);
  EXPECT_TRUE(PumpUntil([&] { return Status(player) == " Not Ready "; }, 10000));
}

TEST_F(MediaPlayerTest, OneMappingBetweenSliderAndVolume) {
  ASSERT_TRUE(StartPrivatePulseAudio());
  const std::string file = Root + "/short.wav";
  ASSERT_TRUE(WriteSilentWav(file, 500));
  TIrcMediaPlayer player;
  player.VolumeControl->setValue(8000);  // before the device opens
  EXPECT_EQ(player.LeftVolume(), 16000u);
  player.PlayFile("Local", file, false);
  ASSERT_NE(player.Device, nullptr);
  ASSERT_NE(Output(player), nullptr);
  // The device took the slider's volume, and reading it back keeps the slider.
  EXPECT_NEAR(Output(player)->volume(), 8000.0 / 32767, 0.001);
  EXPECT_NEAR(player.VolumeControl->value(), 8000, 1);
  struct Case {
    int Position;
    unsigned Channel;
    double Volume;
  } cases[] = {{32767, 65534, 1.0}, {0, 0, 0.0}, {16000, 32000, 16000.0 / 32767}};
  for (const Case& c : cases) {
    player.VolumeControl->setValue(c.Position);
    EXPECT_EQ(player.LeftVolume(), c.Channel);
    EXPECT_EQ(player.RightVolume(), c.Channel);
    EXPECT_EQ(player.VolumeSelStart(), c.Position);
    EXPECT_NEAR(Output(player)->volume(), c.Volume, 0.001);
  }
  EXPECT_EQ(player.VolumeControl->orientation(), Qt::Vertical);
  EXPECT_FALSE(player.VolumeControl->invertedAppearance());  // the top is the loudest
}

TEST_F(MediaPlayerTest, ThePickerListsTheSoundFolderByFilter) {
  Put("b.wav");
  Put("A.MID");
  Put("c.txt");
  Put("sub/deeper/d.wav");
  Put("sub/e.rmi");
  Put(".hidden/f.wav");
  TIrcMediaPlayer player;
  player.SetSoundDir(Root);
  std::vector<std::string> folders;
  for (int i = 0; i < player.PathCombo->count(); ++i)
    folders.push_back(player.PathCombo->itemText(i).toStdString());
  EXPECT_EQ(folders, (std::vector<std::string>{Root + "/", Root + "/sub/", Root + "/sub/deeper/"}));
  EXPECT_EQ(player.PathCombo->currentText().toStdString(), Root);
  EXPECT_TRUE(Listed(player).empty());  // "Unitialized" lists no ordinary file

  struct Case {
    int Filter;
    std::vector<std::string> Files;
  } cases[] = {
      {1, {"A.MID", "b.wav"}},
      {2, {"b.wav"}},
      {3, {"A.MID"}},
      {4, {"A.MID", "b.wav", "c.txt"}},
  };
  for (const Case& c : cases) {
    player.FilterComboBox1->setCurrentIndex(c.Filter);
    player.FilterComboBox1Change();
    EXPECT_EQ(Listed(player), c.Files) << player.FilterComboBox1->currentText().toStdString();
  }
  player.PathCombo->setCurrentIndex(1);
  player.PathComboChange();
  EXPECT_EQ(Listed(player), std::vector<std::string>{"e.rmi"});
  EXPECT_EQ(player.ListFolder(), Root + "/sub");
}

TEST_F(MediaPlayerTest, RenameAndDeleteActOnTheSelectedFile) {
  Put("keep.wav");
  Put("old.wav");
  ScriptedPrompts prompts;
  TIrcMediaPlayer player;
  player.SetSoundDir(Root);
  player.FilterComboBox1->setCurrentIndex(2);
  player.FilterComboBox1Change();
  SelectFile(player, "old.wav");
  prompts.SaveAnswers.push_back(Root + "/new.wav");
  player.Renamefile1Click();
  EXPECT_EQ(Listed(player), (std::vector<std::string>{"keep.wav", "new.wav"}));
  SelectFile(player, "keep.wav");
  prompts.BoxAnswers.push_back(IDOK);
  player.Deletefile1Click();
  EXPECT_EQ(Listed(player), std::vector<std::string>{"new.wav"});
  EXPECT_FALSE(fs::exists(Root + "/keep.wav"));
}

TEST_F(MediaPlayerTest, PlayingLocallyGoesByKind) {
  ASSERT_TRUE(StartPrivatePulseAudio());
  ASSERT_TRUE(WriteSilentWav(Root + "/ding.wav", 300));
  Put("ding");  // listed without an extension: ding.wav plays
  ASSERT_TRUE(WriteSilentWav(Root + "/clip.avi", 300));
  Put("tool.xyz");
  std::vector<TProgramStart> started;
  SetProgramStarterForTests([&](const TProgramStart& What) {
    started.push_back(What);
    return 33;
  });
  // A wave file goes to the program's wave player, with no connection's
  // overlap setting.
  std::vector<std::pair<TServerWindow*, std::string>> waves;
  SetPlayWaveHook([&](TServerWindow* Server, const std::string& File) { waves.emplace_back(Server, File); });
  struct TUnhook {
    ~TUnhook() { SetPlayWaveHook(nullptr); }
  } unhook;
  TIrcMediaPlayer player;
  player.SetSoundDir(Root);
  player.FilterComboBox1->setCurrentIndex(4);
  player.FilterComboBox1Change();
  EXPECT_FALSE(player.PlayLocalBtn->isEnabled());
  SelectFile(player, "ding");
  EXPECT_TRUE(player.PlayLocalBtn->isEnabled());
  player.PlayLocalBtn->click();
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_EQ(waves[0].first, nullptr);
  EXPECT_EQ(waves[0].second, Root + "/ding.wav");
  SelectFile(player, "clip.avi");
  player.PlayLocalBtn->click();
  EXPECT_EQ(Caption(player.SendersNickPanel), " Local");
  EXPECT_EQ(Caption(player.FileNamePanel), " clip.avi");
  // Another file runs only a program the extension map names: none here.
  SelectFile(player, "tool.xyz");
  player.PlayLocalBtn->click();
  EXPECT_TRUE(started.empty());
  SetProgramStarterForTests(nullptr);
}

// The picker in front of a channel window of a logged-on connection: the
// play button names the channel and sends the sound request to it.
class MediaPlayerInMain : public ConversationFormsInMain {};

TEST_F(MediaPlayerInMain, ThePlayButtonSendsASoundRequestToTheWindowInFront) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  std::ofstream(root + "/ding.wav") << "RIFF";
  InstallMediaSubsystem(Form.get(), Form->Tools1, Form->Options1);
  CreateIrcMediaPlayer(Form.get(), [this] { return Form->CurrentTabWindow(); });
  TIrcMediaPlayer* player = IrcMediaPlayer();
  ASSERT_NE(player, nullptr);

  // The menu item shows the player.
  QAction* item = Form->Tools1->findChild<QAction*>("MediaControlPanel1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "&Media Control Panel...");
  EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+Alt+M"));
  item->trigger();
  EXPECT_TRUE(player->isVisible());

  player->SetSoundDir(root);
  player->FilterComboBox1->setCurrentIndex(2);
  player->FilterComboBox1Change();
  player->UpdatePlayTarget();
  EXPECT_EQ(player->OkBtn->text(), "Play");  // the status window is in front
  EXPECT_FALSE(player->RandomBtn->isEnabled());

  Receive(":me!user@host JOIN :#averylongchannel\r\n");
  TMessageWindowForm* channel = Conversation("#averylongchannel");
  ASSERT_NE(channel, nullptr);
  Activate(channel);
  player->UpdatePlayTarget();
  EXPECT_EQ(player->OkBtn->text(), "Play to #averylong...");
  EXPECT_FALSE(player->OkBtn->isEnabled());  // no file chosen yet
  EXPECT_TRUE(player->RandomBtn->isEnabled());
  player->FileListBox->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(player->OkBtn->isEnabled());
  player->Message->setText("listen");
  EXPECT_EQ(player->GetSoundCommand(channel), "/sound #averylongchannel ding.wav listen");
  EXPECT_EQ(player->GetSoundCommand(Server), "");
  Links.back()->Sent.clear();
  player->OkBtn->click();
  ProcessMessages();
  EXPECT_NE(Sent().find("PRIVMSG #averylongchannel :\x01SOUND ding.wav listen\x01"), std::string::npos)
      << Sent();
  Links.back()->Sent.clear();
  player->RandomBtn->click();
  ProcessMessages();
  EXPECT_NE(Sent().find("PRIVMSG #averylongchannel :\x01SOUND ding.wav listen\x01"), std::string::npos)
      << Sent();

  QAction* speech = Form->Options1->findChild<QAction*>("TexttoSpeech1");
  ASSERT_NE(speech, nullptr);
  EXPECT_EQ(speech->text(), "&Text to Speech...");
  delete player;
}

// Drags the picker's selected file onto At of Target as the user's mouse
// would deliver it: the list's own drag data, entered and dropped.
void DropPickedFile(TIrcMediaPlayer& Player, QWidget* Target, QPoint At) {
  std::unique_ptr<QMimeData> data(static_cast<QAbstractItemView*>(Player.FileListBox)
                                      ->model()
                                      ->mimeData({Player.FileListBox->currentIndex()}));
  ASSERT_TRUE(data);
  QDragEnterEvent enter(At, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(At), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
  QApplication::sendEvent(Target, &drop);
  EXPECT_TRUE(drop.isAccepted());
}

TEST_F(MediaPlayerInMain, AFileDraggedFromThePickerPlaysInTheWindowItIsDroppedOn) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  std::ofstream(root + "/ding.wav") << "RIFF";
  std::ofstream(root + "/gong.mid") << "MThd";
  InstallMediaSubsystem(Form.get(), Form->Tools1, Form->Options1);
  CreateIrcMediaPlayer(Form.get(), [this] { return Form->CurrentTabWindow(); });
  TIrcMediaPlayer* player = IrcMediaPlayer();
  ASSERT_NE(player, nullptr);
  player->SetSoundDir(root);
  player->FilterComboBox1->setCurrentIndex(1);  // "All Sounds"
  player->FilterComboBox1Change();
  player->Message->setText("listen to this");
  ASSERT_EQ(player->FileListBox->count(), 2);
  EXPECT_TRUE(player->FileListBox->dragEnabled());
  ASSERT_TRUE(RegisterCommandHandler("DCC", RecordDcc));
  DccLines().clear();

  Receive(
      ":me!user@host JOIN #room\r\n:irc.test.local 353 me = #room :me bob carol\r\n"
      ":irc.test.local 366 me #room :End\r\n:dave!d@h PRIVMSG me :hi\r\n");
  TMessageWindowForm* channel = Conversation("#room");
  TMessageWindowForm* query = Conversation("dave");
  ASSERT_TRUE(channel && query);
  Activate(query);  // the window in front is not where the file goes

  // On the text of any kind of window: the player's sound request, sent as
  // typed, and nothing offered by DCC.
  struct Case {
    TMessageWindowForm* Window;
    const char* File;
    std::string Sent;
  } cases[] = {
      {channel, "ding.wav", "PRIVMSG #room :\x01SOUND ding.wav listen to this\x01"},
      {query, "gong.mid", "PRIVMSG dave :\x01SOUND gong.mid listen to this\x01"},
  };
  for (const Case& c : cases) {
    SelectFile(*player, c.File);
    Links.back()->Sent.clear();
    const int beeps = Prompts.Beeps;
    QWidget* view = c.Window->TextScroller1->viewport();
    DropPickedFile(*player, view, view->rect().center());
    ProcessMessages();
    EXPECT_NE(Sent().find(c.Sent), std::string::npos) << Sent();
    EXPECT_EQ(Prompts.Beeps, beeps + 1);
    ASSERT_EQ(c.Window->Window().FInputHistory->size(), 1u);  // as if typed
    EXPECT_EQ(c.Window->Window().FInputHistory->back().rfind("/sound ", 0), 0u);
    c.Window->Window().FInputHistory->clear();
  }
  EXPECT_TRUE(DccLines().empty());

  // On a member of the names list: that member is offered the file by DCC.
  SelectFile(*player, "ding.wav");
  Links.back()->Sent.clear();
  QWidget* names = channel->NamesList->viewport();
  const QPoint carol = channel->NamesList->visualRect(channel->NamesList->model()->index(1, 0)).center();
  DropPickedFile(*player, names, carol);
  EXPECT_EQ(DccLines(), std::vector<std::string>{"/DCC SEND carol " + root + "/ding.wav"});
  EXPECT_EQ(Sent().find("SOUND"), std::string::npos) << Sent();

  // Without a file chosen there is no request to send.
  player->FileListBox->clearSelection();
  EXPECT_EQ(player->GetSoundCommand(channel), "");
  RegisterCommandHandler("DCC", nullptr);
  // The frame frees a channel window with selected members after its
  // server window today: leave none selected.
  channel->NamesList->clearSelection();
  delete player;
}

}  // namespace
}  // namespace vemba::test
