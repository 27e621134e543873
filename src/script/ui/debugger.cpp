/*
 * Checks and runs the script text of an alias editor, with pauses at breakpoints and single steps.
 * Trace compiles the text, runs it on its own stack frame and returns when the run is over; THost
 * passes each statement to StepPause, which holds the run in a nested event loop. While that loop
 * spins, a second Trace or a reset arrives as an ordinary call and only changes flags and quits
 * the loop. The editor and the connection can both vanish whenever messages run, so FEditor and
 * FServerGuard are tested again after each such point.
 */
#include "script/ui/debugger.h"

#include "automation/alias_editing.h"
#include "automation/script_host.h"
#include "automation/ui/alias_window.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "script/executor.h"
#include "script/script.h"
#include "server/servwin.h"

#include <QEventLoop>
#include <QListWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace vemba {

// The run's connection, with its output and its statements turned to the
// debugger: compile messages go to the editor's list, writeln lines to the
// status view, and every statement passes the pause.
class TScriptDebugger::THost final : public TConnectionScriptHost {
 public:
  THost(TScriptDebugger& Owner, TServerWindow& Server)
      : TConnectionScriptHost(Server, &Server), FOwner(Owner) {}

  // Decides where ScriptOutput sends a line, so it has to be false again before the compiled
  // script runs.
  bool Compiling = false;

  void ScriptOutput(const std::string& Line) override {
    if (Compiling) {
      FOwner.AddListLine(Line);
    } else if (TServerWindow* server = Server()) {
      server->DisplayMessage(Line);
    }
  }
  bool Debugging() override { return true; }
  void DebugHook(TScriptRun& Run, int32_t Line) override { FOwner.StepPause(Run, Line); }

 private:
  TScriptDebugger& FOwner;
};

TScriptDebugger::TScriptDebugger(TAliasWindow& Editor, std::function<TServerWindow*()> CurrentConnection)
    : FEditor(&Editor), FCurrentConnection(std::move(CurrentConnection)) {}

TScriptDebugger::~TScriptDebugger() = default;

void TScriptDebugger::EditorGone() {
  // The editor is in its destructor: the pointer would still answer.
  FEditor = nullptr;
  // Halts a run in progress and quits its pause loop, so that the Trace call further down the
  // stack can unwind without the editor.
  ResetScript();
}

void TScriptDebugger::AddListLine(const std::string& Line) {
  if (!FEditor) return;
  std::string text = Line;
  // One leading control byte is dropped, so that the list shows just the text after it.
  if (!text.empty() && static_cast<unsigned char>(text[0]) < 32) text.erase(0, 1);
  FEditor->ErrorList->addItem(DisplayText(text));
}

void TScriptDebugger::ShowCompileError(const TScriptParser& Script, const std::vector<std::string>& Lines) {
  if (!FEditor || Script.ErrorPos == 0) return;
  // TokenStart counts bytes of the lines joined with CR LF.
  size_t at = Script.TokenStart;
  int line = 0;
  // With the lines "abc" and "de" a TokenStart of 6 passes the first line, since 6 >= 3 + 2, and
  // leaves at = 1 in the second. The last line takes whatever is left over.
  while (line + 1 < static_cast<int>(Lines.size()) && at >= Lines[static_cast<size_t>(line)].size() + 2) {
    at -= Lines[static_cast<size_t>(line)].size() + 2;
    ++line;
  }
  QTextEdit* memo = FEditor->Memo;
  const QTextBlock block = memo->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  const std::string& text = Lines.empty() ? std::string() : Lines[static_cast<size_t>(line)];
  // The caret counts displayed characters while at counts bytes, so the part before the error is
  // converted and measured.
  const int column = static_cast<int>(DisplayText(text.substr(0, std::min(at, text.size()))).size());
  QTextCursor c = memo->textCursor();
  // A block's length includes its end mark, so length() - 1 is the last caret position within the
  // line.
  c.setPosition(block.position() + std::min(column, block.length() - 1));
  memo->setTextCursor(c);
}

