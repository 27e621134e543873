/*
 * Builds a tool window with two faces: one drives a media device and shows its progress, the other
 * browses folders and turns a selected file into a local play or a "/sound" command for the
 * conversation in front. A play runs through PlayFile, which opens the device on demand, loads the
 * file and starts a one-second timer; the timer and the device's callbacks then take the status
 * text from Mode. Folder and filter changes end in ShowFolder, which refills the list and settles
 * the buttons. One guarded slot holds the window, and a sound folder given before the window
 * exists waits for it.
 */
#include "services/ui/media_player.h"

#include "channels/childwin.h"
#include "channels/ui/childwin_form.h"
#include "foundation/filesearch.h"
#include "platform/messages.h"
#include "platform/programs.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/ui/form_builders.h"
#include "server/servwin.h"
#include "services/extmap.h"
#include "services/media.h"
#include "services/ui/dccfile_window.h"
#include "textview/ui/digital_panel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <random>

namespace vemba {

namespace {

namespace fs = std::filesystem;

// Paths are kept as bytes and shown as QString. This and PathBytes use Qt's file name coding in
// opposite directions, so a name picked in the list leads back to its file.
QString PathText(const std::string& Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }
std::string PathBytes(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

// An empty Name gives the folder with one slash at its end, "/snd" as "/snd/", which is the form
// AddFolders lists.
std::string Joined(const std::string& Folder, const std::string& Name) {
  if (Folder.empty()) return Name;
  return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// The size test keeps the root: "/snd//" becomes "/snd", but "/" stays "/".
std::string WithoutSlash(std::string Folder) {
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Folder;
}

// Expects 0 or more; the caller passes the rest of a division by 60, so 5 gives "05" and 42 stays
// "42".
std::string TwoDigits(long long N) {
  std::string digits = std::to_string(N);
  if (N < 10) digits.insert(digits.begin(), '0');
  return digits;
}

// Minutes padded with blanks to the panel's three cells.
std::string MinutesText(long long Minutes) {
  // The length is unsigned, so the test must come before 3 - size: 2 becomes "  2", while 1000
  // passes unchanged instead of wrapping to a huge count.
  std::string text = std::to_string(Minutes);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text;
}

TDigitalPanel* Panel(QWidget* Parent, int Digits, const std::string& Caption) {
  auto* panel = new TDigitalPanel(Parent);
  panel->SetDigitStyle(TDigitStyle::ds08x13);
  panel->SetFixedDigits(Digits);
  panel->SetCaption(Caption);
  return panel;
}

// One entry of the filter box. The caption is shown, and the mask travels as the item's data until
// ShowFolder reads it back; several patterns are parted by ';'.
struct TFilter {
  const char* Caption;
  const char* Mask;
};
constexpr TFilter Filters[] = {
    {"Unitialized", "Unitialized"}, {"All Sounds", "*.wav;*.mid;*.rmi;*.avi"},
    {"Wave files", "*.wav"},        {"Midi/RMI Files", "*.mid;*.rmi"},
    {"All Files (*.*)", "*.*"},
};

// Tries the patterns one by one. For "*.wav;*.mid" the first ends at 5 and the next starts at 6;
// there find gives npos, min cuts it to 11, and start becomes 12, which ends the loop. An empty
// mask runs the loop once and matches nothing.
bool MatchesMask(const std::string& Mask, const std::string& Name) {
  size_t start = 0;
  while (start <= Mask.size()) {
    const size_t end = std::min(Mask.find(';', start), Mask.size());
    const std::string one = Mask.substr(start, end - start);
    // "*.*" stands for every file, also one without a dot.
    if (one == "*.*" || (!one.empty() && MatchesFileMask(one, Name))) return true;
    start = end + 1;
  }
  return false;
}

// Null in gives null out, since dynamic_cast accepts a null pointer; callers can pass the result
// of CurrentWindow unchecked.
TMessageWindow* ConversationOf(QWidget* Window) {
  auto* form = dynamic_cast<TMessageWindowForm*>(Window);
  return form ? &form->Window() : nullptr;
}

// The QPointer turns null by itself when the window is deleted, for instance by its Qt parent, so
// callers test the slot instead of holding a pointer that may dangle.
QPointer<TIrcMediaPlayer>& PlayerSlot() {
  static QPointer<TIrcMediaPlayer> player;
  return player;
}

std::string& KeptSoundDir() {
  static std::string dir;
  return dir;
}

}  // namespace

// --- The picker's file list -----------------------------------------------------------

QStringList TMediaFileListBox::mimeTypes() const {
  return TDccFileListBox::mimeTypes() << SoundRequestMimeType;
}

QMimeData* TMediaFileListBox::mimeData(const QList<QListWidgetItem*>& Items) const {
  QMimeData* data = TDccFileListBox::mimeData(Items);
  // The added format has no payload; its presence beside the base class's data is what marks the
  // drag.
  data->setData(SoundRequestMimeType, QByteArray());
  return data;
}

// --- The window -------------------------------------------------------------------

TIrcMediaPlayer::TIrcMediaPlayer(QWidget* Parent, std::string IniFileName)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      Placement1(this, IniFileName, "IrcMediaPlayer"),
      WinRoller1(this) {
  setObjectName(QStringLiteral("IrcMediaPlayer"));
  setWindowTitle(QStringLiteral("Media Player"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  BuildStatusFace();
  BuildPickerFace();
  layout->addWidget(MediaPanel);
  layout->addWidget(PickerPanel);
  // Both faces sit in one layout and trade places by hide and show; the window starts on the
  // status face.
  PickerPanel->hide();

  // The timer stays off until there is a device to watch: PlayFile and MediaPlayerPostClick turn
  // it on.
  Timer1.SetEnabled(false);
  Timer1.SetInterval(1000);
  Timer1.SetOnTimer([this] { Timer1Timer(); });

  // FormCreate.
  PlacementRestored = false;
  SetClientHeight(StatusHeight);
  RebuildPathCombo();
}

TIrcMediaPlayer::~TIrcMediaPlayer() {
  // FormDestroy: the status face's height is what the placement keeps.
  WinRoller1.SetRoller(false);
  SetClientHeight(StatusHeight);
  Placement1.SavePlacement();
  // The QPointer would clear itself only later, in the base class's destructor. Clearing it here
  // keeps IrcMediaPlayer from handing out a half-destroyed window in between.
  if (PlayerSlot() == this) PlayerSlot() = nullptr;
}

void TIrcMediaPlayer::BuildStatusFace() {
  MediaPanel = new QWidget(this);
  MediaPanel->setObjectName(QStringLiteral("MediaPanel"));
  auto* grid = new QGridLayout(MediaPanel);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(3);
  auto button = [this](const char* Name, const char* Hint, QStyle::StandardPixmap Icon) {
    auto* b = new QToolButton(MediaPanel);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(QString::fromLatin1(Hint));
    b->setIcon(style()->standardIcon(Icon));
    return b;
  };
  PlayBtn = button("PlayBtn", "Play", QStyle::SP_MediaPlay);
  PauseBtn = button("PauseBtn", "Pause", QStyle::SP_MediaPause);
  StopBtn = button("StopBtn", "Stop", QStyle::SP_MediaStop);
  RewindBtn = button("RewindBtn", "Back to the start", QStyle::SP_MediaSkipBackward);
  // Device is looked up at the click, not when the button is wired, because it is opened by the
  // first play, long after this runs. Until then the four buttons do nothing. Action is a plain
  // function pointer, so the lambdas passed in cannot capture.
  auto onDevice = [this](QToolButton* B, void (*Action)(TMediaDevice&)) {
    connect(B, &QToolButton::clicked, this, [this, Action] {
      if (!Device) return;
      Action(*Device);
      MediaPlayerPostClick();
    });
  };
  onDevice(PlayBtn, [](TMediaDevice& D) { D.Play(); });
  onDevice(PauseBtn, [](TMediaDevice& D) { D.Pause(); });
  onDevice(StopBtn, [](TMediaDevice& D) { D.Stop(); });
  onDevice(RewindBtn, [](TMediaDevice& D) { D.Seek(0); });
  auto* controls = new QHBoxLayout;
  for (QToolButton* b : {PlayBtn, PauseBtn, StopBtn, RewindBtn}) controls->addWidget(b);
  controls->addStretch();
  grid->addLayout(controls, 0, 0, 1, 6);

  TimePanel = Panel(MediaPanel, 3, "  0");
  TimePanel2 = Panel(MediaPanel, 2, "00");
  TrackPanel = Panel(MediaPanel, 2, "00");
  TrackPos = Panel(MediaPanel, 5, "    0");
  FileNamePanel = Panel(MediaPanel, 18, " no files queued");
  SendersNickPanel = Panel(MediaPanel, 18, " ");
  StatusLabel = new QLabel(QStringLiteral(" Not Ready "), MediaPanel);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral(" Time "), MediaPanel));
  row->addWidget(TimePanel);
  row->addWidget(new QLabel(QStringLiteral(":"), MediaPanel));
  row->addWidget(TimePanel2);
  row->addWidget(StatusLabel);
  row->addWidget(new QLabel(QStringLiteral(" Tracks "), MediaPanel));
  row->addWidget(TrackPanel);
  row->addWidget(TrackPos);
  row->addStretch();
  grid->addLayout(row, 1, 0, 1, 6);
  grid->addWidget(FileNamePanel, 2, 0, 1, 6);
  grid->addWidget(SendersNickPanel, 3, 0, 1, 6);

  VolumeControl = new TTrackBar(Qt::Vertical, MediaPanel);
  VolumeControl->setObjectName(QStringLiteral("VolumeControl"));
  VolumeControl->setRange(0, VolumeMax);
  VolumeControl->setPageStep(3600);
  VolumeControl->setTickInterval(5000);
  VolumeControl->setTickPosition(QSlider::TicksRight);
  VolumeControl->setValue(VolumeMax);
  VolumeControl->SetSelStart(16000);
  VolumeControl->SetSelEnd(VolumeMax);
  // Connected after the first setValue, so building the slider does not run the handler;
  // FLeftVolume and FRightVolume already start at the matching 2 * VolumeMax.
  connect(VolumeControl, &QSlider::valueChanged, this, [this] { VolumeControlValueChange(); });
  grid->addWidget(VolumeControl, 0, 6, 4, 1);

  SpeedButton1 = new QToolButton(MediaPanel);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("Files"));
  SpeedButton1->setToolTip(QStringLiteral("Choose a file to play"));
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  grid->addWidget(SpeedButton1, 0, 5);
}

void TIrcMediaPlayer::BuildPickerFace() {
  PickerPanel = new QWidget(this);
  PickerPanel->setObjectName(QStringLiteral("PickerPanel"));
  auto* grid = new QGridLayout(PickerPanel);
  grid->setContentsMargins(4, 4, 4, 4);
  PathCombo = new QComboBox(PickerPanel);
  PathCombo->setObjectName(QStringLiteral("PathCombo"));
  PathCombo->setEditable(true);
  // textActivated comes from the user's choice and not from the program filling the box, so
  // RebuildPathCombo can refill it without setting off ShowFolder for each change.
  connect(PathCombo, &QComboBox::textActivated, this, [this] { PathComboChange(); });
  FileListBox = new TMediaFileListBox(PickerPanel);
  FileListBox->setObjectName(QStringLiteral("FileListBox"));
  FileListBox->setDragEnabled(true);
  FileListBox->setDragDropMode(QAbstractItemView::DragOnly);
  FileListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FileListBox, &QListWidget::itemSelectionChanged, this, [this] { FileListBoxChange(); });
  FilePopupMenu = new QMenu(this);
  Renamefile1 = FilePopupMenu->addAction(QStringLiteral("Rename file..."));
  Deletefile1 = FilePopupMenu->addAction(QStringLiteral("Delete file..."));
  connect(Renamefile1, &QAction::triggered, this, [this] { GuardedCall([this] { Renamefile1Click(); }); });
  connect(Deletefile1, &QAction::triggered, this, [this] { GuardedCall([this] { Deletefile1Click(); }); });
  // For a scroll area such as this list the position arrives in the viewport's coordinates, hence
  // the mapping through viewport() and not through the list.
  connect(FileListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { FilePopupMenu->popup(FileListBox->viewport()->mapToGlobal(At)); });
  FilterComboBox1 = new QComboBox(PickerPanel);
  FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
  for (const TFilter& f : Filters)
    FilterComboBox1->addItem(QString::fromLatin1(f.Caption), QString::fromLatin1(f.Mask));
  connect(FilterComboBox1, &QComboBox::activated, this, [this] { FilterComboBox1Change(); });
  Message = new QLineEdit(PickerPanel);
  Message->setObjectName(QStringLiteral("Message"));
  Message->setMaxLength(255);
  auto push = [this](const char* Name, const char* Caption) {
    auto* b = new QPushButton(QString::fromLatin1(Caption), PickerPanel);
    b->setObjectName(QString::fromLatin1(Name));
    return b;
  };
  OkBtn = push("OkBtn", "Play");
  // The three play buttons start disabled because their conditions are not met yet: PlayLocalBtn
  // needs a selected file, RandomBtn a conversation in front, OkBtn both.
  OkBtn->setEnabled(false);
  PlayLocalBtn = push("PlayLocalBtn", "Play locally");
  PlayLocalBtn->setEnabled(false);
  RandomBtn = push("RandomBtn", "Play a random file");
  RandomBtn->setEnabled(false);
  RefreshBtn = push("RefreshBtn", "Refresh File List");
  BackBtn = push("BackBtn", "Media Player Status");
  connect(OkBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { OkBtnClick(); }); });
  connect(PlayLocalBtn, &QPushButton::clicked, this,
          [this] { GuardedCall([this] { PlayLocalBtnClick(); }); });
  connect(RandomBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { RandomBtnClick(); }); });
  connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
  connect(BackBtn, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  grid->addWidget(PathCombo, 0, 0, 1, 2);
  grid->addWidget(FileListBox, 1, 0, 5, 1);
  grid->addWidget(FilterComboBox1, 6, 0);
  grid->addWidget(Message, 7, 0, 1, 2);
  grid->addWidget(OkBtn, 1, 1);
  grid->addWidget(PlayLocalBtn, 2, 1);
  grid->addWidget(RandomBtn, 3, 1);
  grid->addWidget(RefreshBtn, 4, 1);
  grid->addWidget(BackBtn, 5, 1);
}

