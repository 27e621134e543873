// The add-to-user-list dialog offscreen through its real widgets: members
// taken from the names list one by one, the own nick refused, Cancel
// ending the run, the chosen level written to the event file, and the
// command it makes.

#include "channels/ui/dialog_fixture.h"

#include "automation/bots.h"
#include "automation/engine.h"
#include "channels/ui/adduser.h"
#include "channels/ui/names_view.h"
#include "foundation/addrmask.h"
#include "platform/text.h"
#include "server/servwin_commands.h"
#include "support/settings_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// Runs Action and answers each modal Dialog it opens with the next answer
// in turn; a dialog past the answers, or one its answer left open, is
// rejected. Returns how many dialogs were answered.
template <typename Dialog>
size_t AnswerDialogs(const std::function<void()>& Action,
                     const std::vector<std::function<void(Dialog&)>>& Answers) {
  // The timer's slot uses these locals by reference. That holds because the timer is a local too
  // and is destroyed before they are.
  size_t next = 0;
  // A QPointer turns null when its dialog is destroyed, so a later dialog that happens to get the
  // same address is not taken for the one already answered.
  QPointer<Dialog> last;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    if (!d) return;
    // Meeting the same dialog again means its answer did not close it. Rejecting it ends the modal
    // loop, which would otherwise keep Action from returning and hang the test.
    if (d == last || next >= Answers.size()) {
      d->reject();
      return;
    }
    // The dialog is noted and next moved on before the answer runs, so a tick that arrives while
    // the answer is still at work cannot give the same answer twice.
    last = d;
    Answers[next++](*d);
  });
  // The timer has to run before Action, which blocks inside the dialogs; their event loops are
  // what deliver the ticks.
  timer.start(10);
  Action();
  return next;
}

// Stands in for the automation and gives the dialog a fixed set of levels, so that no event file
// is needed.
class LevelsAutomation final : public TAutomation {
 public:
  Strings Levels;
  std::vector<std::string> UserLevels(TServerWindow&) override { return Levels; }
};

TEST_F(DialogTest, AddUserWithoutUserLevelsCannotBeConfirmed) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().FillNamesList({"@me", "bob"});
  f->Window().NoteAddress("bob", "bob@host.example.org");
  // Row 1 is bob; row 0 holds the own nick.
  f->NamesList->selectionModel()->select(f->NamesList->model()->index(1, 0), QItemSelectionModel::Select);
  const size_t answered =
      AnswerDialogs<TAddUserDialog>([&] { f->Addtouserlist1Click(); }, {[](TAddUserDialog& d) {
                                      EXPECT_EQ(d.windowTitle(), "Add to User List");
                                      EXPECT_EQ(d.LevelList->count(), 0);
                                      EXPECT_FALSE(d.AddressEdit->text().isEmpty());
                                      d.OKBtn->click();
                                      EXPECT_TRUE(d.isVisible()) << "no level: OK is refused";
                                      // Since OK left the dialog open, the answer closes it itself
                                      // instead of leaving that to the next tick.
                                      d.CancelBtn->click();
                                    }});
  EXPECT_EQ(answered, 1u);
  EXPECT_TRUE(AddUserRuns().empty());
  EXPECT_TRUE(SentLines().empty());
}

// Four rows are selected but two dialogs open: the own nick is refused with a line in the view,
// amy is confirmed, bob is cancelled and cat is not reached. The third answer is there so that a
// wrongly opened dialog for cat would be counted and make the total 3.
TEST_F(DialogTest, AddUserTakesEachMemberRefusesTheOwnNickAndStopsAtCancel) {
  LevelsAutomation levels;
  levels.Levels = {"10 Friends", "50 Ops"};
  SetAutomation(&levels);
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().FillNamesList({"@Me", "amy", "bob", "cat"});
  f->Window().NoteAddress("amy", "amy@a.example.org");
  for (int row = 0; row < 4; ++row)
    f->NamesList->selectionModel()->select(f->NamesList->model()->index(row, 0), QItemSelectionModel::Select);
  Strings addresses;
  const size_t answered = AnswerDialogs<TAddUserDialog>(
      [&] { f->Addtouserlist1Click(); }, {
                                             [&](TAddUserDialog& d) {
                                               addresses.push_back(TypedText(d.AddressEdit->text()));
                                               // The first level is already chosen when the dialog
                                               // opens, so OK works without touching the list.
                                               EXPECT_EQ(d.LevelList->currentText(), "10 Friends");
                                               EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
                                               d.OKBtn->click();
                                             },
                                             [&](TAddUserDialog& d) {
                                               addresses.push_back(TypedText(d.AddressEdit->text()));
                                               d.CancelBtn->click();
                                             },
                                             [&](TAddUserDialog& d) { d.CancelBtn->click(); },
                                         });
  EXPECT_EQ(answered, 2u) << "the cancelled dialog ends the run";
  // The address noted for amy gives a mask from her real user and host. Nothing is known of bob,
  // so his mask is built from bob!*@*.
  EXPECT_THAT(addresses, ElementsAre(MakeAddressMask(bmIdentServer, "amy!amy@a.example.org"),
                                     MakeAddressMask(bmIdentServer, "bob!*@*")));
  EXPECT_THAT(View.Lines, ::testing::Contains("\x0fYou can not add yourself to the user list."));
  // The level goes into the command as its leading number: "10 Friends" becomes 10.
  EXPECT_THAT(AddUserRuns(),
              ElementsAre("10 " + MakeAddressMask(bmIdentServer, "amy!amy@a.example.org") + " 0"))
      << "only the first member was added";
  // The address of amy was noted beforehand, so she causes no WHOIS.
  EXPECT_THAT(SentLines(), ElementsAre("WHOIS bob")) << "an unknown address is asked for";
}

