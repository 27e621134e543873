/*
 * Builds and drives the editor window for one event file. The constructor lays out the widgets,
 * reads the file into FCopy and lists its levels, each list item carrying a pointer to its level
 * in FCopy. A selection change runs ShowLevel, which first stores the two memos into CurrentLevel
 * and then shows the newly selected level. Typed text reaches FCopy only that way, so saving
 * clears the selection before it writes. Code that removes items or frees levels has to keep
 * ShowLevel away from a level that is gone, by blocking the list's signals and resetting
 * CurrentLevel.
 */
#include "automation/ui/events_form.h"

#include "automation/engine.h"
#include "foundation/utils.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "server/utility_ini.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

namespace vemba {

namespace {

// A level's item: sorted by name without regard to case, as the sorted list
// box kept them; the level rides along.
class TLevelItem final : public QListWidgetItem {
 public:
  explicit TLevelItem(TBotList* Level) : QListWidgetItem(DisplayText(Level->LevelName)), FLevel(Level) {
    setFlags(flags() | Qt::ItemIsUserCheckable);
    // Set before the item joins the list, so building an item does not fire itemChanged.
    setCheckState(Level->Checked ? Qt::Checked : Qt::Unchecked);
  }
  TBotList* Level() const { return FLevel; }
  // Decides the item's place in the sorted list: by plain character codes "Users" would come
  // before "ops", here it comes after.
  bool operator<(const QListWidgetItem& Other) const override {
    return text().compare(Other.text(), Qt::CaseInsensitive) < 0;
  }

 private:
  TBotList* FLevel;
};

// The cast gives null for a null item as well as for one of another type, so callers need only
// test the result.
TBotList* LevelOf(QListWidgetItem* Item) {
  auto* item = dynamic_cast<TLevelItem*>(Item);
  return item ? item->Level() : nullptr;
}

QString MemoText(const TStringList& Lines) {
  std::string text;
  // Line breaks go between lines only, so the last line leaves no empty one after it.
  for (int i = 0; i < Lines.Count(); ++i) text += (i ? "\n" : "") + Lines[i];
  return DisplayText(text);
}

// A temporary list splits the typed text; Lines is then emptied and refilled in place, so the
// level keeps the same list object.
void StoreMemo(const QPlainTextEdit* Memo, TStringList& Lines) {
  TStringList typed;
  typed.SetText(TypedText(Memo->toPlainText()));
  Lines.Clear();
  for (int i = 0; i < typed.Count(); ++i) Lines.Add(typed[i]);
}

// Adding Body to the box's layout also makes the box its parent. The stretch of 1 leaves the
// caption at its own height and gives the rest to Body.
QWidget* Captioned(const char* Caption, QWidget* Body, QWidget* Parent) {
  auto* box = new QWidget(Parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  auto* bar = new QLabel(Caption, box);
  bar->setFrameShape(QFrame::Panel);
  bar->setFrameShadow(QFrame::Raised);
  layout->addWidget(bar);
  layout->addWidget(Body, 1);
  return box;
}

}  // namespace

TEventsForm::TEventsForm(QWidget* Owner, const std::string& Profile, TEventSystemRec* Set,
                         const std::string& File)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint),
      Placement1(this, UtilityIniName, "EventsForm"),
      WinRoller1(this) {
  setObjectName("EventsForm");
  // Qt defers this deletion until control is back in the event loop, so a handler may still return
  // normally after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Automated Events & Controls");
  ProfileFile = Profile;
  EventSet = Set;

  LevelList = new QListWidget(this);
  LevelList->setObjectName("LevelList");
  // Rows follow the sorted names, so a row number is no index into FCopy.Levels; the two are
  // matched through the level pointer.
  LevelList->setSortingEnabled(true);
  UserList = new QPlainTextEdit(this);
  UserList->setObjectName("UserList");
  EventList = new QPlainTextEdit(this);
  EventList->setObjectName("EventList");
  for (QPlainTextEdit* memo : {UserList, EventList}) {
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }

  CommandPanel = new QWidget(this);
  CommandPanel->setObjectName("CommandPanel");
  auto* buttons = new QHBoxLayout(CommandPanel);
  auto button = [this, buttons](const char* Caption, const char* Name) {
    auto* b = new QPushButton(Caption, CommandPanel);
    b->setObjectName(Name);
    buttons->addWidget(b);
    return b;
  };
  AddLevelBtn = button("Add Level", "AddLevelBtn");
  EditBtn = button("Edit Level", "EditBtn");
  DelLevelBtn = button("Delete Level", "DelLevelBtn");
  EventsEnabled = new QCheckBox("Enabled", CommandPanel);
  EventsEnabled->setObjectName("EventsEnabled");
  buttons->addWidget(EventsEnabled);
  buttons->addStretch(1);
  SaveBtn = button("&Save", "SaveBtn");
  SaveAsBtn = button("Sa&ve As", "SaveAsBtn");
  LoadBtn = button("Load", "LoadBtnClick");
  CancelBtn = button("Cancel", "CancelBtn");
  HelpBtn = button("Help", "HelpBtn");

  StatusBar = new QLabel(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setFrameShape(QFrame::Panel);
  StatusBar->setFrameShadow(QFrame::Sunken);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Captioned("Levels", LevelList, this), 0, 0);
  grid->addWidget(Captioned("Level User List", UserList, this), 0, 1);
  grid->addWidget(Captioned("Events", EventList, this), 1, 0, 1, 2);
  grid->addWidget(CommandPanel, 2, 0, 1, 2);
  grid->addWidget(StatusBar, 3, 0, 1, 2);
  grid->setRowStretch(1, 1);
  resize(560, 420);

  // Turns a member function into a slot without arguments that runs through GuardedCall; the
  // checked flag of clicked is dropped.
  auto guarded = [this](auto Fn) { return [this, Fn] { GuardedCall([this, Fn] { (this->*Fn)(); }); }; };
  connect(LevelList, &QListWidget::itemSelectionChanged, this, guarded(&TEventsForm::ShowLevel));
  // A tick goes straight into the level in FCopy, so saving needs no pass over the items to
  // collect the check marks.
  connect(LevelList, &QListWidget::itemChanged, this, [](QListWidgetItem* Item) {
    if (TBotList* level = LevelOf(Item)) level->Checked = Item->checkState() == Qt::Checked;
  });
  connect(AddLevelBtn, &QPushButton::clicked, this, guarded(&TEventsForm::AddLevelBtnClick));
  connect(EditBtn, &QPushButton::clicked, this, guarded(&TEventsForm::EditBtnClick));
  connect(DelLevelBtn, &QPushButton::clicked, this, guarded(&TEventsForm::DelLevelBtnClick));
  connect(SaveBtn, &QPushButton::clicked, this, [this] { GuardedCall([this] { SaveBtnClick(); }); });
  connect(SaveAsBtn, &QPushButton::clicked, this, guarded(&TEventsForm::SaveAsBtnClick));
  connect(LoadBtn, &QPushButton::clicked, this, guarded(&TEventsForm::LoadBtnClick));
  connect(CancelBtn, &QPushButton::clicked, this, guarded(&TEventsForm::CancelBtnClick));
  connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(hcEventsEditor); });

  // Opening: the file read into the editor's own levels.
  OldFileName = File;
  FileName = File;
  // Only FileName is qualified; OldFileName keeps the name as it was passed in, for
  // SwitchEventFile.
  QualifyFileName("", FileName);
  CurrentLevel = nullptr;
  FCopy.FileName = FileName;
  for (const std::string& message : LoadEventFile(FCopy)) Prompts().ShowMessage(message);
  FillLevelList();
  EventsEnabled->setChecked(EventSet->Enabled);  // the live switch, not the file's
  ShowFileName();
  // No row is selected yet, so this empties and disables both memos; showEvent picks the first row
  // later.
  ShowLevel();
}

