// The alias editor through its real widgets: entries added, renamed,
// chosen and deleted, saves that reach the server windows of the file or
// fail and keep everything, loading, script files, find and replace, the
// style codes, colouring, printing and the error list.

#include "automation/ui/alias_window.h"

#include "automation/engine.h"
#include "automation/engine_fixture.h"
#include "automation/script_host.h"
#include "automation/ui/alias_debugger.h"
#include "script/script.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QSplitter>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vemba::test {
namespace {

// Runs each test against one open editor and a server window that is logged on with My.vaf. SetUp
// leaves the editor open, so a test works on its widgets straight away; queued Prompts answers
// stand in for the dialogs, and Prompts also records what was asked. The editor's entries are read
// through Items and the server window's side through the file, the script cache or the lines it
// sends, so a test can show which side an action has reached. Closing is checked through Editor,
// which needs Settle first.
class AliasWindowTest : public AliasEngineTest {
 protected:
  // The order matters: the file must exist before SwitchAliasFile makes the window use it, and the
  // switch must come before Open, which hands the window's current set to the editor. GREET is
  // written ahead of BYE, so a list that begins with BYE proves the sorting.
  void SetUp() override {
    AliasEngineTest::SetUp();
    // The factory is set through a free function and not held by the fixture, so it is cleared for
    // each test instead of being inherited from an earlier one.
    SetAliasDebuggerFactory(nullptr);
    Win->FAliasFile = Folder.Path("My.vaf");
    Folder.Write("My.vaf", "GREET:/msg $1 hi\r\nBYE:/quit\r\n");
    SwitchAliasFile(Win->FProfileFile, Win->FAliasFile, Win->FAliasFile);
    LogOn();
    Open();
  }
  // Editor is already null when a test has closed the window and let it be destroyed. Otherwise
  // the window is deleted here, before the base fixture is torn down.
  void TearDown() override {
    if (Editor) delete Editor.data();
    AliasEngineTest::TearDown();
  }
  // A failed ASSERT in a helper leaves just the helper; the calling test runs on.
  void Open() {
    Editor = ShowAliasEditor(Win->FProfileFile, *GetAliasSet(*Win), Win->FAliasFile);
    ASSERT_TRUE(Editor);
  }
  // Needs exactly one row with this text, so a missing or doubled name fails here. Making the row
  // current is also what causes the editor to store the edits of the entry it leaves.
  void Choose(const std::string& Name) {
    const auto found = Editor->AliasListBox->findItems(QString::fromStdString(Name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Name;
    Editor->AliasListBox->setCurrentItem(found[0]);
  }
  // Typed over the whole text, as the user's keys change it.
  void Type(const QString& Text) {
    // Replacing a selection through a cursor is an ordinary edit of the document, whereas
    // setPlainText would also clear the undo history. Line breaks in the text become separate
    // blocks, which the error list test relies on.
    QTextCursor c = Editor->Memo->textCursor();
    c.select(QTextCursor::Document);
    c.insertText(Text);
  }
  std::string MemoText() const { return Editor->Memo->toPlainText().toStdString(); }
  // Read from the editor's entries and not from the list box, so the order compared is that of the
  // entries themselves.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TAlias& a : Editor->Items()) names.push_back(a.Name);
    return names;
  }
  // The name is compared exactly, case included, and a name not found gives nullptr.
  const TAlias* Item(const std::string& Name) const {
    // Static, so that the returned pointer outlives the call. The next call overwrites the list,
    // so a pointer must be used before Item is called again.
    static TAliasList items;
    items = Editor->Items();
    for (const TAlias& a : items)
      if (a.Name == Name) return &a;
    return nullptr;
  }
  // Lets a closed editor go.
  static void Settle() {
    // A widget released by deleteLater goes only when its DeferredDelete event is delivered, and
    // an ordinary event pass outside a running event loop leaves that event waiting. Sending that
    // type explicitly, with no receiver named, delivers it for whichever objects are waiting.
    ProcessMessages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Turns null by itself when the window is destroyed, which is how the tests tell a closed editor
  // from one that is still there.
  QPointer<TAliasWindow> Editor;
};

TEST_F(AliasWindowTest, OpensOnACopyOfTheSetSortedWithTheFileName) {
  EXPECT_EQ(Editor->windowTitle(), QStringLiteral("Aliases"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"BYE", "GREET"}));
  // On opening no entry is chosen, so the index is -1 and the memo is disabled: text cannot be
  // typed that would belong to no entry.
  EXPECT_EQ(Editor->CurrentIndex(), -1);
  EXPECT_FALSE(Editor->Memo->isEnabled());
  EXPECT_EQ(Editor->StatusPanels[1]->text().toStdString(), Folder.Path("My.vaf"));
  EXPECT_TRUE(Editor->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(AliasWindowTest, AnAddAnswerDefinesAWholeAliasAndShowsIt) {
  // One answer carries the whole alias: the part before the first colon becomes the name in
  // capitals, and each "|" starts a new body line. Here "ops" gives OPS with two lines.
  Prompts.InputAnswers = {"ops:/mode # +o $1|/mode # +v $2"};
  Editor->AddBtn->click();
  ASSERT_NE(Item("OPS"), nullptr);
  EXPECT_EQ(Item("OPS")->Body, (std::vector<std::string>{"/mode # +o $1", "/mode # +v $2"}));
  EXPECT_EQ(Editor->SelectedName(), "OPS");
  EXPECT_EQ(MemoText(), "/mode # +o $1\n/mode # +v $2");
  EXPECT_EQ(Names(), (std::vector<std::string>{"BYE", "GREET", "OPS"}));
  EXPECT_EQ(Prompts.Queries, (std::vector<std::string>{"Alias entry: Enter new alias name"}));
}

TEST_F(AliasWindowTest, NamesTheFileCannotHoldAreRefusedAtAddAndRename) {
  // The first name opens a bracket that it never closes, the second starts with a semicolon. Each
  // costs one message box, so the count stands at 2 before the renames begin.
  Prompts.InputAnswers = {"[HALF /say x", ";NOTE /say y"};
  Editor->AddBtn->click();
  Editor->AddBtn->click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"BYE", "GREET"}));
  ASSERT_EQ(Prompts.Boxes.size(), 2u);