void TScriptDebugger::SyntaxCheck() {
  // Keeps the debugger alive until the method returns, even if its other owners let go of it
  // meanwhile.
  auto self = shared_from_this();
  TServerWindow* server = FCurrentConnection ? FCurrentConnection() : nullptr;
  if (!server || !FEditor) {
    Prompts().Beep();
    return;
  }
  FEditor->ErrorList->clear();
  FEditor->ShowDebugPanels(true);
  const std::string name = FEditor->SelectedName();
  if (name.empty()) {
    AddListLine("Error: No script selected");
    return;
  }
  AddListLine("Compiling script: " + name);
  const std::vector<std::string> lines = FEditor->MemoLines();
  THost host(*this, *server);
  host.Compiling = true;
  const std::shared_ptr<TScriptParser> script = TScriptParser::CompileScript(host, lines);
  if (!script->HasErrors())
    AddListLine("***No Errors");
  else
    ShowCompileError(*script, lines);
}

// Does two jobs. With a run under way it resumes the pause, in single steps or freely, and returns
// at once; otherwise it asks for parameters, compiles and runs the script to its end before it
// returns.
void TScriptDebugger::Trace(bool Step) {
  auto self = shared_from_this();
  if (!FEditor) return;
  if (FDebugScript && FDebugging) {
    // A click while paused only changes the flags; the paused run goes on.
    if (FEditor->ResetRequested || FAborting) return;
    FSingleStep = Step;
    FPaused = false;
    // The quit lets StepPause, waiting deeper in the stack, go on once this click has been
    // handled.
    if (FPauseLoop) FPauseLoop->quit();
    return;
  }
  if (FEditor->ResetRequested && FDebugScript) FreeDebugScript();
  TServerWindow* server = FCurrentConnection ? FCurrentConnection() : nullptr;
  if (!server) {
    Prompts().Beep();
    return;
  }
  // Taken before the question is asked, because the server pointer alone cannot tell whether the
  // window was closed in the meantime.
  const std::weak_ptr<const TServerWindow> guard = server->LifeGuard();
  FEditor->ErrorList->clear();
  const std::string name = FEditor->SelectedName();
  if (name.empty()) {
    FEditor->ShowDebugPanels(true);
    AddListLine("Error: No script selected");
    return;
  }
  std::string parameters;
  if (!Prompts().InputQuery("Script Debugger", "Enter parameters for " + name, parameters)) return;
  // The question let messages run.
  if (!FEditor || TServerWindow::ClosedMeanwhile(guard)) return;
  FEditor->ShowDebugPanels(true);

  THost host(*this, *server);
  FHost = &host;
  FServerGuard = guard;
  // Restores the editor on each way out from here, a compile error or an exception included. It is
  // declared after host and so destroyed before it, which means FHost is cleared while the host
  // still exists.
  struct TFinally {
    TScriptDebugger& D;
    ~TFinally() {
      D.FHost = nullptr;
      D.FDebugScript.reset();
      if (TAliasWindow* editor = D.FEditor) {
        editor->Trace1->setEnabled(true);
        editor->Run1->setEnabled(true);
        editor->AliasListBox->setEnabled(true);
        editor->Memo->setReadOnly(false);
      }
    }
  } finally{*this};

  std::vector<std::string> lines;
  if (!FDebugScript) {
    AddListLine("Compiling script: " + name);
    lines = FEditor->MemoLines();
    FEditor->ResetRequested = false;
    host.Compiling = true;
    FDebugScript = TScriptParser::CompileScript(host, lines);
    host.Compiling = false;
  }
  if (FDebugScript->HasErrors()) {
    ShowCompileError(*FDebugScript, lines);
    return;
  }
  FEditor->ErrorList->clear();
  // From here on the list holds the watches instead of compile messages; RefreshWatches rewrites
  // these same items at each pause.
  for (const std::string& watch : FEditor->WatchNames) FEditor->ErrorList->addItem(DisplayText(watch));
  FEditor->AliasListBox->setEnabled(false);
  FEditor->Memo->setReadOnly(true);
  FEditor->SetRunState(true);
  {
    TScriptRun run(FDebugScript, host, TScriptParams::FromText(parameters));
    // Points to a local object, so it is cleared again before the block ends. StepPause compares
    // this address to tell the debugged run from others.
    FRun = &run;
    FDebugging = true;
    FSingleStep = Step;
    FPaused = false;
    run.Run();
    FRun = nullptr;
    FAborting = FDebugging = FSingleStep = FPaused = false;
  }
  // FEditor is read anew, since the editor may have been closed during the run.
  if (TAliasWindow* editor = FEditor) {
    editor->SetRunState(false);
    editor->ScriptReset1->setEnabled(false);
    QTextCursor c = editor->Memo->textCursor();
    c.movePosition(QTextCursor::Start);
    editor->Memo->setTextCursor(c);
  }
}