void TIrcMediaPlayer::SetClientHeight(int Height) {
  // resize cannot go below the minimum height, so a minimum left from before is dropped first.
  setMinimumHeight(0);
  resize(width(), Height);
}

void TIrcMediaPlayer::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

void TIrcMediaPlayer::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // The event comes both on gaining and on losing activation; isActiveWindow picks out the gain.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TIrcMediaPlayer::FormShow() {
  if (PlacementRestored) return;
  // Set before the restore, so that a show event raised from within it returns above. Later shows
  // leave the window where the user put it.
  PlacementRestored = true;
  Placement1.RestorePlacement();
}

// The conversation in front may have changed while this window was inactive, so the button's
// caption and state are renewed on return.
void TIrcMediaPlayer::FormActivate() { UpdatePlayTarget(); }

// --- Playing --------------------------------------------------------------------

bool TIrcMediaPlayer::OpenDevice() {
  if (Device) return true;
  Device = OpenMediaDevice();
  // Device stays null after a failure, so the next play tries again.
  if (!Device) return false;
  // The slider can be moved before there is a device; its position takes effect here.
  Device->SetVolume(float(VolumeControl->value()) / VolumeMax);
  Device->OnStateChanged = [this] { MediaPlayerNotify(); };
  Device->OnStatusChanged = [this](TMediaDevice::TStatus S) {
    // The track count is read again at this point because PlayFile may have asked before the media
    // was loaded.
    if (S == TMediaDevice::TStatus::Loaded || S == TMediaDevice::TStatus::Buffered) ShowTracks();
    MediaPlayerNotify();
  };
  Device->OnError = [this] { StatusLabel->setText(QStringLiteral(" Not Ready ")); };
  return true;
}