  Choose("GREET");
  // Three renames take these answers in turn. The space and the colon are refused, which brings
  // the boxes from 2 to 4, and "Hello" is accepted by the third trigger.
  Prompts.InputAnswers = {"HI THERE", "SAY:IT", "Hello"};
  Editor->Rename1->trigger();
  Editor->Rename1->trigger();
  EXPECT_EQ(Names(), (std::vector<std::string>{"BYE", "GREET"}));
  EXPECT_EQ(Prompts.Boxes.size(), 4u);
  EXPECT_EQ(Prompts.QueryStarts.back(), "GREET") << "the current name is offered";
  Editor->Rename1->trigger();
  // Unlike an add, which turned "ops" into OPS, a rename keeps the case of the answer.
  EXPECT_EQ(Names(), (std::vector<std::string>{"BYE", "Hello"})) << "renamed exactly as typed";
}

TEST_F(AliasWindowTest, ChoosingAnotherEntryStoresTheEditsAndDropsTheCompiledScript) {
  Prompts.InputAnswers = {"[GAMES] writeln('old')"};
  Editor->AddBtn->click();
  TScriptHost host;
  // The compiled script is put in the cache by hand under the entry's name, as if it had already
  // run. Had the edit left it there, the old code could still be found under [GAMES] after the
  // text had changed.
  ScriptCache(*Win).Add("[GAMES]", TScriptParser::CompileScript(host, {"writeln('old')"}));
  Type(QStringLiteral("writeln('new')"));
  // Leaving [GAMES] is the step that stores the new text and drops the cached script; typing alone
  // is not what the checks below wait for.
  Choose("BYE");
  EXPECT_EQ(Item("[GAMES]")->Body, (std::vector<std::string>{"writeln('new')"}));
  EXPECT_EQ(ScriptCache(*Win).Find("[GAMES]"), nullptr);
  EXPECT_TRUE(View.Has("\x01Removed [GAMES] from the script cache"));
  EXPECT_EQ(MemoText(), "/quit");
  EXPECT_EQ(Item("GREET")->Body, (std::vector<std::string>{"/msg $1 hi"})) << "no other entry changes";
}

TEST_F(AliasWindowTest, AnEntryInsertedBeforeTheEditedOneLeavesTheEditsWithIt) {
  Choose("GREET");
  Type(QStringLiteral("/msg $1 edited"));
  // The file name supplies the entry name: aaa.qel becomes [AAA], and the lines of the file become
  // its body.
  Folder.Write("aaa.qel", "writeln('x')\r\n");
  Prompts.OpenAnswers = {{Folder.Path("aaa.qel")}};
  Editor->AddQelScript1->trigger();
  EXPECT_EQ(Names(), (std::vector<std::string>{"BYE", "GREET", "[AAA]"}));
  // Another entry is chosen before the bodies are compared, so the typed text must by now be
  // stored under GREET, while [AAA] must still hold the line from its file.
  Choose("BYE");
  EXPECT_EQ(Item("GREET")->Body, (std::vector<std::string>{"/msg $1 edited"}));
  EXPECT_EQ(Item("[AAA]")->Body, (std::vector<std::string>{"writeln('x')"}));
}

TEST_F(AliasWindowTest, DeleteRemovesTheEntryWithoutAsking) {
  Choose("BYE");
  Editor->DelBtn->click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"GREET"}));
  // BYE was row 0, and GREET moves up from row 1 into its place. An index left at 0 would now
  // point at GREET, and storing the memo would overwrite the wrong alias, so the choice is cleared
  // along with the memo.
  EXPECT_EQ(Editor->CurrentIndex(), -1);
  EXPECT_TRUE(Prompts.Boxes.empty());
  EXPECT_EQ(MemoText(), "");
}

