#pragma once
// The alias editor: the aliases of one alias file in a sorted list, the
// lines of the chosen one in an editor, and the buttons that add, delete,
// save and load. It works on its own copy of the aliases; only Save writes
// the file, and SwitchAliasFile then makes every server window of the file
// read it again. It also edits scripts ("[NAME]" aliases): colouring,
// find and replace, printing, the in-line style codes, and the script
// debugger, which stands above this floor and is reached through
// automation/ui/alias_debugger.h.

#include "platform/help.h"
#include "automation/alias_files.h"
#include "server/ui/winroller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPrinter;
class QPushButton;
class QSplitter;
class QTextEdit;
class QLineEdit;
class QCheckBox;

namespace vemba {

class TAliasDebugger;
class TServerWindow;

class TAliasWindow : public QWidget {
 public:
  // Use ShowAliasEditor.
  TAliasWindow(const std::string& ProfileFile, const TAliasList& Aliases, const std::string& FileName,
               QWidget* Parent = nullptr);
  ~TAliasWindow() override;

  // --- Components ------------------------------------------------------------
  QWidget* BtnPanel = nullptr;
  QPushButton *AddBtn = nullptr, *DelBtn = nullptr, *SaveBtn = nullptr, *SaveAsBtn = nullptr,
              *LoadBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;
  QWidget* AliasListPanel = nullptr;
  QListWidget* AliasListBox = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* AliasDefPanel = nullptr;
  QTextEdit* Memo = nullptr;
  QSplitter* DebugSplitter = nullptr;
  QListWidget* ErrorList = nullptr;
  QLabel* StatusPanels[2] = {nullptr, nullptr};
  TWinRoller WinRoller1;

  QMenu* AliasPopupMenu = nullptr;
  QAction *AddAlias1 = nullptr, *Rename1 = nullptr, *DeleteAlias1 = nullptr, *AddQelScript1 = nullptr,
          *ExtractQelScript1 = nullptr, *Backupaliasfileonsave1 = nullptr;
  QMenu* AliasEditorMenu = nullptr;
  QAction *Copy1 = nullptr, *Cut1 = nullptr, *Paste1 = nullptr, *SetFont1 = nullptr, *FindText1 = nullptr,
          *FindReplace1 = nullptr, *Run1 = nullptr, *SyntaxCheck = nullptr, *Trace1 = nullptr,
          *SetBreakpoint1 = nullptr, *AddWatch1 = nullptr, *ScriptReset1 = nullptr,
          *HighlightQelSyntax1 = nullptr, *Print1 = nullptr;
  QMenu* SpecialCodes1 = nullptr;
  QAction *Bold1 = nullptr, *Italics1 = nullptr, *Underlined1 = nullptr, *Color1 = nullptr,
          *FixedFont1 = nullptr, *SymbolFont1 = nullptr;
  QMenu* WatchWindowPopup = nullptr;
  QAction *AddWatch2 = nullptr, *EditWatch1 = nullptr, *DeleteWatch1 = nullptr, *Hide1 = nullptr;

  // The find and replace dialogs, made on first use.
  QDialog* FindDialog = nullptr;
  QDialog* ReplaceDialog = nullptr;
  QLineEdit *FindEdit = nullptr, *ReplaceFindEdit = nullptr, *ReplaceEdit = nullptr;
  QCheckBox *ReplaceMatchCase = nullptr, *ReplaceWholeWord = nullptr;

  // --- State ---------------------------------------------------------------------
  const std::string& ProfileFile() const { return FProfileFile; }
  const std::string& OldFileName() const { return FOldFileName; }
  const std::string& FileName() const { return FFileName; }
  // The row of the entry Memo shows, -1 for none; it follows its entry as
  // others are added and removed.
  int CurrentIndex() const;
  // The entries in list order, with the lines each holds (Memo's unsaved
  // text not included).
  TAliasList Items() const;
  // Watched names (lower case) and breakpoint lines (from 1), for the
  // debugger; ResetRequested is set when Script Reset was asked for.
  std::vector<std::string> WatchNames;
  std::vector<int> Breakpoints;
  bool ResetRequested = false;
  TAliasDebugger* Debugger() const { return FDebugger.get(); }