TEventsForm* TEventsForm::CreateEditor(QWidget* Owner, const std::string& ProfileFile,
                                       TEventSystemRec* EventSet, const std::string& FileName) {
  return new TEventsForm(Owner, ProfileFile, EventSet, FileName);
}

// Clearing a selected row would otherwise signal ShowLevel in the middle of the destruction.
TEventsForm::~TEventsForm() {
  // The items point at the levels: they go first.
  LevelList->blockSignals(true);
  LevelList->clear();
  FreeLevelList(FCopy.Levels);
}

// Rebuilds the list from FCopy with its signals blocked, so ShowLevel does not run on a
// half-filled list. The callers set CurrentLevel to null beforehand and call ShowLevel themselves
// afterwards.
void TEventsForm::FillLevelList() {
  LevelList->blockSignals(true);
  LevelList->clear();
  for (int i = 0; i < FCopy.Levels.Count(); ++i)
    if (TBotList* level = LevelAt(FCopy.Levels, i)) AddLevelItem(level);
  LevelList->blockSignals(false);
}

// The list takes over the item, while the level still belongs to FCopy. The item is returned
// because sorting decides its row.
QListWidgetItem* TEventsForm::AddLevelItem(TBotList* Level) {
  auto* item = new TLevelItem(Level);
  LevelList->addItem(item);
  return item;
}

void TEventsForm::ShowFileName() { StatusBar->setText(DisplayText(AsciiLowerCase(FileName))); }

