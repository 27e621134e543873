// The popup editor offscreen through its real widgets: its pages hold the
// four definitions, Save writes only the changed pages (with their backup)
// and the names, Load takes another file for a page, Cancel drops the
// edits, and the Tools item rebuilds every window's menus after a save.

#include "automation/ui/popup_form.h"

#include "automation/engine.h"
#include "automation/engine_fixture.h"
#include "automation/popups.h"
#include "automation/ui/popup_install.h"
#include "platform/profile.h"
#include "server/utility_ini.h"
#include "support/modal_answer.h"
#include "support/test_support.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Gives each test popup definitions loaded from files in its own folder, plus a server window that
// is logged on. The definitions are shared by the whole program and not held by a form, so a form
// edits copies and the tests compare the two: the form's pages on one side, PopupDefinition and
// the files on the other.
class PopupFormTest : public AliasEngineTest {
 protected:
  void SetUp() override {
    AliasEngineTest::SetUp();
    LogOn();
    // Both files are written before LoadPopupFiles, which reads them. A file written later would
    // reach a page only through Load.
    Folder.Write("servpop.irc", "Who:/who\r\n");
    Folder.Write("popups.irc", "-\r\nSlap:/me slaps $1\r\n");
    LoadPopupFiles();
  }
  void TearDown() override {
    // The shared definitions are released before the base teardown, so they do not carry over into
    // the next test.
    FreePopupFiles();
    AliasEngineTest::TearDown();
  }
};

TEST_F(PopupFormTest, PagesHoldTheDefinitionsAndSaveWritesOnlyTheChangedOnes) {
  TPopupForm f;
  EXPECT_EQ(f.PopupTabs->count(), 4);
  EXPECT_EQ(f.PopupTabs->tabText(1), "Channel (Names List)");
  EXPECT_EQ(f.ServerMainPaneDef->toPlainText(), "Who:/who");
  // The file's CRLF line ends appear as single breaks, and the last one adds no empty line to the
  // page.
  EXPECT_EQ(f.ChannelNamesListDef->toPlainText(), "-\nSlap:/me slaps $1");
  EXPECT_EQ(f.FileNamePanel->text().toStdString(), AsciiLowerCase(Folder.Path("servpop.irc")));
  // The name panel follows the current page, and it shows the path in lower case.
  f.PopupTabs->setCurrentIndex(3);
  EXPECT_EQ(f.FileNamePanel->text().toStdString(), AsciiLowerCase(Folder.Path("msgpop.irc")));

  // The one page that is changed; the checks below use it for what must be written and the server
  // page for what must not.
  f.ChannelNamesListDef->setPlainText("Op:/mode # +o $1\nKick:/kick # $1");
  ASSERT_TRUE(f.SaveBtnClick());
  EXPECT_TRUE(f.DefinitionsChanged());
  // Each line gets its CRLF back, the last one included, and the text from before goes to the .bak
  // file.
  EXPECT_EQ(Folder.Read("popups.irc"), "Op:/mode # +o $1\r\nKick:/kick # $1\r\n");
  EXPECT_EQ(Folder.Read("popups.bak"), "-\r\nSlap:/me slaps $1\r\n");
  EXPECT_EQ(Folder.Read("servpop.irc"), "Who:/who\r\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder.Path("servpop.bak"))))
      << "an unchanged page is not written";
  // The save also updates the shared definition, so it takes effect without the files being loaded
  // again.
  EXPECT_EQ(PopupDefinition(TPopupKind::NamesList),
            (std::vector<std::string>{"Op:/mode # +o $1", "Kick:/kick # $1"}));
}

TEST_F(PopupFormTest, SaveAfterLoadWritesTheLoadedTextToTheChosenFileAndRecordsItsName) {
  Folder.Write("Mine.irc", "Hello:/msg $1 hello\r\n");
  TPopupForm f;
  // Load works on the current page, so the page has to be chosen first. Index 2 is the one that
  // ChannelMainPaneDef shows.
  f.PopupTabs->setCurrentIndex(2);
  Prompts.OpenAnswers = {{Folder.Path("Mine.irc")}};
  f.LoadBtn->click();
  EXPECT_EQ(f.ChannelMainPaneDef->toPlainText(), "Hello:/msg $1 hello");
  EXPECT_EQ(f.FileNamePanel->text().toStdString(), AsciiLowerCase(Folder.Path("Mine.irc")));
  f.ChannelMainPaneDef->appendPlainText("Bye:/part #");
  ASSERT_TRUE(f.SaveBtnClick());
  EXPECT_EQ(Folder.Read("Mine.irc"), "Hello:/msg $1 hello\r\nBye:/part #\r\n");
  EXPECT_EQ(Folder.Read("chanpop.irc"), "-\r\n") << "the page's old file is left alone";
  // The cache is reset so that the recorded name is read back from the disk. It is kept in its
  // original case, though the panel shows it lowered.
  ResetProfileCache();
  EXPECT_EQ(TIniFile(UtilityIniName).ReadString("Popups", "chanpop", ""), Folder.Path("Mine.irc"));
  EXPECT_EQ(PopupFileName(TPopupKind::ChannelPane), Folder.Path("Mine.irc"));
}

TEST_F(PopupFormTest, CancelDropsTheEditsAndTheSharedDefinitionsStay) {
  TPopupForm f;
  f.ServerMainPaneDef->setPlainText("Gone:/x");
  f.CancelBtn->click();
  // Cancel also puts the page back to the shared definition, so a form that is shown again does
  // not bring up the dropped text.
  EXPECT_EQ(f.ServerMainPaneDef->toPlainText(), "Who:/who");
  EXPECT_EQ(PopupDefinition(TPopupKind::Server), std::vector<std::string>{"Who:/who"});
  EXPECT_EQ(Folder.Read("servpop.irc"), "Who:/who\r\n");
}

TEST_F(PopupFormTest, StyleItemsWrapTheSelectionOrGoAtTheCaret) {
  TPopupForm f;
  f.ServerMainPaneDef->setPlainText("Who:/say hi");
  QTextCursor c = f.ServerMainPaneDef->textCursor();
  // In "Who:/say hi" the word "hi" covers positions 9 and 10, so the selection runs from 9 to 11.
  c.setPosition(9);
  c.setPosition(11, QTextCursor::KeepAnchor);
  f.ServerMainPaneDef->setTextCursor(c);
  f.InsertCode('\x02');
  EXPECT_EQ(f.ServerMainPaneDef->toPlainText(), QString("Who:/say \x02hi\x02"));
  QStringList captions;
  for (QAction* a : f.PopupMenu1->actions())
    if (!a->isSeparator() && a->isVisible()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"Cut", "Copy", "Paste", "Bold", "Underline", "Italics", "Color Code",
                                   "Fixed Font", "Symbol Font"}));
  // This index counts separators and hidden actions too. Underline is at 4 among the captions
  // above and at 5 here, because one action before it was left out of that list.
  QAction* underline = f.PopupMenu1->actions()[5];
  // Moving to the end drops the selection, so the underline code is inserted once and becomes the
  // last character.
  c.movePosition(QTextCursor::End);
  f.ServerMainPaneDef->setTextCursor(c);
  underline->trigger();
  EXPECT_TRUE(f.ServerMainPaneDef->toPlainText().endsWith(QChar(0x1f)));
}

