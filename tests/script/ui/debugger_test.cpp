// The script debugger in the alias editor, through the editor's commands:
// breakpoints, steps, watches in their formats, reset, and the pause ended
// by closing the editor or the connection going, with no run left behind.

#include "script/ui/debugger.h"

#include "automation/engine_fixture.h"
#include "automation/ui/alias_window.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace vemba::test {
namespace {

// Runs scripts in a real alias editor. A run started by Trace1Click does not return while the
// script is paused, so a test first queues its steps with AtPauses, then starts the run and checks
// the outcome once the call is back.
class DebuggerTest : public AliasEngineTest {
 protected:
  void SetUp() override {
    AliasEngineTest::SetUp();
    LogOn();
    // The lambda reads Win at the time of the call, so after Win.reset() it gives null and not an
    // old pointer.
    InstallScriptDebugger([this] { return Win.get(); });
  }
  void TearDown() override {
    // The editor goes before the factory and the engine are taken down. A test may have destroyed
    // it already, and then the QPointer is null.
    if (Editor) delete Editor.data();
    SetAliasDebuggerFactory(nullptr);
    AliasEngineTest::TearDown();
  }
  // An editor showing the script Lines as the entry "[T]".
  void Open(const std::vector<std::string>& Lines) {
    Editor = ShowAliasEditor("", {{"[T]", Lines}}, Folder.Path("aliases.vaf"));
    ASSERT_TRUE(Editor);
    Editor->AliasListBox->setCurrentRow(0);
    ASSERT_EQ(Editor->SelectedName(), "[T]");
  }
  // Needs a living editor whose debugger is a TScriptDebugger; otherwise a null pointer is
  // dereferenced.
  TScriptDebugger& Debugger() { return *dynamic_cast<TScriptDebugger*>(Editor->Debugger()); }
  void CaretToLine(int Line) {
    // Script lines count from 1, text blocks from 0.
    QTextCursor c(Editor->Memo->document()->findBlockByNumber(Line - 1));
    Editor->Memo->setTextCursor(c);
  }
  // At a pause the debugger selects the statement that is about to run, which is how the tests
  // learn where it stopped.
  std::string Selected() const { return Editor->Memo->textCursor().selectedText().toStdString(); }
  std::vector<std::string> ListLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Editor->ErrorList->count(); ++i)
      lines.push_back(Editor->ErrorList->item(i)->text().toStdString());
    return lines;
  }
  // Each step runs at the next pause, in the pause's own loop; a pause
  // that no step is left for is reset, so a test never hangs.
  void AtPauses(std::deque<std::function<void()>> Steps) {
    auto* timer = new QTimer;
    // The queue is shared because AtPauses returns before the first tick, and the lambda needs it
    // after that.
    auto steps = std::make_shared<std::deque<std::function<void()>>>(std::move(Steps));
    QPointer<TAliasWindow> editor = Editor;
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, steps, editor] {
      if (!editor) {
        // The timer is inside its own signal here, so it is deleted later and not at once.
        timer->deleteLater();
        return;
      }
      auto* debugger = dynamic_cast<TScriptDebugger*>(editor->Debugger());
      // The timer ticks every 5 ms, but a pause is handled once: its count is compared with the
      // last one handled. Storing the count before the step runs keeps a tick that arrives during
      // the step from handling the same pause again.
      if (!debugger || !debugger->Paused() || debugger->PauseCount() == Pauses) return;
      Pauses = debugger->PauseCount();
      if (steps->empty()) {
        ADD_FAILURE() << "paused once more than expected";
        editor->ScriptReset1Click();
        return;
      }
      auto step = steps->front();
      // Removed before it is called, so a step that processes events leaves the queue ready for
      // the next pause.
      steps->pop_front();
      step();
    });
    timer->start(5);
    Timer = timer;
  }
  void Run(bool Step) {
    // The empty string answers the prompt for the script's parameters, which comes when a run
    // starts. Answers meant for earlier prompts must have been used up by then.
    Prompts.InputAnswers.push_back("");
    Editor->Trace1Click(Step);
    // Trace1Click has returned, so the run is over and the timer must not tick on into the next
    // one. If it has deleted itself, the pointer is null and the delete does nothing.
    delete Timer.data();
  }

  QPointer<TAliasWindow> Editor;
  QPointer<QTimer> Timer;
  // The count of the last pause handled, and so also the number of pauses a test has seen.
  int Pauses = 0;
};