// Goes the whole way with the real engine: the menu action opens the dialog, its command adds the
// entry, and the result is checked in the view, in the file and in the loaded event set.
TEST_F(DialogTest, AddUserConfirmedFromTheNamesListGoesIntoTheChosenLevel) {
  TSettingsFolder folder;
  // The file has to exist before the scripts are loaded below, since the dialog's two levels come
  // from it.
  folder.Write("events.ini", "[Levels]\nEnabled=1\nCount=2\nLevel1=All\nLevel2=Friends\n");
  folder.Write("aliases.irc", "");
  InstallAliasEngine();
  Win->LoadServerScripts(false);
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().FillNamesList({"@me", "amy"});
  f->Window().NoteAddress("amy", "amy@a.example.org");
  f->NamesList->selectionModel()->select(f->NamesList->model()->index(1, 0), QItemSelectionModel::Select);
  bool answered = false;
  AnswerModal<TAddUserDialog>([&](TAddUserDialog& d) {
    answered = true;
    EXPECT_EQ(d.LevelList->count(), 2);
    // Index 1 is Friends. Choosing something other than the preselected first level shows that the
    // choice is what counts.
    d.LevelList->setCurrentIndex(1);
    d.OKBtn->click();
  });
  f->Addtouserlist1->trigger();
  EXPECT_TRUE(answered);
  const std::string entry = MakeAddressMask(bmIdentServer, "amy!amy@a.example.org");
  EXPECT_TRUE(
      View.Has("\x07"
               "* (" +
               entry + ") has been added to Friends"))
      << ::testing::PrintToString(View.Lines);
  // The file is loaded into a fresh record, so these checks see what was written to disk and not
  // what the window holds in memory.
  TEventSystemRec reread;
  reread.FileName = folder.Path("events.ini");
  LoadEventFile(reread);
  // LevelAt is used with indexes 0 and 1 below, so a wrong count has to end the test here.
  ASSERT_EQ(reread.Levels.Count(), 2);
  EXPECT_EQ(LevelAt(reread.Levels, 0)->UserList.Count(), 0);
  ASSERT_EQ(LevelAt(reread.Levels, 1)->UserList.Count(), 1);
  EXPECT_EQ(LevelAt(reread.Levels, 1)->UserList[0], entry);
  // The window's own event set must know the new entry as well, without being loaded again.
  EXPECT_EQ(GetUserLevel("amy!amy@a.example.org", "", GetEventSet(*Win)), "Friends");
  // Handlers are registered by word and not by window, so they would outlast this test; null takes
  // them out again.
  for (const char* word : {"ADDUSER", "REMUSER", "CHLEVEL", "ENABLE", "DISABLE", "TRIGGER"})
    RegisterCommandHandler(word, nullptr);
  // The levels of the reread record are released by hand, after the last check that uses them.
  FreeLevelList(reread.Levels);
}

// The level's part of the command ends at the first blank, so "20 Friends of old" gives 20, while
// "30" has no blank and is taken whole. With the address empty or no level to choose, the command
// is empty.
TEST_F(DialogTest, AddUserCommandNeedsAnAddressAndALevel) {
  TAddUserDialog d(*Win, {"20 Friends of old", "30"});
  d.AddressEdit->setText("*!*@h");
  EXPECT_EQ(d.AddUserCommand(), "/adduser 20 *!*@h 0");
  d.LevelList->setCurrentIndex(1);
  EXPECT_EQ(d.AddUserCommand(), "/adduser 30 *!*@h 0");
  d.AddressEdit->clear();
  EXPECT_EQ(d.AddUserCommand(), "");
  EXPECT_EQ(TAddUserDialog(*Win, {}).AddUserCommand(), "");
}

TEST_F(DialogTest, AddUserDialogCarriesItsCaptionAndSize) {
  TAddUserDialog add(*Win, {});
  SCOPED_TRACE(add.objectName().toStdString());
  // The width is a lower bound, since fonts and style may make the dialog wider.
  EXPECT_GE(add.width(), 397);
  EXPECT_EQ(add.Label2->text(), "Add the following entry to the user list");
}

}  // namespace
}  // namespace vemba::test