// The state decides first; only a stopped device is judged by its media status. The result is an
// index into ModeText's table, so the two must change together: playing while buffering gives 4, "
// Seeking ", and stopped with media loaded gives 1, " Stopped ". Mode 3 has a text but is not
// returned here.
int TIrcMediaPlayer::Mode() const {
  if (!Device) return 0;
  using TStatus = TMediaDevice::TStatus;
  switch (Device->State()) {
    case TMediaDevice::TState::Playing:
      return Device->Status() == TStatus::Buffering ? 4 : 2;
    case TMediaDevice::TState::Paused:
      return 5;
    case TMediaDevice::TState::Stopped:
      break;
  }
  switch (Device->Status()) {
    case TStatus::NoMedia:
    case TStatus::Invalid:
      return 0;
    case TStatus::Loading:
      return 6;
    default:
      return 1;
  }
}

const char* TIrcMediaPlayer::ModeText(int Mode) {
  static const char* const texts[] = {" Not Ready ", " Stopped ", " Playing ", " Recording ",
                                      " Seeking ",   " Paused ",  " Open "};
  return Mode >= 0 && Mode < 7 ? texts[Mode] : texts[0];
}

void TIrcMediaPlayer::PlayFile(const std::string& Nick, const std::string& FileName, bool NoOverlap) {
  if (!OpenDevice()) {
    StatusLabel->setText(QStringLiteral(" Not Ready "));
    return;
  }
  // With NoOverlap a running play wins and the request is dropped, leaving the panels as they are.
  // A paused or stopped file is still replaced.
  if (NoOverlap && Device->State() == TMediaDevice::TState::Playing) return;
  // Off while the file is changed; if the play fails below, the early return leaves it off.
  Timer1.SetEnabled(false);
  const size_t slash = FileName.find_last_of('/');
  std::string caption = " ";
  // Only the caption is put in lower case: "/snd/Ding.WAV" shows as " ding.wav", while the device
  // gets the path with its case kept.
  caption += AsciiLowerCase(slash == std::string::npos ? FileName : FileName.substr(slash + 1));
  FileNamePanel->SetCaption(caption);
  SendersNickPanel->SetCaption(" " + Nick);
  Device->Stop();
  Device->SetFile(PathText(FileName));
  // The device's volume is the slider's: the same mapping both ways.
  VolumeControl->setValue(int(Device->Volume() * VolumeMax + 0.5f));
  // An unchanged value raises no valueChanged, so the mark is set here as well. The 0.5f above
  // rounds to the nearest step; plain cutting could lose one when position / 32767 * 32767 comes
  // out just below the position.
  VolumeControl->SetSelStart(VolumeControl->value());
  Device->Play();
  if (Device->Failed()) {
    StatusLabel->setText(QStringLiteral(" Not Ready "));
    return;
  }
  StatusLabel->setText(QStringLiteral(" Playing "));
  Timer1.SetEnabled(true);
  ShowTracks();
}

