// The user's way to the alias editor: the Tools menu of the program wired
// as it starts, an alias added and a script edited, checked (its syntax
// error shown at its line), saved, and the running server window on ngircd
// using the new text at once; then the debugger stopping that script.

#include "app/install.h"
#include "automation/ui/alias_window.h"
#include "e2e_windows.h"
#include "script/ui/debugger.h"
#include "server/automation_seam.h"
#include "server/ui/servwin_form.h"
#include "shell/ui/main.h"
#include "support/ngircd_fixture.h"
#include "support/raw_irc_peer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// A single test takes one script through its whole life: run from the file, edited, checked,
// saved, run again and stopped in the debugger. Its stages build on each other, since the first
// run puts the script in the cache that the save must clear, and the debugger works on the text
// saved before. What was sent is judged by a raw client, what was saved by the file's text.
// Answers to input prompts are queued before the action that asks for them. The helpers act on the
// widgets and wait for nothing, so the test itself waits for results.
void Type(TServerWindowForm& Form, const QString& Line) {
  Form.CmdLineEdit->setPlainText(Line);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(Form.CmdLineEdit, &enter);
}

// Requires exactly one entry with this name. A failed ASSERT returns from here only, and the test
// goes on with the old selection.
void Choose(TAliasWindow& Editor, const QString& Name) {
  const auto found = Editor.AliasListBox->findItems(Name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  Editor.AliasListBox->setCurrentItem(found[0]);
}

// textCursor() returns a copy, but inserting through it edits the shared document. The insert
// replaces the selection, here the whole text.
void Replace(QTextEdit& Memo, const QString& Text) {
  QTextCursor c = Memo.textCursor();
  c.select(QTextCursor::Document);
  c.insertText(Text);
}

TEST(AliasEditorE2E, AnEditedAndCheckedScriptSavedReachesTheRunningServerWindow) {
  TSettingsFolder folder;
  folder.Write("aliases.vaf", "[GREETER]:command('/msg watcher old text')\r\n");
  TNgircdFixture server;
  ASSERT_TRUE(server.Start()) << server.Output();
  TRawIrcClient watcher;
  ASSERT_TRUE(watcher.Connect(server.Port()) && watcher.Register("watcher")) << server.Output();

  ScriptedPrompts prompts;
  auto main = ShownMainForm();
  InstallProgram(*main);
  // The callback points the window at the file written above instead of a default one.
  QPointer<TServerWindowForm> form = LoggedOnServerForm(
      *main, "editor", server.Port(), [&](TServerWindow& S) { S.FAliasFile = folder.Path("aliases.vaf"); });
  ASSERT_TRUE(form) << server.Output();
  ASSERT_EQ(main->CurrentTabWindow(), form.data());

  // Typed in lower case while the file has [GREETER], so the lookup must ignore case.
  Type(*form, QStringLiteral("/runscript [greeter]"));
  ASSERT_TRUE(watcher.WaitFor(LineContains("PRIVMSG watcher :old text"), 10000)) << server.Output();

  QAction* item = main->Tools1->findChild<QAction*>(QStringLiteral("Aliases1"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("&Aliases..."));
  item->trigger();
  QPointer<TAliasWindow> editor = OpenAliasEditor();
  ASSERT_TRUE(editor);
  EXPECT_FALSE(item->isEnabled()) << "one editor at a time";

  // The first word becomes the alias name and the rest its text, as the saved HELLO line shows
  // further down.
  prompts.InputAnswers = {"HELLO /msg watcher hello from the editor"};
  editor->AddBtn->click();
  Choose(*editor, QStringLiteral("[GREETER]"));
  // The second line ends in a dangling +, so the error belongs to block 1, counted from 0.
  Replace(*editor->Memo, QStringLiteral("$t := 'new';\ncommand('/msg watcher ' + $t +);\nhalt"));
  editor->SyntaxCheck->trigger();
  ASSERT_GE(editor->ErrorList->count(), 2);
  EXPECT_EQ(editor->Memo->textCursor().blockNumber(), 1) << "the caret goes to the error's line";
  editor->ErrorList->setCurrentRow(1);
  // Selecting a row from code is not a click, so the handler is called directly. It must select
  // the whole faulty line in the memo.
  editor->ErrorListClick();
  EXPECT_EQ(editor->Memo->textCursor().selectedText(), QStringLiteral("command('/msg watcher ' + $t +);"));

  Replace(*editor->Memo, QStringLiteral("$t := 'new text';\ncommand('/msg watcher ' + $t);\nhalt"));
  editor->SyntaxCheck->trigger();
  EXPECT_EQ(editor->ErrorList->item(editor->ErrorList->count() - 1)->text(), QStringLiteral("***No Errors"));
  editor->SaveBtn->click();
  ProcessMessages();
  // The closed editor is deleted later, so that deletion is forced here; only then does the
  // QPointer turn null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(editor);
  EXPECT_TRUE(item->isEnabled());
  // If the old script stayed in the cache, the next run would send "old text" again.
  EXPECT_TRUE(StatusShows(*form, "Removed [GREETER] from the script cache"));

  Type(*form, QStringLiteral("/runscript [greeter]"));
  ASSERT_TRUE(watcher.WaitFor(LineContains("PRIVMSG watcher :new text"), 10000)) << server.Output();
  Type(*form, QStringLiteral("/hello"));
  ASSERT_TRUE(watcher.WaitFor(LineContains("PRIVMSG watcher :hello from the editor"), 10000));
  // Script lines are joined with "|" on saving, so three memo lines become one file line. The
  // added alias stands before the script.
  EXPECT_EQ(folder.Read("aliases.vaf"),
            "HELLO:/msg watcher hello from the editor\r\n"
            "[GREETER]:$t := 'new text';|command('/msg watcher ' + $t);|halt\r\n");

  // The debugger stops the same script at a breakpoint, for the current tab's
  // connection; a reset there leaves its last line unsent.
  item->trigger();
  editor = OpenAliasEditor();
  ASSERT_TRUE(editor);
  Choose(*editor, QStringLiteral("[GREETER]"));
  // Block 1 is the second line: stopping there, $t already has its value and the message has not
  // gone out yet.
  editor->Memo->setTextCursor(QTextCursor(editor->Memo->document()->findBlockByNumber(1)));
  editor->SetBreakpoint1->trigger();
  prompts.InputAnswers = {"$t", ""};
  editor->AddWatch1->trigger();
  std::string watched;
  QTimer poll;
  // The run is watched from a timer because Run1 returns only after the script has ended; the
  // timer fires from events handled during the run. Each tick does nothing until the debugger
  // exists and is paused.
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
    auto* debugger = editor ? dynamic_cast<TScriptDebugger*>(editor->Debugger()) : nullptr;
    if (!debugger || !debugger->Paused()) return;
    // The watch is read before the reset, while the script still stands at the breakpoint. The
    // reset then lets the trigger below return.
    watched = editor->ErrorList->item(0)->text().toStdString();
    editor->ScriptReset1->trigger();
  });
  poll.start(10);
  editor->Run1->trigger();
  poll.stop();
  EXPECT_EQ(watched, "$t: 'new text'");
  ASSERT_TRUE(editor);
  EXPECT_FALSE(editor->Debugger()->Debugging());
  editor->CancelBtn->click();
  ProcessMessages();

  // The form is closed and its deletion delivered while the main form still exists. The global
  // automation and debugger factory are cleared last, so that later tests do not inherit them.
  main->CloseWindow(form);
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  main.reset();
  ProcessMessages();
  SetAutomation(nullptr);
  SetAliasDebuggerFactory(nullptr);
}

}  // namespace
}  // namespace vemba::test