// The user's way: Tools > Popups..., a new server item typed and saved; the
// server window's menu is built again and its item runs its command.
TEST_F(PopupFormTest, TheToolsItemSavesAndRebuildsEveryWindowsMenus) {
  QMenu tools;
  const TAutomationEditorItems items = InstallAutomationEditors(&tools, nullptr);
  ASSERT_NE(items.Popups1, nullptr);
  EXPECT_EQ(items.Popups1->text(), "&Popups...");
  EXPECT_EQ(items.Popups1->shortcut(), QKeySequence("Ctrl+Alt+P"));
  // Built once before the edit, as a starting point: one command, which the save must turn into
  // two.
  Win->BuildUserPopup();
  ASSERT_EQ(Win->FPopupCommands, std::vector<std::string>{"/who"});

  // Set up before the trigger, because the item runs the form modally and returns only when it is
  // closed.
  AnswerModal<TPopupForm>([](TPopupForm& F) {
    F.ServerMainPaneDef->setPlainText("Who:/who\nTools\n.Ping:/quote PING tools");
    F.SaveBtn->click();
  });
  items.Popups1->trigger();
  // "Tools" has no command of its own and becomes a submenu, and the leading dot puts Ping inside
  // it. Three lines therefore give two commands and two top-level items.
  EXPECT_EQ(Win->FPopupCommands, (std::vector<std::string>{"/who", "/quote PING tools"}));
  ASSERT_EQ(Win->FPopupMenu.Items.size(), 2u);
  EXPECT_EQ(Win->FPopupMenu.Items[1].Caption, "Tools");
  Sent();
  // The number is an index into FPopupCommands, where 1 is the command of Ping.
  Win->UserPopupClick(1);
  EXPECT_EQ(Sent(), std::vector<std::string>{"PING tools"});

  // Closed with Cancel: nothing rebuilt.
  Win->FPopupCommands.clear();
  AnswerModal<TPopupForm>([](TPopupForm& F) { F.CancelBtn->click(); });
  items.Popups1->trigger();
  EXPECT_TRUE(Win->FPopupCommands.empty());
}

}  // namespace
}  // namespace vemba::test