// Needs an open device; it is called from PlayFile and from the device's own status callback. A
// single digit gets a zero in front, 3 as "03".
void TIrcMediaPlayer::ShowTracks() {
  const std::string tracks = std::to_string(Device->Tracks());
  TrackPanel->SetCaption(tracks.size() == 1 ? "0" + tracks : tracks.substr(0, 5));
}

void TIrcMediaPlayer::Timer1Timer() {
  // Read once, so the status text and the tests below agree even if the device changes state
  // meanwhile.
  const int mode = Mode();
  // The timer ends itself as soon as the device is no longer playing.
  if (mode != 2) Timer1.SetEnabled(false);
  StatusLabel->setText(QString::fromLatin1(ModeText(mode)));
  if (mode != 2) {
    TimePanel->SetCaption("  0");
    return;
  }
  // Whole seconds left, held at 0 when the position is past the duration or the duration is still
  // reported as 0. With 200000 ms in all and 74500 ms played, 125500 / 1000 gives 125, shown as "
  // 2" and "05".
  const long long remaining = std::max<long long>(0, (Device->DurationMs() - Device->PositionMs()) / 1000);
  TimePanel2->SetCaption(TwoDigits(remaining % 60));
  TimePanel->SetCaption(MinutesText(remaining / 60));
}