  // --- Handlers ------------------------------------------------------------------
  void AliasListBoxClick();
  void AddBtnClick();
  void Rename1Click();
  void DelBtnClick();
  void AddQelScript1Click();
  void ExtractQelScript1Click();
  // False when the save failed: the editor then stays open with its edits.
  bool SaveBtnClick();
  void SaveAsBtnClick();
  void LoadBtnClick();
  void CancelBtnClick();
  void SetFont1Click();
  void InsertSpecialCode(char Code);
  void FindText1Click();
  void FindReplace1Click();
  // Searches for Text from the end of the selection: whole words without
  // regard to case for Find, the given options for Replace.
  bool FindNext(const QString& Text);
  bool ReplaceNext(const QString& Text, const QString& By, bool MatchCase, bool WholeWord);
  int ReplaceAll(const QString& Text, const QString& By, bool MatchCase, bool WholeWord);
  void ColorCodeMemo();
  void Print1Click();
  // Memo's text on Printer, the chosen entry's name its title.
  void PrintTo(QPrinter& Printer);
  void ErrorListClick();
  void SetLineIndicator();
  void Trace1Click(bool Step);
  void SyntaxCheckClick();
  void SetBreakpoint1Click();
  void AddWatch1Click();
  void EditWatch1Click();
  void DeleteWatch1Click();
  void ScriptReset1Click();

  // The debugger's side of the form.
  void SetRunState(bool Running);
  void ShowDebugPanels(bool Show);
  void HighlightLine(int Line, const QColor& Colour);
  // Selects line Line (from 1) of Memo, from its start to its end.
  void SelectMemoLine(int Line);
  // Memo's lines, as bytes.
  std::vector<std::string> MemoLines() const;
  // The name of the chosen entry, empty when none is chosen.
  std::string SelectedName() const;
  // SwitchAliasFile(ProfileFile, OldFileName, FileName).
  void UpdateSystem();
  // Stores Memo's lines into the current entry and drops the compiled
  // script of that name from every server window of the file.
  void RemoveFromScriptCache();

  // The help topic the Help button opens.
  static constexpr int HelpContext = hcAliasEditor;
  // The print dialog; by default the platform's. False when cancelled.
  std::function<bool(QPrinter& Printer)> ChoosePrinter;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateComponents();
  void CreateMenus();
  void LoadAliasListIntoEditor(const TAliasList& Aliases);
  QListWidgetItem* AddEntry(const TAlias& Alias);
  void ShowEntry(QListWidgetItem* Item);
  void CommitWhenModified();
  void ResetDebugger();
  void ClearMemoFormat();
  QDialog* MakeFindDialog(bool Replace);

  std::string FProfileFile, FOldFileName, FFileName;
  QListWidgetItem* FCurrent = nullptr;
  std::shared_ptr<TAliasDebugger> FDebugger;
  std::unique_ptr<QPrinter> FPrinter;
};

// Opens the editor as an ordinary window and returns at once; null (with
// the message box "Unable to edit aliases") when it cannot. One editor is
// open at a time: the Tools menu's item is off while it lives.
TAliasWindow* ShowAliasEditor(const std::string& ProfileFile, const TAliasList& Aliases,
                              const std::string& FileName, QWidget* Parent = nullptr);

// The Tools menu's "&Aliases..." item (Ctrl+Alt+A): the editor for the
// connection CurrentConnection gives (the current tab's), with that
// window's profile, its alias set and its file name; a beep when there is
// none.
void InstallAliasEditor(QMenu* Tools, QWidget* Parent, std::function<TServerWindow*()> CurrentConnection);

// The open editor, if any.
TAliasWindow* OpenAliasEditor();

}  // namespace vemba