TEST_F(AliasWindowTest, SaveWritesTheFileAndTheServerWindowUsesTheNewText) {
  Prompts.InputAnswers = {"HELLO /msg friend hello there"};
  Editor->AddBtn->click();
  Choose("GREET");
  // GREET is still the chosen entry when Save is clicked, so the save itself has to store the
  // memo; no change of entry does it beforehand.
  Type(QStringLiteral("/msg $1 good day"));
  Editor->SaveBtn->click();
  Settle();
  EXPECT_FALSE(Editor) << "a save that worked closes the editor";
  EXPECT_EQ(Folder.Read("My.vaf"),
            "BYE:/quit\r\nGREET:/msg $1 good day\r\nHELLO:/msg friend hello there\r\n");
  // The result is thrown away: the call empties the record, so that the next one returns just the
  // lines sent by the two commands below.
  Sent();
  // The commands are typed in lower case and still find HELLO and GREET. In the second, "pal"
  // takes the place of $1.
  Command("/hello");
  Command("/greet pal");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"PRIVMSG friend :hello there", "PRIVMSG pal :good day"}));
}

TEST_F(AliasWindowTest, ASaveOntoAReadOnlyFileKeepsTheEditorTheEditsAndBothFiles) {
  // A backup that already exists. Since the save is going to fail, it must not be replaced by a
  // copy of My.vaf, even with the backup option on.
  Folder.Write("My.bak", "OLD:/quit\r\n");
  const std::string before = Folder.Read("My.vaf");
  // Mode 0444 stops an ordinary user from writing. Root is not bound by the mode bits, so the test
  // needs to run without root rights.
  ASSERT_EQ(::chmod(Folder.Path("My.vaf").c_str(), 0444), 0);
  Editor->Backupaliasfileonsave1->trigger();
  ASSERT_TRUE(Editor->Backupaliasfileonsave1->isChecked());
  Choose("GREET");
  Type(QStringLiteral("/msg $1 unsaved"));
  Editor->SaveBtn->click();
  Settle();
  ASSERT_TRUE(Editor);
  EXPECT_TRUE(Editor->isVisible());
  EXPECT_EQ(MemoText(), "/msg $1 unsaved");
  // The edit has moved from the memo into the entry although nothing reached the disk, so a later
  // save can still write it.
  EXPECT_EQ(Item("GREET")->Body, (std::vector<std::string>{"/msg $1 unsaved"}));
  EXPECT_EQ(Folder.Read("My.vaf"), before);
  EXPECT_EQ(Folder.Read("My.bak"), "OLD:/quit\r\n");
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Unable to write file: " + Folder.Path("My.vaf")) << "it says why";
  Sent();
  Command("/greet pal");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"PRIVMSG pal :hi"})) << "the server window keeps the old text";
  ::chmod(Folder.Path("My.vaf").c_str(), 0644);
}

