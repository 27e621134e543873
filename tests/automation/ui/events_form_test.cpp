// The events editor offscreen through its real widgets: the levels shown
// sorted but saved in their file order (the users' hierarchy), the memos
// kept in step with the chosen level, add, rename, delete, Load, Save and
// Cancel reaching the server windows only through the event file, and the
// Tools item that opens it for the current connection.

#include "automation/ui/events_form.h"

#include "automation/engine.h"
#include "automation/engine_fixture.h"
#include "automation/ui/popup_install.h"
#include "platform/profile.h"
#include "support/recording_help.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// The order in the file is Friends, Ops, Admins, while sorting gives Admins, Friends, Ops, so a
// test can tell the shown order from the saved one. Admins is switched off and has no events,
// which gives the check box and the empty list a case of their own. Several tests compare a file
// with this text byte for byte.
const char* const ThreeLevels =
    "[Levels]\nEnabled=1\nCount=3\nLevel1=Friends\nFriendsEnabled=1\nLevel2=Ops\nOpsEnabled=1\n"
    "Level3=Admins\nAdminsEnabled=0\n"
    "[Friends]\nUserCount=1\nUser1=*!*@friend.example\nEventCount=1\nEvent1=ON JOIN:#a:/msg $nick hi\n"
    "[Ops]\nUserCount=1\nUser1=*!*@op.example\nEventCount=1\nEvent1=ON JOIN:#a:/mode # +o $nick\n"
    "[Admins]\nUserCount=1\nUser1=*!*@admin.example\nEventCount=0\n";

// Opens the events editor on a server window whose event file holds the three levels. A test edits
// through the form and then looks in two places: Reread gives what is on disk, GetEventSet what
// the connection works with. The two can differ from what the form shows until the form is closed,
// so the checks after a save or a cancel are the ones that prove an effect.
class EventsFormTest : public AliasEngineTest {
 protected:
  void SetUp() override {
    AliasEngineTest::SetUp();
    Folder.Write("events.ini", ThreeLevels);
    // Old and new name are the same here; the call makes the window take in the file just written.
    SwitchEventFile(Win->FProfileFile, Win->FEventFile, Win->FEventFile);
  }
  void TearDown() override {
    // Form is null when the test has already let the closed editor be destroyed; otherwise it is
    // deleted here, ahead of the base teardown.
    if (Form) delete Form.data();
    ProcessMessages();
    AliasEngineTest::TearDown();
  }
  // The reference is good only as long as the window lives. Once the deferred delete of a closed
  // editor has been delivered, a test may ask Form but must not touch the reference.
  TEventsForm& Open() {
    Form = ShowEventsEditor(nullptr, Win->FProfileFile, GetEventSet(*Win), Win->FEventFile);
    return *Form;
  }
  static QStringList Shown(const TEventsForm& F) {
    QStringList names;
    for (int row = 0; row < F.LevelList->count(); ++row) names << F.LevelList->item(row)->text();
    return names;
  }
  // Reads the file into a record of its own. The profile cache is reset first, so that the result
  // comes from the disk and not from values remembered before the save.
  TEventSystemRec Reread() {
    ResetProfileCache();
    TEventSystemRec rec;
    rec.FileName = Folder.Path("events.ini");
    LoadEventFile(rec);
    return rec;
  }
  static std::vector<std::string> LevelOrder(const TEventSystemRec& Rec) { return LevelNames(&Rec); }

  QPointer<TEventsForm> Form;
};

TEST_F(EventsFormTest, LevelsShowSortedButASaveKeepsTheirFileOrderAndTheEdit) {
  TEventsForm& f = Open();
  EXPECT_EQ(Shown(f), (QStringList{"Admins", "Friends", "Ops"}));
  EXPECT_EQ(f.LevelList->currentItem()->text(), "Admins") << "the first shown level is chosen";
  EXPECT_EQ(f.UserList->toPlainText(), "*!*@admin.example");
  EXPECT_EQ(f.LevelList->item(0)->checkState(), Qt::Unchecked);
  // The status bar shows the path in lower case, so the expected text is lowered too.
  EXPECT_EQ(f.StatusBar->text().toStdString(), AsciiLowerCase(Folder.Path("events.ini")));

  ASSERT_TRUE(f.SelectLevel("Ops"));
  EXPECT_EQ(f.EventList->toPlainText(), "ON JOIN:#a:/mode # +o $nick");
  // Ops is still the chosen level when Save runs, so the save has to take this text from the memo
  // itself.
  f.UserList->setPlainText("*!*@op.example\n*!*@second.example");
  ASSERT_TRUE(f.SaveBtnClick());

  const TEventSystemRec saved = Reread();
  EXPECT_EQ(LevelOrder(saved), (std::vector<std::string>{"Friends", "Ops", "Admins"}))
      << "a save must not change anyone's rights";
  // Indexes follow the file order and not the shown one: 1 is Ops and 2 is Admins, though the list
  // shows Admins at row 0.
  const TBotList* ops = LevelAt(saved.Levels, 1);
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->UserList.Count(), 2);
  EXPECT_EQ(ops->UserList.IndexOf("*!*@second.example") >= 0, true);
  EXPECT_FALSE(LevelAt(saved.Levels, 2)->Checked);
  EXPECT_EQ(Folder.Read("events.bak"), ThreeLevels) << "the previous file is the backup";
  // The connection took the saved file.
  EXPECT_EQ(GetUserLevel("x!y@second.example", "", GetEventSet(*Win)), "Ops");
  // The closed form is destroyed only when its deferred delete is delivered, so Form would not be
  // null yet without this call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Form.isNull()) << "Save closes the editor";
}

