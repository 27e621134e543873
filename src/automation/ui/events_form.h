#pragma once
// TEventsForm ("Automated Events & Controls"): the editor of one event file
// on its own copy of the levels. The list shows the levels sorted by name;
// the copy keeps them in file order, which is the users' access hierarchy,
// so Save writes them in that order (new levels at the end). Save and
// Cancel hand the file to SwitchEventFile, which reloads it in every server
// window that uses it.

#include "automation/bots.h"
#include "server/ui/placemnt.h"
#include "server/ui/winroller.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace vemba {

class TEventsForm : public QWidget {
 public:
  // The editor of FileName for the connection's EventSet, freeing itself
  // when it closes.
  static TEventsForm* CreateEditor(QWidget* Owner, const std::string& ProfileFile, TEventSystemRec* EventSet,
                                   const std::string& FileName);
  ~TEventsForm() override;

  QWidget* CommandPanel = nullptr;
  QPushButton *AddLevelBtn = nullptr, *EditBtn = nullptr, *DelLevelBtn = nullptr, *SaveBtn = nullptr,
              *SaveAsBtn = nullptr, *LoadBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
  QCheckBox* EventsEnabled = nullptr;
  QListWidget* LevelList = nullptr;
  QPlainTextEdit *UserList = nullptr, *EventList = nullptr;
  QLabel* StatusBar = nullptr;
  TPlacement Placement1;
  TWinRoller WinRoller1;

  std::string ProfileFile, OldFileName, FileName;
  TEventSystemRec* EventSet = nullptr;
  TBotList* CurrentLevel = nullptr;
  // The editor's levels in file order (they own their objects).
  const TStringList& Levels() const { return FCopy.Levels; }

  void ShowLevel();
  void AddLevelBtnClick();
  void EditBtnClick();
  void DelLevelBtnClick();
  // False (the editor stays open) when the file could not be written.
  bool SaveBtnClick();
  void SaveAsBtnClick();
  void LoadBtnClick();
  void CancelBtnClick();
  void UpdateEventSystem();
  // Selects the level of that name in the list (and shows it).
  bool SelectLevel(const std::string& Name);

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  TEventsForm(QWidget* Owner, const std::string& ProfileFile, TEventSystemRec* EventSet,
              const std::string& FileName);
  void FillLevelList();
  QListWidgetItem* AddLevelItem(TBotList* Level);
  void ClearSelection();
  void ShowFileName();

  TEventSystemRec FCopy;
  bool FShownOnce = false;
};

// Opens the events editor as an ordinary window and returns at once; null
// when there is no event set. A failure says "Unable to edit Events".
TEventsForm* ShowEventsEditor(QWidget* Owner, const std::string& ProfileFile, TEventSystemRec* EventSet,
                              const std::string& FileName);

}  // namespace vemba