// Stores before it loads: going from level A to level B, CurrentLevel is still A and the memos
// still hold A's text, so they go into A before B's lines replace them. CurrentLevel must
// therefore be null or a living level whose text is in the memos.
void TEventsForm::ShowLevel() {
  if (CurrentLevel) {
    StoreMemo(UserList, CurrentLevel->UserList);
    StoreMemo(EventList, CurrentLevel->EventList);
  }
  const QList<QListWidgetItem*> selected = LevelList->selectedItems();
  TBotList* level = selected.isEmpty() ? nullptr : LevelOf(selected.front());
  CurrentLevel = level;
  // With no level the memos are disabled, since text typed there would have nowhere to go.
  UserList->setEnabled(level);
  EventList->setEnabled(level);
  UserList->setUpdatesEnabled(false);
  EventList->setUpdatesEnabled(false);
  UserList->setPlainText(level ? MemoText(level->UserList) : QString());
  EventList->setPlainText(level ? MemoText(level->EventList) : QString());
  UserList->setUpdatesEnabled(true);
  EventList->setUpdatesEnabled(true);
}

// Making the row current also selects it, and the selection signal then runs ShowLevel. The first
// match wins; without one the selection stays as it was and the result is false.
bool TEventsForm::SelectLevel(const std::string& Name) {
  for (int row = 0; row < LevelList->count(); ++row) {
    TBotList* level = LevelOf(LevelList->item(row));
    if (level && SameText(level->LevelName, Name)) {
      LevelList->setCurrentRow(row);
      return true;
    }
  }
  return false;
}

void TEventsForm::ClearSelection() {
  LevelList->clearSelection();  // ShowLevel stores the memos through the signal
  // When no row was selected the signal does not come, so a level still current is stored here;
  // either way CurrentLevel ends up null.
  if (CurrentLevel) ShowLevel();
}

void TEventsForm::AddLevelBtnClick() {
  std::string name;
  if (!Prompts().InputQuery("Add Level", "Enter new user level:", name)) return;
  // Cut before the check, so that the name tested is the name that will be stored.
  name = name.substr(0, MaxLevelNameLength);
  if (!LevelNameProblem(FCopy.Levels, name).empty()) {
    Prompts().ShowMessage("Unable to create level");
    return;
  }
  auto* level = new TBotList(name);
  // Must be settled before AddLevelItem, which reads it for the check mark.
  level->Checked = false;
  FCopy.Levels.AddObject(level->LevelName, level);  // at the end: the hierarchy's top
  // Selecting the new item runs ShowLevel, which stores the previous level's memos and opens empty
  // ones for the new level.
  LevelList->setCurrentItem(AddLevelItem(level));
}

// Renames the selected level in place: its position in FCopy.Levels, and so its rank, stays the
// same while its list item is replaced.
void TEventsForm::EditBtnClick() {
  TBotList* level = CurrentLevel;
  if (!level) return;
  std::string name = level->LevelName;
  if (!Prompts().InputQuery("Change Level Name", "Enter new level name:", name)) return;
  name = name.substr(0, MaxLevelNameLength);
  const int index = FCopy.Levels.IndexOfObject(level);
  // A change of letter case only, such as "ops" to "Ops", skips the check, which is made against a
  // list that still holds the old name.
  if (!SameText(name, level->LevelName)) {
    const std::string problem = LevelNameProblem(FCopy.Levels, name);
    if (!problem.empty()) {
      Prompts().ShowMessage("Unable to rename level: " + problem);
      return;
    }
  }
  ShowLevel();  // the memos into the level before its item goes
  level->LevelName = name;
  if (index >= 0) FCopy.Levels.SetString(index, name);
  LevelList->blockSignals(true);
  // An item takes its text when it is built, so the old one is deleted and a new one added, which
  // also sorts it afresh. Unblocked, the deletion could make ShowLevel act on a neighbouring row.
  delete LevelList->currentItem();
  LevelList->blockSignals(false);
  // The memos are already stored; null makes the next ShowLevel load the level without storing
  // again.
  CurrentLevel = nullptr;
  LevelList->setCurrentItem(AddLevelItem(level));
  if (CurrentLevel != level) ShowLevel();
}

// Removes the item, then the level, in that order because the item points at the level. The edits
// in the memos are dropped with it.
void TEventsForm::DelLevelBtnClick() {
  TBotList* level = CurrentLevel;
  if (!level) return;
  LevelList->blockSignals(true);
  delete LevelList->currentItem();
  // Qt may move the selection to a neighbouring row when the current item goes; this undoes it, so
  // no level is selected afterwards.
  LevelList->clearSelection();
  LevelList->blockSignals(false);
  // Must come before the level is freed, or the ShowLevel below would store the memos into it.
  CurrentLevel = nullptr;
  const int index = FCopy.Levels.IndexOfObject(level);
  if (index >= 0) FCopy.Levels.Delete(index);  // frees the level with its lists
  ShowLevel();
}