TEST_F(EventsFormTest, ANewLevelGoesAtTheEndUncheckedAndRenamesAreCutTo25) {
  TEventsForm& f = Open();
  // The first click takes "Helpers" and creates the level; the second takes "Ops", which exists,
  // and gets a message.
  Prompts.InputAnswers = {"Helpers", "Ops"};
  f.AddLevelBtn->click();
  EXPECT_EQ(f.LevelList->currentItem()->text(), "Helpers");
  EXPECT_EQ(f.LevelList->currentItem()->checkState(), Qt::Unchecked);
  EXPECT_TRUE(f.UserList->toPlainText().isEmpty());
  EXPECT_TRUE(f.UserList->isEnabled());
  f.AddLevelBtn->click();  // a name already there is refused
  ASSERT_FALSE(Prompts.Boxes.empty());
  EXPECT_EQ(Prompts.Boxes.back().Text, "Unable to create level");

  // The same entry twice, another level and back: once, and sorted.
  f.UserList->setPlainText("*!*@z.example\n*!*@a.example\n*!*@z.example");
  // Leaving a level stores its memo and returning fills it again. Of z, a, z the stored list keeps
  // each entry once and in order: a, z.
  f.SelectLevel("Friends");
  f.SelectLevel("Helpers");
  EXPECT_EQ(f.UserList->toPlainText(), "*!*@a.example\n*!*@z.example");

  // Thirty letters go in and 25 remain, in the level's name and later in the file.
  Prompts.InputAnswers = {std::string(30, 'R')};
  f.EditBtn->click();
  EXPECT_EQ(f.CurrentLevel->LevelName, std::string(25, 'R'));
  EXPECT_EQ(f.UserList->toPlainText(), "*!*@a.example\n*!*@z.example") << "the renamed level keeps its users";
  ASSERT_TRUE(f.SaveBtnClick());
  // The new level stays last in the saved order, behind Admins, where it was added. The rename
  // does not move it.
  EXPECT_EQ(LevelOrder(Reread()),
            (std::vector<std::string>{"Friends", "Ops", "Admins", std::string(25, 'R')}));
}

TEST_F(EventsFormTest, DeleteThenCancelLeavesTheFileAndTheMasterSwitchSaves) {
  TEventsForm& f = Open();
  f.SelectLevel("Friends");
  f.DelLevelBtn->click();
  EXPECT_EQ(Shown(f), (QStringList{"Admins", "Ops"}));
  // After the delete no level is chosen, so the memo is disabled: typed users would belong to
  // nobody.
  EXPECT_FALSE(f.UserList->isEnabled());
  f.CancelBtn->click();
  EXPECT_EQ(Folder.Read("events.ini"), ThreeLevels);
  // The editor works on its own copy, so the level deleted in it is still in the connection's set
  // after Cancel.
  EXPECT_EQ(LevelOrder(*GetEventSet(*Win)), (std::vector<std::string>{"Friends", "Ops", "Admins"}));

  TEventsForm& again = Open();
  EXPECT_TRUE(again.EventsEnabled->isChecked());
  again.EventsEnabled->setChecked(false);
  ASSERT_TRUE(again.SaveBtnClick());
  // Without the reset the value read next could be a remembered one and would not prove what the
  // save wrote.
  ResetProfileCache();
  EXPECT_EQ(TIniFile(Folder.Path("events.ini")).ReadString("Levels", "Enabled", ""), "0");
  EXPECT_FALSE(GetEventSet(*Win)->Enabled) << "the server window reloaded its set";
}