TEST_F(AliasWindowTest, SavingTwiceWithTheBackupLeavesThePreviousVersion) {
  Editor->Backupaliasfileonsave1->trigger();
  Choose("BYE");
  Type(QStringLiteral("/quit one"));
  // Called directly and not through a click, so that the result can be asserted.
  ASSERT_TRUE(Editor->SaveBtnClick());
  Settle();
  Open();
  // The option is a toggle and starts off in the new editor, so it has to be triggered again. If
  // it had stayed on, this would switch it off and the backup would still hold the text from
  // before "one".
  Editor->Backupaliasfileonsave1->trigger();
  Choose("BYE");
  Type(QStringLiteral("/quit two"));
  ASSERT_TRUE(Editor->SaveBtnClick());
  EXPECT_EQ(Folder.Read("My.vaf"), "BYE:/quit two\r\nGREET:/msg $1 hi\r\n");
  // The first save moved the original text to the backup and wrote "one"; the second moved "one"
  // to the backup and wrote "two".
  EXPECT_EQ(Folder.Read("My.bak"), "BYE:/quit one\r\nGREET:/msg $1 hi\r\n");
}

// The same helpers and teardown with an alias file ending in .irc, for which a save first asks
// whether to write the native format.
class IrcFileTest : public AliasWindowTest {
 protected:
  void SetUp() override {
    // Calls the engine fixture directly and passes over AliasWindowTest::SetUp, which would
    // already have opened an editor on My.vaf.
    AliasEngineTest::SetUp();
    SetAliasDebuggerFactory(nullptr);
    Folder.Write("Net.ini", "[Main]\r\n");
    // Set before the switch and before Open, because both are given the profile's path.
    Win->FProfileFile = Folder.Path("Net.ini");
    Win->FAliasFile = Folder.Path("Aliases.irc");
    Folder.Write("Aliases.irc", "GREET:/msg $1 hi\r\n");
    SwitchAliasFile(Win->FProfileFile, Win->FAliasFile, Win->FAliasFile);
    LogOn();
    Open();
  }
};

TEST_F(IrcFileTest, YesToTheNativeFormatWritesAVafAndSwitchesTheProfilesWindows) {
  Prompts.BoxAnswers = {IDYES};
  ASSERT_TRUE(Editor->SaveBtnClick());
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text,
            "This action will save your alias definitions in a native VAF file. Continue?");
  // The new file takes the old path with the extension changed, Aliases.irc to Aliases.vaf, and
  // the window's own file name follows it.
  EXPECT_EQ(Folder.Read("Aliases.vaf"), "GREET:/msg $1 hi\r\n") << "the path keeps its case";
  EXPECT_EQ(Win->FAliasFile, Folder.Path("Aliases.vaf"));
}