bool TEventsForm::SaveBtnClick() {
  // Brings the text still in the memos into FCopy before the file is written.
  ClearSelection();
  hide();
  const TBackupSave saved = SaveEventFile(FileName, FCopy.Levels, EventsEnabled->isChecked(), true);
  if (!saved) {
    Prompts().ShowMessage(saved.Error);
    show();
    return false;
  }
  // The file is already written by now; if the switch throws, the editor comes back and false is
  // returned.
  try {
    UpdateEventSystem();
  } catch (const std::exception&) {
    show();
    return false;
  }
  close();
  return true;
}

void TEventsForm::SaveAsBtnClick() {
  TFileDialogRequest request;
  request.Title = "Save As";
  request.Filter = "VEMBA Events (*.vmf)|*.vmf|INI Files (*.ini)|*.ini";
  const std::filesystem::path current(FileName);
  request.InitialDir = current.parent_path().string();
  request.FileName = current.filename().string();
  std::string chosen;
  if (!Prompts().SaveFileName(request, chosen) || chosen.empty()) return;
  // Set before saving, since SaveBtnClick writes to FileName and then passes it on together with
  // OldFileName.
  FileName = chosen;
  ShowFileName();
  SaveBtnClick();
}

void TEventsForm::LoadBtnClick() {
  TFileDialogRequest request;
  request.Title = "Load events file";
  request.Filter = "VEMBA Events (*.vmf)|*.vmf|INI Files (*.ini)|*.ini";
  request.InitialDir = std::filesystem::path(FileName).parent_path().string();
  std::vector<std::string> files;
  if (!Prompts().OpenFileName(request, files) || files.empty()) return;
  try {
    // Read into a separate set first, so that a read that throws leaves the current levels and
    // their items untouched.
    TEventSystemRec loaded;
    loaded.FileName = files.front();  // the chosen name keeps its case
    for (const std::string& message : LoadEventFile(loaded)) Prompts().ShowMessage(message);
    // The order matters: null first so that the later ShowLevel stores nothing, then the items,
    // then the levels they point at, and only then the new set moves in. Unsaved edits to the old
    // set are dropped.
    CurrentLevel = nullptr;
    LevelList->blockSignals(true);
    LevelList->clear();
    LevelList->blockSignals(false);
    FreeLevelList(FCopy.Levels);
    FCopy = std::move(loaded);
    FileName = FCopy.FileName;
    FillLevelList();
    // Here the file's own switch is shown, unlike at opening. OldFileName stays as it is, so a
    // later switch still starts from the file first opened.
    EventsEnabled->setChecked(FCopy.Enabled);
    ShowFileName();
    ShowLevel();
  } catch (const std::exception&) {
    Prompts().ShowMessage("Unable to load events file");
  }
}

// Writes nothing, but still passes on FileName, which a Load may have changed.
void TEventsForm::CancelBtnClick() {
  UpdateEventSystem();
  close();
}

void TEventsForm::UpdateEventSystem() { SwitchEventFile(ProfileFile, OldFileName, FileName); }

void TEventsForm::showEvent(QShowEvent* Event) {
  // SaveBtnClick hides the window and shows it again on failure; the flag keeps that second show
  // from restoring the placement and picking a row again.
  if (!FShownOnce) {
    FShownOnce = true;
    Placement1.RestorePlacement();
    if (LevelList->selectedItems().isEmpty() && LevelList->count() > 0) LevelList->setCurrentRow(0);
  }
  QWidget::showEvent(Event);
}

// Stores the memos once more, which does nothing after a save because CurrentLevel is then null.
// The roller is switched off before the placement is taken.
void TEventsForm::closeEvent(QCloseEvent* Event) {
  ClearSelection();
  WinRoller1.SetRoller(false);
  Placement1.SavePlacement();
  QWidget::closeEvent(Event);
}

void TEventsForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    // Goes through the button so that UpdateEventSystem runs, which close() alone would not do.
    CancelBtn->click();
    return;
  }
  QWidget::keyPressEvent(Event);
}

// An exception while the form is built or shown becomes a message and a null result, so callers
// must test for null in both cases.
TEventsForm* ShowEventsEditor(QWidget* Owner, const std::string& ProfileFile, TEventSystemRec* EventSet,
                              const std::string& FileName) {
  if (!EventSet) return nullptr;
  try {
    TEventsForm* form = TEventsForm::CreateEditor(Owner, ProfileFile, EventSet, FileName);
    form->show();
    return form;
  } catch (const std::exception&) {
    Prompts().ShowMessage("Unable to edit Events");
    return nullptr;
  }
}

}  // namespace vemba