void TIrcMediaPlayer::MediaPlayerNotify() {
  // After an error the " Not Ready " set by OnError must stay, so later notices from a failed
  // device are ignored.
  if (!Device || Device->Failed()) return;
  StatusLabel->setText(QString::fromLatin1(ModeText(Mode())));
}

void TIrcMediaPlayer::MediaPlayerPostClick() {
  // The order matters: this call shows the new mode at once but turns the timer off if the device
  // does not report playing yet. Enabling it afterwards gives the next tick another look, and that
  // tick turns it off again if nothing plays.
  Timer1Timer();
  Timer1.SetEnabled(true);
}

int TIrcMediaPlayer::VolumeSelStart() const { return VolumeControl->SelStart(); }

void TIrcMediaPlayer::VolumeControlValueChange() {
  const int position = VolumeControl->value();
  // Twice the position stays within 16 bits: 32767 gives 65534.
  FLeftVolume = FRightVolume = unsigned(2 * position);
  VolumeControl->SetSelStart(position);
  // Without a device the position simply stays in the slider, and OpenDevice applies it later.
  if (Device) Device->SetVolume(float(position) / VolumeMax);
  VolumeControl->update();
}

// --- Faces and folders ------------------------------------------------------------

void TIrcMediaPlayer::SpeedButton1Click() {
  // One face is hidden before the other is shown, so the layout does not have to make room for
  // both and push the window past the height set below.
  MediaPanel->hide();
  PickerPanel->show();
  SetClientHeight(PickerHeight);
  UpdatePlayTarget();
}