TEST_F(IrcFileTest, NoWritesNothingAndKeepsTheEditorWithItsEdits) {
  Choose("GREET");
  Type(QStringLiteral("/msg $1 kept"));
  Prompts.BoxAnswers = {IDNO};
  // Answering No returns false and leaves the editor open. The edit is nevertheless stored in its
  // entry, as the last check shows.
  EXPECT_FALSE(Editor->SaveBtnClick());
  Settle();
  ASSERT_TRUE(Editor);
  EXPECT_TRUE(Editor->isVisible());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder.Path("Aliases.vaf"))));
  EXPECT_EQ(Folder.Read("Aliases.irc"), "GREET:/msg $1 hi\r\n");
  EXPECT_EQ(Win->FAliasFile, Folder.Path("Aliases.irc"));
  EXPECT_EQ(Item("GREET")->Body, (std::vector<std::string>{"/msg $1 kept"}));
}

TEST_F(AliasWindowTest, LoadReadsAnotherFileThatReachesNoWindowUntilSave) {
  Folder.Write("Other.irc", "ZED:/say z\r\n");
  Choose("GREET");
  // Text typed into GREET just before the load must not end up in the loaded set.
  Type(QStringLiteral("typed before the load"));
  Prompts.OpenAnswers = {{Folder.Path("Other.irc")}};
  Editor->LoadBtn->click();
  // A load replaces the whole list and does not merge: BYE and GREET are gone. The editor's file
  // name changes with it, while the server window keeps My.vaf.
  EXPECT_EQ(Names(), (std::vector<std::string>{"ZED"}));
  EXPECT_EQ(Editor->FileName(), Folder.Path("Other.irc"));
  EXPECT_EQ(Editor->CurrentIndex(), -1);
  EXPECT_EQ(Win->FAliasFile, Folder.Path("My.vaf"));
  // A file that cannot be read gives a message and leaves the entries of the previous load in
  // place.
  Prompts.OpenAnswers = {{Folder.Path("missing.irc")}};
  Editor->LoadBtn->click();
  EXPECT_EQ(Prompts.Boxes.back().Text, "Unable to load alias file");
  EXPECT_EQ(Names(), (std::vector<std::string>{"ZED"}));
}

TEST_F(AliasWindowTest, ExtractProposesTheScriptsFileAndWritesItsStoredLines) {
  Folder.Write("games.qel", "writeln(1)\r\nwriteln(2)\r\n");
  Prompts.OpenAnswers = {{Folder.Path("games.qel")}};
  Editor->AddQelScript1->trigger();
  Choose("[GAMES]");
  // Typed but not stored, since no other entry is chosen afterwards. The extract must therefore
  // write the two lines that came from games.qel and not this text.
  Type(QStringLiteral("unsaved"));
  Prompts.SaveAnswers = {Folder.Path("Out.qel")};
  Editor->ExtractQelScript1->trigger();
  EXPECT_EQ(Folder.Read("Out.qel"), "writeln(1)\r\nwriteln(2)\r\n");
  // Installing it again asks before it replaces the entry.
  Prompts.OpenAnswers = {{Folder.Path("games.qel")}};
  Prompts.BoxAnswers = {IDNO};
  Editor->AddQelScript1->trigger();
  EXPECT_EQ(Prompts.Boxes.back().Text, "Replace current [GAMES] definition?");
  // After No there is still one [GAMES] entry; the second install adds no duplicate beside it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"BYE", "GREET", "[GAMES]"}));
}