TEST_F(EventsFormTest, LoadingAnotherFileAndCancellingMovesTheProfilesWindowsToIt) {
  // Differs from the first file in its levels and in its master switch, so both can be seen to
  // come from the load.
  Folder.Write("Other.VMF", "[Levels]\nEnabled=0\nCount=1\nLevel1=Guests\n[Guests]\nUserCount=0\n");
  TEventsForm& f = Open();
  Prompts.OpenAnswers = {{Folder.Path("Other.VMF")}};
  f.LoadBtn->click();
  EXPECT_EQ(Shown(f), QStringList{"Guests"});
  EXPECT_FALSE(f.EventsEnabled->isChecked()) << "the loaded file's switch";
  EXPECT_EQ(f.FileName, Folder.Path("Other.VMF")) << "a chosen path keeps its case";
  EXPECT_EQ(Win->FEventFile, Folder.Path("events.ini")) << "nothing moves before Save or Cancel";
  // Cancel drops edits but not the choice of file: after a load, the window moves to the loaded
  // file even without a save.
  f.CancelBtn->click();
  EXPECT_EQ(Win->FEventFile, Folder.Path("Other.VMF"));
  EXPECT_EQ(LevelOrder(*GetEventSet(*Win)), std::vector<std::string>{"Guests"});
}

TEST_F(EventsFormTest, TheToolsItemOpensOneEditorForTheCurrentConnection) {
  QMenu tools;
  // The function is asked for the current connection, and here it hands over the fixture's window.
  const TAutomationEditorItems items = InstallAutomationEditors(&tools, [this] { return Win.get(); });
  ASSERT_NE(items.EventsControls1, nullptr);
  // In a menu caption "&&" stands for one visible ampersand and the single "&" marks the shortcut
  // letter. The window title below has a plain "&".
  EXPECT_EQ(items.EventsControls1->text(), "&Events && Controls...");
  EXPECT_EQ(items.EventsControls1->shortcut(), QKeySequence("Ctrl+Alt+E"));
  items.EventsControls1->trigger();
  TEventsForm* editor = nullptr;
  // The menu item returns no pointer, so the editor is looked up among the top-level windows.
  // Asking for a visible one passes over a closed form that still waits to be destroyed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = dynamic_cast<TEventsForm*>(w); e && e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  // From here the teardown deletes the editor if an assertion ends the test early.
  Form = editor;
  EXPECT_EQ(editor->windowTitle(), "Automated Events & Controls");
  RecordingHelp help;
  editor->HelpBtn->click();
  EXPECT_EQ(help.Contexts, std::vector<int>{80});
  EXPECT_FALSE(items.EventsControls1->isEnabled()) << "one events editor at a time";
  editor->CancelBtn->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Form.isNull());
  // The item comes back once the editor has closed, so the next one can be opened.
  EXPECT_TRUE(items.EventsControls1->isEnabled());
}

TEST_F(EventsFormTest, AFailedSaveKeepsTheEditorOpenWithItsEditsAndTheFileAsItWas) {
  TEventsForm& f = Open();
  f.show();
  f.SelectLevel("Friends");
  f.UserList->setPlainText("*!*@new.example");
  {
    // Writes fail for as long as this object lives. The inner block ends it, so the second save
    // below can succeed.
    FullDisk full;
    EXPECT_FALSE(f.SaveBtnClick());
  }
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(Form.isNull());
  ASSERT_FALSE(Prompts.Boxes.empty());
  EXPECT_NE(Prompts.Boxes.back().Text.find("Unable to"), std::string::npos) << Prompts.Boxes.back().Text;
  EXPECT_EQ(Folder.Read("events.ini"), ThreeLevels);
  // Choosing the level again fills the memo from the stored level, which shows that the failed
  // save left the edit there.
  f.SelectLevel("Friends");
  EXPECT_EQ(f.UserList->toPlainText(), "*!*@new.example") << "the edit is still there to save again";
  ASSERT_TRUE(f.SaveBtnClick());
  // The temporary record lasts until the end of the statement, so the pointer from LevelAt is used
  // at once and not kept.
  EXPECT_EQ(LevelAt(Reread().Levels, 0)->UserList[0], "*!*@new.example");
}

TEST_F(EventsFormTest, ADeletedOrRenamedLevelLeavesNothingOfItsOldSelfInTheFile) {
  TEventsForm& f = Open();
  f.SelectLevel("Friends");
  f.DelLevelBtn->click();
  f.SelectLevel("Admins");
  // With Friends deleted and Admins renamed, two levels remain: Ops and then Owners. The keys for
  // a third level and those under the old names must disappear, or the file would still describe
  // levels that no longer exist.
  Prompts.InputAnswers = {"Owners"};
  f.EditBtn->click();
  ASSERT_TRUE(f.SaveBtnClick());
  ResetProfileCache();
  const TIniFile ini(Folder.Path("events.ini"));
  EXPECT_FALSE(ini.SectionExists("Friends"));
  EXPECT_FALSE(ini.SectionExists("Admins"));
  EXPECT_FALSE(ini.ValueExists("Levels", "FriendsEnabled"));
  EXPECT_FALSE(ini.ValueExists("Levels", "Level3"));
  EXPECT_EQ(LevelOrder(Reread()), (std::vector<std::string>{"Ops", "Owners"}));
  // Index 1 is Owners, which has kept the user that Admins had.
  EXPECT_EQ(LevelAt(Reread().Levels, 1)->UserList[0], "*!*@admin.example");
}

}  // namespace
}  // namespace vemba::test