void TIrcMediaPlayer::BackBtnClick() {
  PickerPanel->hide();
  MediaPanel->show();
  SetClientHeight(StatusHeight);
}

void TIrcMediaPlayer::SetSoundDir(const std::string& Dir) {
  // Stored first, because RebuildPathCombo takes the tree's root from FSoundDir.
  FSoundDir = Dir;
  RebuildPathCombo();
  ShowFolder(Dir);
}

// Adds the folder itself, then its subfolders depth first, so a child follows its parent in the
// box: "/snd/", "/snd/a/", "/snd/a/b/", "/snd/c/".
void TIrcMediaPlayer::AddFolders(const std::string& Folder, int Depth) {
  PathCombo->addItem(PathText(Joined(Folder, "")));
  // Bounds the recursion: a folder at depth 32 is still listed, but its subfolders are not.
  if (Depth >= 32) return;
  // The error code forms do not throw on a failed read; a folder that cannot be read just ends its
  // loop.
  std::error_code ec;
  for (fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Keeps the program responding during a long walk. Handlers can therefore run while the box is
    // only partly filled.
    ProcessMessages();
    std::error_code statError;
    const std::string name = it->path().filename().string();
    // Links to folders are not followed, which keeps a link to a parent from sending the walk
    // round in circles. Names starting with a dot are left out.
    if (it->is_directory(statError) && !it->is_symlink(statError) && !name.empty() && name[0] != '.')
      AddFolders(it->path().string(), Depth + 1);
  }
}

void TIrcMediaPlayer::RebuildPathCombo() {
  // AddFolders handles messages, and one of them may delete this window. self turns null in that
  // case, and the test below returns before PathCombo is used.
  QPointer<TIrcMediaPlayer> self(this);
  PathCombo->clear();
  if (!FSoundDir.empty()) AddFolders(WithoutSlash(FSoundDir), 0);
  if (!self) return;
  PathCombo->setEditText(PathText(FSoundDir));
}