TEST_F(AliasWindowTest, FindsWholeWordsAndReplaceAllCounts) {
  Choose("GREET");
  Type(QStringLiteral("band and"));
  // The search runs on from the caret. From the top, the first "and" is at 1 inside "band" and is
  // passed over, so the match is the word at 5. The next search starts behind it, finds nothing
  // and beeps once.
  Editor->Memo->moveCursor(QTextCursor::Start);
  ASSERT_TRUE(Editor->FindNext(QStringLiteral("and")));
  EXPECT_EQ(Editor->Memo->textCursor().selectionStart(), 5);
  EXPECT_FALSE(Editor->FindNext(QStringLiteral("and"))) << "no wrap around";
  EXPECT_EQ(Prompts.Beeps, 1);

  Type(QStringLiteral("abab"));
  Editor->Memo->moveCursor(QTextCursor::Start);
  // Here parts of words count: "abab" holds "ab" at 0 and at 2, so the result is 2 and the text
  // becomes "xx".
  EXPECT_EQ(Editor->ReplaceAll(QStringLiteral("ab"), QStringLiteral("x"), false, false), 2);
  EXPECT_EQ(MemoText(), "xx");
  EXPECT_EQ(Prompts.Boxes.back().Text, "2 occurences replaced");
}

TEST_F(AliasWindowTest, StyleCodesWrapTheSelectionOrGoAtTheCaret) {
  Choose("GREET");
  Type(QStringLiteral("say it"));
  QTextCursor c = Editor->Memo->textCursor();
  // In "say it" the word "it" covers positions 4 and 5, so the selection runs from 4 to 6.
  c.setPosition(4);
  c.setPosition(6, QTextCursor::KeepAnchor);
  Editor->Memo->setTextCursor(c);
  Editor->Bold1->trigger();
  // A hex escape takes in as many hex digits as follow it. "i" is not one, so \x02 ends where it
  // should; a text starting with a letter from a to f would need the literal split.
  EXPECT_EQ(MemoText(), "say \x02it\x02");
  c = Editor->Memo->textCursor();
  // Moving without KeepAnchor drops the selection, so the colour code goes in once at the caret
  // and not on both sides.
  c.setPosition(0);
  Editor->Memo->setTextCursor(c);
  Editor->Color1->trigger();
  EXPECT_EQ(MemoText(), "\x03say \x02it\x02");
}

// Gives the format of the character at Position. A cursor reports the format of the character
// before it, hence the step of one: for position 0 the cursor stands at 1.
QTextCharFormat FormatAt(QTextEdit& Memo, int Position) {
  QTextCursor c(Memo.document());
  c.setPosition(Position + 1);
  return c.charFormat();
}

TEST_F(AliasWindowTest, ColouringPaintsStructureWordsConstantsAndComments) {
  Choose("GREET");
  // Offsets used below: "if" at 0, "x" at 3, ">" at 5, "writeln" from 14 to 20, the quoted "hi" at
  // 23 and 24, and the comment's opening brace at 28.
  Type(QStringLiteral("if x > 1 then writeln('hi') { note }"));
  Editor->HighlightQelSyntax1->trigger();
  QTextEdit& memo = *Editor->Memo;
  const QColor maroon(128, 0, 0);
  EXPECT_EQ(FormatAt(memo, 0).foreground().color(), maroon);
  EXPECT_EQ(FormatAt(memo, 0).fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatAt(memo, 5).foreground().color(), maroon);   // ">"
  EXPECT_NE(FormatAt(memo, 3).foreground().color(), maroon);   // "x"
  EXPECT_NE(FormatAt(memo, 15).foreground().color(), maroon);  // "writeln"
  EXPECT_EQ(FormatAt(memo, 23).foreground().color(), maroon);  // "'hi'"
  // Structure words and constants share the maroon colour; bold is what sets "if" apart from the
  // quoted text.
  EXPECT_NE(FormatAt(memo, 23).fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatAt(memo, 30).foreground().color(), QColor(0, 0, 255));  // the comment
  EXPECT_EQ(memo.textCursor().position(), 0);
  EXPECT_EQ(Prompts.Beeps, 1);
}