TEST_F(DebuggerTest, ABreakpointStopsTheRunWatchesShowTheirFormatsAndStepAndResetWork) {
  Open({"n := 255;", "$s := 'abc';", "writeln(n);", "writeln($s)"});
  Prompts.InputAnswers = {"N,h4", "$s", "zz"};
  // Each call takes one of the queued answers. "N,h4" watches n as four hex digits, so 255 shows
  // as 0x00FF.
  for (int i = 0; i < 3; ++i) Editor->AddWatch1Click();
  CaretToLine(3);
  Editor->SetBreakpoint1Click();
  EXPECT_EQ(Editor->Breakpoints, std::vector<int>{3});
  AtPauses({
      [&] {
        EXPECT_EQ(Selected(), "writeln(n);");
        EXPECT_EQ(ListLines(),
                  (std::vector<std::string>{"n,h4: 0x00FF", "$s: 'abc'", "zz: inaccessable symbol"}));
        EXPECT_FALSE(View.Has("255")) << "paused before the statement";
        EXPECT_TRUE(Editor->ScriptReset1->isEnabled());
        EXPECT_EQ(Editor->CancelBtn->text(), QStringLiteral("Stop"));
        EXPECT_FALSE(Editor->SaveBtn->isEnabled());
        EXPECT_FALSE(Editor->AliasListBox->isEnabled());
        EXPECT_TRUE(Editor->Memo->isReadOnly());
        // During a pause this resumes the waiting run instead of starting a new one, with true for
        // a single statement and false for on to the next breakpoint.
        Editor->Trace1Click(true);  // one statement on
      },
      [&] {
        EXPECT_EQ(Selected(), "writeln($s)");
        EXPECT_TRUE(View.Has("255"));
        Editor->ScriptReset1Click();
        // The reset only asks for the end. The run is still on the stack below this step, so the
        // button comes back after Run has returned.
        EXPECT_FALSE(Editor->Run1->isEnabled());
      },
  });
  Run(false);
  EXPECT_EQ(Pauses, 2);
  EXPECT_FALSE(View.Has("abc")) << "the reset ended the run before the last statement";
  EXPECT_FALSE(Debugger().Debugging());
  EXPECT_TRUE(Editor->Run1->isEnabled());
  EXPECT_TRUE(Editor->Trace1->isEnabled());
  EXPECT_TRUE(Editor->AliasListBox->isEnabled());
  EXPECT_FALSE(Editor->Memo->isReadOnly());
  EXPECT_EQ(Editor->CancelBtn->text(), QStringLiteral("Cancel"));
  EXPECT_TRUE(Editor->SaveBtn->isEnabled());
  EXPECT_EQ(Prompts.Queries.back(), "Script Debugger: Enter parameters for [T]");
}

TEST_F(DebuggerTest, StepThroughPausesBeforeEveryStatementAndSeesItsParameters) {
  Open({"a := 1;", "b := 2;", "writeln(a + b, $1)"});
  std::vector<std::string> shown;
  auto step = [&] {
    shown.push_back(Selected());
    Editor->Trace1Click(true);
  };
  // One step for each statement; a fourth pause would find the queue empty and fail the test.
  AtPauses({step, step, step});
  // Run would answer the prompt with an empty string, so this test starts the run itself. $1
  // becomes "x", and the last line prints 1 + 2 and then x: "3x".
  Prompts.InputAnswers.push_back("x y");
  Editor->Trace1Click(true);
  delete Timer.data();
  EXPECT_EQ(shown, (std::vector<std::string>{"a := 1;", "b := 2;", "writeln(a + b, $1)"}));
  EXPECT_TRUE(View.Has("3x"));
  EXPECT_FALSE(Debugger().Debugging());
}