void TIrcMediaPlayer::ShowFolder(const std::string& Folder) {
  // Folder may be FListFolder itself, as on a refresh or a filter change; WithoutSlash works on
  // its own copy, so the assignment is sound.
  FListFolder = WithoutSlash(Folder);
  FileListBox->Folder = FListFolder;
  FileListBox->clear();
  const std::string mask = TypedText(FilterComboBox1->currentData().toString());
  std::vector<QString> names;
  std::error_code ec;
  if (!FListFolder.empty())
    for (fs::directory_iterator it(FListFolder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      // An entry whose kind cannot be read counts as not a folder and is listed if its name fits
      // the mask.
      std::error_code statError;
      const std::string name = it->path().filename().string();
      if (!it->is_directory(statError) && MatchesMask(mask, name)) names.push_back(PathText(name));
    }
  // Directory iteration has no set order, so the names are gathered first and sorted without
  // regard to case.
  std::sort(names.begin(), names.end(),
            [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
  for (const QString& n : names) FileListBox->addItem(n);
  // The refilled list has nothing selected; calling this directly settles the buttons without
  // relying on a selection signal.
  FileListBoxChange();
}

void TIrcMediaPlayer::PathComboChange() { ShowFolder(PathBytes(PathCombo->currentText())); }
void TIrcMediaPlayer::FilterComboBox1Change() { ShowFolder(FListFolder); }

void TIrcMediaPlayer::RefreshBtnClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ShowFolder(FListFolder);
  QApplication::restoreOverrideCursor();
}

std::string TIrcMediaPlayer::SelectedFile() const {
  QListWidgetItem* item = FileListBox->currentItem();
  // An item can stay current after it is deselected, so both are tested. The result is the bare
  // name without its folder, or empty.
  return item && item->isSelected() ? PathBytes(item->text()) : std::string();
}

// --- The picker's buttons -------------------------------------------------------------

void TIrcMediaPlayer::UpdatePlayTarget() {
  // CurrentWindow may be unset, and it may return null or a window of another kind; all three end
  // in the branch below.
  TMessageWindow* window = ConversationOf(CurrentWindow ? CurrentWindow() : nullptr);
  if (!window) {
    OkBtn->setEnabled(false);
    // This exact caption doubles as a flag: FileListBoxChange reads "Play" as no conversation in
    // front. Changing the text here means changing it there and in OkBtnClick.
    OkBtn->setText(QStringLiteral("Play"));
    RandomBtn->setEnabled(false);
    return;
  }
  const std::string name = window->Target();
  // Long names are cut to ten bytes: "#longchannel" gives "Play to #longchann...".
  OkBtn->setText(DisplayText("Play to " + name.substr(0, 10) + (name.size() > 10 ? "..." : "")));
  OkBtn->setEnabled(!SelectedFile().empty());
  RandomBtn->setEnabled(true);
}

void TIrcMediaPlayer::FileListBoxChange() {
  const bool selected = !SelectedFile().empty();
  OkBtn->setEnabled(selected && OkBtn->text() != QStringLiteral("Play"));
  PlayLocalBtn->setEnabled(selected);
}

std::string TIrcMediaPlayer::GetSoundCommand(QWidget* Window) {
  TMessageWindow* window = ConversationOf(Window);
  return window ? GetSoundCommand(*window) : std::string();
}

// With "#chat" as target, ding.wav selected and "hello" in Message the result is "/sound #chat
// ding.wav hello". An empty Message leaves a blank at the end.
std::string TIrcMediaPlayer::GetSoundCommand(TMessageWindow& Window) {
  const std::string file = SelectedFile();
  if (file.empty()) return "";
  // The file system keeps no 8.3 names: the short name is the bare name.
  return "/sound " + Window.Target() + " " + file + " " + TypedText(Message->text());
}

void TIrcMediaPlayer::OkBtnClick() {
  if (SelectedFile().empty()) return;
  QWidget* current = CurrentWindow ? CurrentWindow() : nullptr;
  // Asked again at the click, since the window in front may have changed since the button was last
  // updated.
  TMessageWindow* window = ConversationOf(current);
  if (!window) {
    OkBtn->setText(QStringLiteral("Play"));
    OkBtn->setEnabled(false);
    return;
  }
  window->HandleInput(GetSoundCommand(current), true);
}

void TIrcMediaPlayer::RandomBtnClick() {
  // An empty list would give the distribution below the range 0 to -1, which is not allowed.
  if (FileListBox->count() == 0) return;
  // Static, so it is seeded once per run and later clicks go on with the same sequence.
  static std::mt19937 random{std::random_device{}()};
  const int row = std::uniform_int_distribution<int>(0, FileListBox->count() - 1)(random);
  // The row must be selected as well as current, or SelectedFile would return an empty name and
  // OkBtnClick would send nothing.
  FileListBox->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  OkBtnClick();
}

void TIrcMediaPlayer::PlayLocalBtnClick() {
  // The kind by the extension in any case; a name without one plays with
  // ".wav" added. The name itself keeps its case: the disk tells them apart.
  std::string listed = SelectedFile();
  if (listed.empty()) return;
  const TMediaKind kind = MediaKindOf(listed);
  const std::string path = Joined(FListFolder, listed);
  std::error_code ec;
  // The list is a snapshot; the file may have been removed or renamed since it was read.
  if (!fs::exists(path, ec)) return;
  switch (kind) {
    case TMediaKind::Other: {
      std::string program, folder;
      GetDirectory(FListFolder, path, program, folder);
      // Without a program for this kind of file nothing is started.
      if (!program.empty()) StartProgram(program, {path});
      break;
    }
    case TMediaKind::Wave:
      PlayWaveFile(nullptr, path);
      break;
    case TMediaKind::Media:
      // "Local" takes the requester's place on the panel; with NoOverlap false the user's own play
      // replaces the one running.
      PlayFile("Local", path, false);
      break;
  }
}

void TIrcMediaPlayer::Renamefile1Click() {
  // The folder is read again only when the helper reports success, so a refused or failed rename
  // keeps the selection.
  if (RenameListedFile(FListFolder, FileListBox)) RefreshBtnClick();
}

void TIrcMediaPlayer::Deletefile1Click() {
  if (DeleteListedFile(FListFolder, FileListBox)) RefreshBtnClick();
}

// --- The program's player -----------------------------------------------------------

TIrcMediaPlayer* IrcMediaPlayer() { return PlayerSlot(); }

void CreateIrcMediaPlayer(QWidget* Main, std::function<QWidget*()> CurrentWindow) {
  if (PlayerSlot()) return;
  // The slot is filled before SetSoundDir below, which handles messages: code that runs then finds
  // this player and does not build a second one. Main becomes the Qt parent and so deletes it.
  PlayerSlot() = new TIrcMediaPlayer(Main);
  PlayerSlot()->CurrentWindow = std::move(CurrentWindow);
  if (!KeptSoundDir().empty()) PlayerSlot()->SetSoundDir(KeptSoundDir());
}

TIrcMediaPlayer* TheIrcMediaPlayer() {
  if (!PlayerSlot()) BuildForm("IrcMediaPlayer");
  // Reached when the builder left the slot empty. This player has no parent and no CurrentWindow,
  // so it plays locally but finds no conversation to send to.
  if (!PlayerSlot()) CreateIrcMediaPlayer(nullptr, {});
  return PlayerSlot();
}

// Does not touch a player that already exists; CreateIrcMediaPlayer reads the kept folder.
void KeepSoundDir(const std::string& Dir) { KeptSoundDir() = Dir; }

void ShowIrcMediaPlayer() {
  TIrcMediaPlayer* player = TheIrcMediaPlayer();
  player->show();
  player->raise();
  player->activateWindow();
}

}  // namespace vemba