TEST_F(AliasWindowTest, AnErrorLineSelectsTheLineItNames) {
  Choose("GREET");
  Type(QStringLiteral("one\ntwo\nthree"));
  Editor->ShowDebugPanels(true);
  Editor->ErrorList->addItem(QStringLiteral("Script Compiler Error (line 2) : syntax error"));
  Editor->ErrorList->setCurrentRow(0);
  Editor->ErrorListClick();
  EXPECT_EQ(Editor->Memo->textCursor().selectedText(), QStringLiteral("two"));
  Editor->ErrorList->addItem(QStringLiteral("***No Errors"));
  Editor->ErrorList->setCurrentRow(1);
  // The caret move clears the selection left by the first click. A selection found afterwards
  // could then come only from the message without a line number.
  Editor->Memo->moveCursor(QTextCursor::Start);
  Editor->ErrorListClick();
  EXPECT_FALSE(Editor->Memo->textCursor().hasSelection());
}

TEST_F(AliasWindowTest, PrintsTheEntryThroughThePrintDialog) {
  Choose("GREET");
  const std::string pdf = Folder.Path("alias.pdf");
  // Takes the place of the print dialog: the printer is pointed at a PDF file, and true stands for
  // a dialog that was accepted.
  Editor->ChoosePrinter = [&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  };
  Editor->Print1->trigger();
  // The text sought below is GREET with a zero byte before each letter, 10 bytes in all. Its
  // length is given explicitly because a plain literal would end at its first zero.
  const std::string printed = Folder.Read("alias.pdf");
  // With a start position of 0, rfind can match only at the very beginning, so this tests the
  // file's signature.
  EXPECT_EQ(printed.rfind("%PDF", 0), 0u);
  // The title is in the document's information, in UTF-16.
  EXPECT_NE(printed.find(std::string("\0G\0R\0E\0E\0T", 10)), std::string::npos)
      << "the entry's name is the document title";
}

TEST_F(AliasWindowTest, TheChosenFontAndTheListWidthComeBackWithTheNextEditor) {
  Prompts.FontAnswers = {TFontChoice{"Liberation Mono", 13, fsBold}};
  Editor->SetFont1->trigger();
  Editor->Splitter1->setSizes({140, 300});
  // Closed by Cancel, so the font and the list width have to be kept without any save of the
  // aliases.
  Editor->CancelBtn->click();
  Settle();
  ASSERT_FALSE(Editor);
  Open();
  // The splitter has its real widths only once the window is shown and laid out.
  Editor->show();
  EXPECT_EQ(Editor->Memo->font().family(), QStringLiteral("Liberation Mono"));
  EXPECT_EQ(Editor->Memo->font().pointSize(), 13);
  EXPECT_TRUE(Editor->Memo->font().bold());
  EXPECT_EQ(Editor->AliasListPanel->width(), 140);
}

TEST_F(AliasWindowTest, OneEditorAtATimeAndTheMenuItemComesBackWhenItCloses) {
  QMenu tools;
  TServerWindow* server = Win.get();
  // The fixture's own editor has to go first. As one editor is open at a time, the menu item would
  // otherwise bring that one back.
  delete Editor.data();
  InstallAliasEditor(&tools, nullptr, [server] { return server; });
  QAction* item = tools.findChild<QAction*>(QStringLiteral("Aliases1"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+A")));
  item->trigger();
  // Editor takes over the window opened by the menu item, so the teardown deletes it if an
  // assertion ends the test early.
  Editor = OpenAliasEditor();
  ASSERT_TRUE(Editor);
  EXPECT_FALSE(item->isEnabled());
  // The arguments differ from those of the open editor, yet the same pointer comes back: they have
  // no say while an editor exists.
  EXPECT_EQ(ShowAliasEditor("", {}, "x.vaf"), Editor.data()) << "a second opening brings the first";
  Editor->CancelBtn->click();
  Settle();
  EXPECT_FALSE(Editor);
  EXPECT_TRUE(item->isEnabled());
}

}  // namespace
}  // namespace vemba::test