bool TScriptDebugger::IsBreakpoint(int32_t Line) const {
  if (!FEditor) return false;
  const std::vector<int>& points = FEditor->Breakpoints;
  return std::find(points.begin(), points.end(), Line) != points.end();
}

void TScriptDebugger::StepPause(TScriptRun& Run, int32_t Line) {
  // Only the run under the debugger pauses; a run it started meanwhile
  // through the same host passes.
  if (Run.Halted || FRun != &Run || !(FSingleStep || IsBreakpoint(Line))) return;
  TServerWindow* server = FHost ? FHost->Server() : nullptr;
  // With nobody left to resume it, the run is halted instead of paused.
  if (!FEditor || !server || TServerWindow::ClosedMeanwhile(FServerGuard)) {
    Run.Halted = true;
    return;
  }
  // Held through the pause: a server window closed meanwhile stays until the
  // run has unwound.
  TCommandDepth depth(*server);
  FEditor->Memo->setFocus();
  FPaused = true;
  ++FPauseCount;
  FEditor->SelectMemoLine(Line);
  // The watches first: the user may act as soon as messages run.
  RefreshWatches();
  // A step or reset that arrives here finds no loop to quit, but it clears FPaused, and the loop
  // below is then not entered.
  ProcessMessages();
  QEventLoop loop;
  // Published for Trace and ResetScript, which end the pause by quitting this loop; cleared before
  // the loop goes out of scope.
  FPauseLoop = &loop;
  // Whatever ends the pause besides the user: the editor or the connection
  // going.
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, &loop, [this, &Run] {
    if (!FEditor || Run.Halted || TServerWindow::ClosedMeanwhile(FServerGuard)) ResetScript();
  });
  // The condition is tested again after each exec, so a loop that quits for some other reason
  // while the pause still holds is entered once more.
  watch.start();
  while (FPaused && !Run.Halted && FEditor && !TServerWindow::ClosedMeanwhile(FServerGuard)) loop.exec();
  FPauseLoop = nullptr;
  FPaused = false;
  if (TServerWindow::ClosedMeanwhile(FServerGuard)) Run.Halted = true;
}

void TScriptDebugger::ResetScript() {
  // Without a run there is nothing to abort, and FAborting must stay false or later clicks in
  // Trace would be ignored.
  if (!FDebugging) return;
  FAborting = true;
  FSingleStep = false;
  if (FRun) FRun->Halted = true;
  FPaused = false;
  if (FPauseLoop) FPauseLoop->quit();
}

void TScriptDebugger::ResetDebugScript() {
  if (FDebugScript && !FAborting) ResetScript();
}

void TScriptDebugger::FreeDebugScript() {
  if (FEditor) FEditor->Memo->setReadOnly(false);
  FDebugScript.reset();
}

void TScriptDebugger::RefreshWatches() {
  if (!FEditor || !FDebugScript) return;
  QListWidget* list = FEditor->ErrorList;
  list->setUpdatesEnabled(false);
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    // The item's own displayed text is the input for its next value, so the list itself is the
    // store of the watches.
    item->setText(DisplayText(FormatWatchLine(TypedText(item->text()), FDebugScript->SymTab)));
  }
  list->setUpdatesEnabled(true);
}

void InstallScriptDebugger(std::function<TServerWindow*()> CurrentConnection) {
  // The factory keeps a copy of the callback. The debugger must be made as a shared_ptr, as its
  // methods call shared_from_this.
  SetAliasDebuggerFactory([CurrentConnection](TAliasWindow& Editor) -> std::shared_ptr<TAliasDebugger> {
    return std::make_shared<TScriptDebugger>(Editor, CurrentConnection);
  });
}

}  // namespace vemba