TEST_F(DebuggerTest, ABreakpointInALoopBodyPausesEveryRoundUnderRun) {
  Open({"i := 0;", "while i < 3 do", "begin", "  i := i + 1;", "  writeln(i)", "end;", "writeln('done')"});
  CaretToLine(4);
  Editor->SetBreakpoint1Click();
  Prompts.InputAnswers = {"i"};
  Editor->AddWatch1Click();
  std::vector<std::string> watched;
  auto go = [&] {
    watched.push_back(ListLines().at(0));
    Editor->Trace1Click(false);
  };
  AtPauses({go, go, go});
  Run(false);
  EXPECT_EQ(watched, (std::vector<std::string>{"i: 0", "i: 1", "i: 2"}));
  EXPECT_TRUE(View.Has("3"));
  EXPECT_TRUE(View.Has("done"));
}

TEST_F(DebuggerTest, ClosingTheEditorWhilePausedStopsTheScriptAndKeepsTheEditor) {
  Open({"writeln('one');", "writeln('two')"});
  // Closing during a pause ends the script but leaves the window open; the click on Cancel further
  // down closes it, as no run is left.
  AtPauses({[&] { Editor->close(); }});
  Run(true);
  ASSERT_TRUE(Editor) << "the close is refused while a script runs";
  EXPECT_FALSE(Debugger().Debugging());
  EXPECT_FALSE(View.Has("one"));
  EXPECT_EQ(Editor->CancelBtn->text(), QStringLiteral("Cancel"));
  Editor->CancelBtn->click();
  ProcessMessages();
  // A deferred delete is not sure to be delivered by plain event processing at this level, so it
  // is sent explicitly before the pointer is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Editor) << "once stopped it closes";
}

TEST_F(DebuggerTest, TheEditorDestroyedWhilePausedEndsTheRun) {
  Open({"writeln('one');", "writeln('two')"});
  AtPauses({[&] { delete Editor.data(); }});
  Prompts.InputAnswers.push_back("");
  QPointer<TAliasWindow> editor = Editor;
  // The editor is destroyed before this call on it returns, so afterwards only the QPointer may be
  // looked at.
  editor->Trace1Click(true);
  EXPECT_FALSE(editor);
  EXPECT_FALSE(View.Has("one"));
}

TEST_F(DebuggerTest, TheConnectionGoingWhilePausedEndsTheRun) {
  Open({"writeln('one');", "writeln('two')"});
  // Destroys the window the debugger asks for through the lambda in SetUp, while the editor itself
  // lives on and must become usable again.
  AtPauses({[&] { Win.reset(); }});
  Run(true);
  EXPECT_FALSE(Win);
  EXPECT_FALSE(Debugger().Debugging());
  EXPECT_FALSE(View.Has("one"));
  EXPECT_TRUE(Editor->Run1->isEnabled());
}

TEST_F(DebuggerTest, SyntaxCheckListsTheResultAndPutsTheCaretAtTheError) {
  Open({"x := 1;", "y := := 2"});
  Editor->SyntaxCheckClick();
  std::vector<std::string> lines = ListLines();
  // Checked first because the next lines index up to 2.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Compiling script: [T]");
  EXPECT_NE(lines[1].find("Error (line 2) : "), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("Compile time: ", 0), 0u);
  EXPECT_EQ(Editor->Memo->textCursor().blockNumber(), 1) << "the caret is on the line of the error";
  EXPECT_TRUE(Editor->ErrorList->isVisible());

  Editor->AliasListBox->setCurrentRow(-1);
  Editor->AliasListBox->clearSelection();
  Editor->SyntaxCheckClick();
  EXPECT_EQ(ListLines(), std::vector<std::string>{"Error: No script selected"});

  Editor->AliasListBox->setCurrentRow(0);
  QTextCursor c = Editor->Memo->textCursor();
  c.select(QTextCursor::Document);
  // Inserting over a selection of the whole document replaces the script. The check then passes,
  // so it compiles the text in the memo and not the one the editor was opened with.
  c.insertText(QStringLiteral("x := 1;\ny := 2"));
  Editor->SyntaxCheckClick();
  lines = ListLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "***No Errors");
}

}  // namespace
}  // namespace vemba::test
