// The channel window's dialogs offscreen through their real widgets: the
// topic, the channel mode with its key, limit and spinner, the ban list
// with Unban, and adding members to a user level. Every modal dialog is
// answered by the test; none is left waiting.

#include "channel_fixture.h"
#include "automation/bots.h"
#include "automation/engine.h"
#include "server/servwin_commands.h"
#include "support/settings_folder.h"
#include "server/automation_seam.h"
#include "support/modal_answer.h"

#include "channels/ui/adduser.h"
#include "channels/ui/banlist.h"
#include "channels/ui/chanmode.h"
#include "channels/ui/chtopic.h"
#include "channels/ui/childwin_form.h"
#include "channels/ui/names_view.h"
#include "foundation/addrmask.h"
#include "platform/text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// Runs Action; a modal dialog it opens is rejected at once. True when one
// was opened.
bool OpensDialog(const std::function<void()>& Action) {
  bool opened = false;
  QTimer timer;
  // A modal dialog holds Action up in its own event loop, and the timer keeps firing there. That
  // is the only way to reach the dialog before Action returns.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      opened = true;
      d->reject();
    }
  });
  // Started before Action, which may not return until the dialog is closed. The timer repeats, so
  // several dialogs in a row are all rejected.
  timer.start(10);
  Action();
  return opened;
}

// Runs Action and answers each modal Dialog it opens with the next answer
// in turn; a dialog past the answers, or one its answer left open, is
// rejected. Returns how many dialogs were answered.
template <typename Dialog>
size_t AnswerDialogs(const std::function<void()>& Action,
                     const std::vector<std::function<void(Dialog&)>>& Answers) {
  size_t next = 0;
  // A QPointer turns null when its dialog is destroyed, so a later dialog that happens to get the
  // same address is not taken for one already answered.
  QPointer<Dialog> last;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Modal widgets of another type are left alone, and the next tick looks again.
    auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    if (!d) return;
    // Meeting the same dialog on a later tick means its answer did not close it. Rejecting it
    // keeps Action from waiting forever.
    if (d == last || next >= Answers.size()) {
      d->reject();
      return;
    }
    // Noted, and the index moved on, before the answer runs: the answer may close the dialog or
    // run events that let the timer fire again.
    last = d;
    Answers[next++](*d);
  });
  timer.start(10);
  Action();
  return next;
}

// Gives the dialogs a level list chosen by the test, the same for every server window.
class LevelsAutomation final : public TAutomation {
 public:
  Strings Levels;
  std::vector<std::string> UserLevels(TServerWindow&) override { return Levels; }
};

// Channel and query windows made here are real forms on the fixture's server window. A test may
// close one itself, so the fixture only watches them and deletes those that are left.
class DialogTest : public ChannelTest {
 protected:
  // The user levels are built above the channel windows: the ADDUSER
  // commands the dialogs run are recorded instead.
  void SetUp() override {
    ChannelTest::SetUp();
    // The record is static and outlives each test.
    AddUserRuns().clear();
    RegisterCommandHandler("ADDUSER", [](TCommandCall& Call) {
      AddUserRuns().push_back(Call.Rest());
      Call.ClearRest();
    });
  }
  void TearDown() override {
    // A form that a test closed has become null here and is not deleted twice. The rest go before
    // the base fixture takes down the server window they were made on.
    for (auto& f : Forms)
      if (f) delete f.data();
    // A test may have installed a local object, which no longer exists at this point.
    SetAutomation(nullptr);
    RegisterCommandHandler("ADDUSER", nullptr);
    ChannelTest::TearDown();
  }
  static Strings& AddUserRuns() {
    static Strings runs;
    return runs;
  }
  // Opens a window without a parent and hands it back with clean records: SentLines returns the
  // lines sent so far and empties them, so what opening the window sent or showed does not count
  // in the test.
  TMessageWindowForm* Make(TWindowKind Kind, const std::string& Target) {
    auto* form = TMessageWindowForm::CreateWindow(nullptr, *Win, Target, Kind);
    Forms.emplace_back(form);
    SentLines();
    View.Lines.clear();
    return form;
  }
  std::vector<QPointer<TMessageWindowForm>> Forms;
};

// --- Channel mode -------------------------------------------------------------

TEST_F(DialogTest, ModeDialogTakesTheWindowsModesAndSendsThemWithTheMinusPart) {
  // OK sends the complete state, not just the changes: the modes that are on after a plus, all the
  // others after a minus, then the key and the limit. So "+nt" unchanged becomes +nt-misklp, and
  // no modes at all leaves only the minus part.
  struct Case {
    const char* Modes;
    bool KeyOn, LimitOn;
    const char* Key;
    const char* Limit;
    const char* Sent;
  } cases[] = {
      {"+nt", false, false, "", "", "MODE #c +nt-misklp"},
      {"+ntkl x 20", true, true, "x", "20", "MODE #c +ntkl-misp x 20"},
      {"", false, false, "", "", "MODE #c -mintsklp"},
  };
  auto* f = Make(TWindowKind::Channel, "#c");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Modes);
    f->Window().SetChannelModes(c.Modes);
    bool answered = false;
    // The answer has to be in place before the action below is triggered, because the trigger does
    // not return while the dialog is open.
    AnswerModal<TChannelModeDialog>([&](TChannelModeDialog& d) {
      answered = true;
      EXPECT_EQ(d.windowTitle(), "Mode for #c");
      EXPECT_EQ(d.ChannelKey->isEnabled(), c.KeyOn);
      EXPECT_EQ(d.KeyLabel->isEnabled(), c.KeyOn);
      EXPECT_EQ(d.ChannelLimit->isEnabled(), c.LimitOn);
      EXPECT_EQ(d.LimitSpinner->isEnabled(), c.LimitOn);
      EXPECT_EQ(d.members->isEnabled(), c.LimitOn);
      EXPECT_EQ(d.ChannelKey->text(), c.Key);
      EXPECT_EQ(d.ChannelLimit->text(), c.Limit);
      d.OKBtn->click();
    });
    f->SetChannelMode2->trigger();
    EXPECT_TRUE(answered);
    EXPECT_THAT(SentLines(), ElementsAre(c.Sent));
  }
}

TEST_F(DialogTest, ModeDialogChangesAreSentAndCancelSendsNothing) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().SetChannelModes("+n");
  AnswerModal<TChannelModeDialog>([](TChannelModeDialog& d) {
    d.Moderated->click();
    d.Keyed->click();
    d.ChannelKey->setText("sesame");
    d.Limit->click();
    d.ChannelLimit->setText("7");
    d.OKBtn->click();
  });
  f->SetChannelMode1->trigger();
  // From +n, the three clicks add m, k and l, and i, t, s and p remain for the minus part. The key
  // comes before the limit, whatever the order of typing.
  EXPECT_THAT(SentLines(), ElementsAre("MODE #c +mnkl-itsp sesame 7"));
  EXPECT_FALSE(f->Window().FModeM) << "only the server's reply sets the flags";

  AnswerModal<TChannelModeDialog>([](TChannelModeDialog& d) {
    d.Secret->click();
    d.CancelBtn->click();
  });
  // The earlier check emptied the sent lines, so anything found now would come from the cancelled
  // dialog.
  f->SetChannelMode2->trigger();
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(DialogTest, AWindowClosedWhileItsDialogIsOpenSendsNothingMore) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  // The form deletes itself after closing, so it is watched through a QPointer and f must not be
  // used afterwards.
  QPointer<TMessageWindowForm> form(f);
  AnswerModal<TChannelModeDialog>([&](TChannelModeDialog& d) {
    f->close();
    // OK once the closed window has had the chance to go.
    QTimer::singleShot(50, &d, [&d, &form] {
      EXPECT_TRUE(form.isNull()) << "gone while the dialog is open";
      d.OKBtn->click();
    });
  });
  f->SetChannelMode2->trigger();
  // The trigger may return before the form is gone, so events are run until it is.
  ASSERT_TRUE(WaitUntil([&] { return form.isNull(); }, 3000));
  EXPECT_THAT(SentLines(), ElementsAre("PART #c :")) << "and no MODE";
}

// Unlike the mode dialog, the ban list is built on the server window and the channel's name, so it
// can still send after the channel window has gone.
TEST_F(DialogTest, TheBanListOutlivesItsClosedWindowAndStillUnbans) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  QPointer<TMessageWindowForm> form(f);
  // Each entry event only collects a line. The end event below is what brings up the dialog.
  f->Window().ProcessEvent(ecBanEntry, "", "", "a!*@* op 1");
  bool answered = false;
  AnswerModal<TBanlistForm>([&](TBanlistForm& d) {
    answered = true;
    f->close();
    QTimer::singleShot(50, &d, [&d, &form] {
      EXPECT_TRUE(form.isNull());
      d.BanListBox->item(0)->setSelected(true);
      // Selecting picks the mask, but the button follows the current row, so both are needed.
      // NoUpdate moves the current row without touching the selection.
      d.BanListBox->setCurrentRow(0, QItemSelectionModel::NoUpdate);
      d.UnbanBtn->click();
    });
  });
  f->Window().ProcessEvent(ecBanEnd, "", "", "");
  // The test may not end while the dialog is open, as its answer refers to local variables. Hence
  // the wait for all three: answered, window gone, no modal dialog left.
  ASSERT_TRUE(
      WaitUntil([&] { return answered && form.isNull() && !QApplication::activeModalWidget(); }, 8000));
  // The mask is the first word of the collected line, and the command ends in a space.
  EXPECT_THAT(SentLines(), ElementsAre("PART #c :", "MODE #c -b a!*@* "));
}

TEST_F(DialogTest, KeyAndLimitBoxesEnableTheirFieldsAndUntickingTheLimitEmptiesIt) {
  TChannelModeDialog d;
  // All modes off, and no channel name given, hence the plain title.
  d.SetModes(TChannelModes{});
  EXPECT_EQ(d.windowTitle(), "Channel Mode");
  EXPECT_FALSE(d.ChannelKey->isEnabled());
  d.Keyed->click();
  EXPECT_TRUE(d.ChannelKey->isEnabled());
  EXPECT_TRUE(d.KeyLabel->isEnabled());
  d.ChannelKey->setText("k");
  d.Keyed->click();
  EXPECT_FALSE(d.ChannelKey->isEnabled());
  EXPECT_EQ(d.ChannelKey->text(), "k") << "the key stays for -k";

  d.Limit->click();
  EXPECT_TRUE(d.ChannelLimit->isEnabled());
  EXPECT_TRUE(d.LimitSpinner->isEnabled());
  EXPECT_TRUE(d.members->isEnabled());
  d.ChannelLimit->setText("30");
  d.Limit->click();
  EXPECT_FALSE(d.ChannelLimit->isEnabled());
  EXPECT_FALSE(d.members->isEnabled());
  // The limit is dropped because taking l away needs no parameter, whereas taking k away sends the
  // key along, as the mode text below shows.
  EXPECT_EQ(d.ChannelLimit->text(), "");
  EXPECT_EQ(d.ModeText(), "-mintsklp k");
}

// A step is taken first and then held to the range: 900 up gives 125, and -5 down gives 1. Text
// that is not wholly a number becomes 20 whichever button is pressed, so "12x" up gives 20 and not
// 13.
TEST_F(DialogTest, LimitSpinnerStaysWithinOneTo125AndMendsANonNumber) {
  struct Case {
    const char* Text;
    bool Up;
    const char* After;
  } cases[] = {
      {"20", true, "21"}, {"124", true, "125"}, {"125", true, "125"}, {"900", true, "125"},
      {"2", false, "1"},  {"1", false, "1"},    {"-5", false, "1"},   {"abc", true, "20"},
      {"", false, "20"},  {"12x", true, "20"},
  };
  TChannelModeDialog d;
  TChannelModes limited;
  // With the limit off the spinner is disabled, and clicking a disabled button does nothing.
  limited.L = true;
  d.SetModes(limited);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + (c.Up ? " up" : " down"));
    d.ChannelLimit->setText(c.Text);
    (c.Up ? d.LimitSpinner->UpButton : d.LimitSpinner->DownButton)->click();
    EXPECT_EQ(d.ChannelLimit->text(), c.After);
  }
}

TEST_F(DialogTest, ChanmodeOpensTheDialogOnlyFromAChannelWindow) {
  auto* chan = Make(TWindowKind::Channel, "#c");
  auto* query = Make(TWindowKind::Query, "pal");
  bool answered = false;
  AnswerModal<TChannelModeDialog>([&](TChannelModeDialog& d) {
    answered = true;
    EXPECT_EQ(d.windowTitle(), "Mode for #c");
    d.CancelBtn->click();
  });
  // The window a command is typed in decides the channel.
  Win->ProcessCommand(&chan->Window(), "/CHANMODE");
  EXPECT_TRUE(answered);

  EXPECT_FALSE(OpensDialog([&] { Win->ProcessCommand(Win.get(), "/CHANMODE"); }));
  // Naming a channel does not help from a query window. OpensDialog would also close a dialog
  // opened by mistake, which would otherwise block the test.
  EXPECT_FALSE(OpensDialog([&] { Win->ProcessCommand(&query->Window(), "/CHANMODE #c"); }));
  EXPECT_TRUE(SentLines().empty());
  EXPECT_TRUE(View.Lines.empty());
}

// --- Topic ------------------------------------------------------------------------

TEST_F(DialogTest, TopicDialogStartsWithTheTopicAndGoesToTheInterpreter) {
  auto* f = Make(TWindowKind::Channel, "#c");
  // The stored topic is what the dialog must offer for editing.
  f->Window().StoreTopic("old words");
  bool answered = false;
  AnswerModal<TTopicInputDialogBox>([&](TTopicInputDialogBox& d) {
    answered = true;
    EXPECT_EQ(d.windowTitle(), "Topic for #c");
    // Two pixels are allowed, since the centre of an even-sized rectangle is rounded.
    const QPoint off = d.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(std::abs(off.x()), 2) << "centred on the screen";
    EXPECT_LE(std::abs(off.y()), 2) << "centred on the screen";
    EXPECT_EQ(d.TopicLabel->text(), "New Channel Topic");
    EXPECT_EQ(d.TopicEdit->text(), "old words");
    d.TopicEdit->setText("new words");
    d.BitBtn1->click();
  });
  f->TopicBtn->click();
  ASSERT_TRUE(answered);
  // The colon lets the topic hold spaces.
  EXPECT_THAT(SentLines(), ElementsAre("TOPIC #c :new words"));

  View.Lines.clear();
  // The same dialog reached from the menu and left by its other button sends no TOPIC and shows no
  // status line.
  AnswerModal<TTopicInputDialogBox>([](TTopicInputDialogBox& d) { d.BitBtn2->click(); });
  f->SetChannelTopic1->trigger();
  EXPECT_TRUE(SentLines().empty());
  EXPECT_TRUE(View.Lines.empty());
}

TEST_F(DialogTest, SetChannelTopicFromTheMenuIsRefusedOnPlusTWithoutOps) {
  // Only +t without operator status refuses. Being an operator, or the channel lacking +t, is
  // enough to open the dialog.
  struct Case {
    const char* Modes;
    bool Op;
    bool Opens;
  } cases[] = {{"+nt", false, false}, {"+nt", true, true}, {"+n", false, true}};
  auto* f = Make(TWindowKind::Channel, "#c");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Modes) + (c.Op ? " op" : ""));
    f->Window().SetChannelModes(c.Modes);
    f->Window().FOwnOp = c.Op;
    // The helper rejects whatever opens, so none of the cases may send a topic.
    EXPECT_EQ(OpensDialog([&] { f->SetChannelTopic2->trigger(); }), c.Opens);
  }
  EXPECT_TRUE(SentLines().empty());
}

// --- Ban list -----------------------------------------------------------------------

TEST_F(DialogTest, BanListShowsTheCollectedLinesAndUnbansThreeMasksALine) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  // The third line is a bare mask with nothing after it, so the mask must be found with or without
  // a following space.
  const Strings bans = {"a!*@* op 100", "b!*@h op 101", "*!*@c.d", "e!f@g op 103", "z!*@* op 104"};
  for (const std::string& b : bans) f->Window().ProcessEvent(ecBanEntry, "", "", b);
  bool answered = false;
  AnswerModal<TBanlistForm>([&](TBanlistForm& d) {
    answered = true;
    EXPECT_EQ(d.windowTitle(), "Banlist");
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    // The count is asserted before any row is touched, as item() gives null past the end. A
    // failure leaves only this lambda, not the test.
    ASSERT_EQ(d.BanListBox->count(), 5);
    EXPECT_EQ(d.BanListBox->item(0)->text(), "a!*@* op 100");
    // Taking the focus may make a line current; the button follows that.
    EXPECT_EQ(d.UnbanBtn->isEnabled(), d.BanListBox->currentItem() != nullptr);
    // Four of five lines are chosen and row 3 is skipped, so e!f@g may not turn up in the
    // commands.
    for (int row : {0, 1, 2, 4}) d.BanListBox->item(row)->setSelected(true);
    d.BanListBox->setCurrentRow(4, QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(d.UnbanBtn->isEnabled());
    d.UnbanBtn->click();
  });
  f->Window().ProcessEvent(ecBanEnd, "", "", "");
  // The dialog may open only after the event call has returned, so the test first waits for the
  // answer and then for the dialog to close.
  ASSERT_TRUE(WaitUntil([&] { return answered; }, 8000));
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 3000));
  // Four masks make one command of three and one of a single mask, in list order, with one b for
  // each mask.
  EXPECT_THAT(SentLines(), ElementsAre("MODE #c -bbb a!*@* b!*@h *!*@c.d ", "MODE #c -b z!*@* "));
  EXPECT_FALSE(f->Window().FBanList);
}

TEST_F(DialogTest, UnbanButtonFollowsTheCurrentItemAndCloseSendsNothing) {
  TBanlistForm d(*Win, "#c");
  d.SetEntries({"x!*@*", "y!*@*"});
  // Having entries is not enough: the button needs a current row.
  EXPECT_FALSE(d.UnbanBtn->isEnabled());
  d.BanListBox->setCurrentRow(1);
  EXPECT_TRUE(d.UnbanBtn->isEnabled());
  // Row -1 means no current item.
  d.BanListBox->setCurrentRow(-1);
  EXPECT_FALSE(d.UnbanBtn->isEnabled());
  // Shown without a modal loop, so the click can be made and its effect checked directly.
  d.show();
  d.CloseBtn->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(DialogTest, UnbanCommandsGroupTheMasksByThree) {
  // No masks must give no command, not a MODE with an empty list.
  EXPECT_TRUE(UnbanCommands("#c", {}).empty());
  // Seven masks split into 3, 3 and 1. The leading slash makes these lines for the command
  // interpreter, not for the server.
  EXPECT_THAT(UnbanCommands("#c", {"1", "2", "3", "4", "5", "6", "7"}),
              ElementsAre("/MODE #c -bbb 1 2 3 ", "/MODE #c -bbb 4 5 6 ", "/MODE #c -b 7 "));
}

TEST_F(DialogTest, AnEmptyBanListIsReportedAndNoDialogShows) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  EXPECT_FALSE(OpensDialog([&] {
    f->Window().ProcessEvent(ecBanEnd, "", "", "");
    // Runs events for 50 ms, so that a dialog opened late would still appear and be caught by the
    // helper's timer.
    PumpFor(50);
  }));
  // Split after \x10 because B is a hex digit and would be read into the escape.
  EXPECT_THAT(View.Lines, ::testing::Contains("\x10"
                                              "Banlist for #c is empty"));
}

// --- Add to user list -------------------------------------------------------------------

TEST_F(DialogTest, AddUserWithoutUserLevelsCannotBeConfirmed) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().FillNamesList({"@me", "bob"});
  // With the address known no WHOIS is needed, which the last check of this test relies on.
  f->Window().NoteAddress("bob", "bob@host.example.org");
  // Row 1 is bob. The command works on the selected rows.
  f->NamesList->selectionModel()->select(f->NamesList->model()->index(1, 0), QItemSelectionModel::Select);
  const size_t answered =
      AnswerDialogs<TAddUserDialog>([&] { f->Addtouserlist1Click(); }, {[](TAddUserDialog& d) {
                                      EXPECT_EQ(d.windowTitle(), "Add to User List");
                                      EXPECT_EQ(d.LevelList->count(), 0);
                                      EXPECT_FALSE(d.AddressEdit->text().isEmpty());
                                      d.OKBtn->click();
                                      // A refused OK leaves the dialog up, so the answer has to
                                      // cancel it or the click handler would not return.
                                      EXPECT_TRUE(d.isVisible()) << "no level: OK is refused";
                                      d.CancelBtn->click();
                                    }});
  EXPECT_EQ(answered, 1u);
  EXPECT_TRUE(AddUserRuns().empty());
  EXPECT_TRUE(SentLines().empty());
}

// All four rows are selected. The own nick in row 0 gets a message instead of a dialog, amy is
// confirmed, bob is cancelled, and cat is never reached. The third answer is there so that a
// dialog for cat would be counted and fail the test.
TEST_F(DialogTest, AddUserTakesEachMemberRefusesTheOwnNickAndStopsAtCancel) {
  LevelsAutomation levels;
  levels.Levels = {"10 Friends", "50 Ops"};
  SetAutomation(&levels);
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().FillNamesList({"@Me", "amy", "bob", "cat"});
  // Only amy's address is known, so that bob takes the other path.
  f->Window().NoteAddress("amy", "amy@a.example.org");
  for (int row = 0; row < 4; ++row)
    f->NamesList->selectionModel()->select(f->NamesList->model()->index(row, 0), QItemSelectionModel::Select);
  Strings addresses;
  const size_t answered = AnswerDialogs<TAddUserDialog>(
      [&] { f->Addtouserlist1Click(); }, {
                                             [&](TAddUserDialog& d) {
                                               addresses.push_back(TypedText(d.AddressEdit->text()));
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
  // Without a known address the mask is built from bob!*@*, and the dialog opens without waiting
  // for the WHOIS reply.
  EXPECT_THAT(addresses, ElementsAre(MakeAddressMask(bmIdentServer, "amy!amy@a.example.org"),
                                     MakeAddressMask(bmIdentServer, "bob!*@*")));
  EXPECT_THAT(View.Lines, ::testing::Contains("\x0fYou can not add yourself to the user list."));
  // The command takes the level's number, the first word of "10 Friends", then the mask, then mode
  // 0.
  EXPECT_THAT(AddUserRuns(),
              ElementsAre("10 " + MakeAddressMask(bmIdentServer, "amy!amy@a.example.org") + " 0"))
      << "only the first member was added";
  EXPECT_THAT(SentLines(), ElementsAre("WHOIS bob")) << "an unknown address is asked for";
}

// Runs the whole way with the real commands: from the menu through the dialog and the command to
// the event file, and back through a fresh read.
TEST_F(DialogTest, AddUserConfirmedFromTheNamesListGoesIntoTheChosenLevel) {
  TSettingsFolder folder;
  folder.Write("events.ini", "[Levels]\nEnabled=1\nCount=2\nLevel1=All\nLevel2=Friends\n");
  folder.Write("aliases.irc", "");
  // Puts the real ADDUSER in place of the fixture's recorder. The files are written beforehand
  // because the scripts are loaded right after.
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
    // The first level is chosen at the start, so picking the second proves that the choice is
    // used.
    d.LevelList->setCurrentIndex(1);
    d.OKBtn->click();
  });
  f->Addtouserlist1->trigger();
  EXPECT_TRUE(answered);
  const std::string entry = MakeAddressMask(bmIdentServer, "amy!amy@a.example.org");
  // The command is given a mask rather than a nick, so the status line shows "*" where the nick
  // would stand.
  EXPECT_TRUE(
      View.Has("\x07"
               "* (" +
               entry + ") has been added to Friends"))
      << ::testing::PrintToString(View.Lines);
  TEventSystemRec reread;
  reread.FileName = folder.Path("events.ini");
  LoadEventFile(reread);
  // Asserted before the levels are reached by index.
  ASSERT_EQ(reread.Levels.Count(), 2);
  EXPECT_EQ(LevelAt(reread.Levels, 0)->UserList.Count(), 0);
  ASSERT_EQ(LevelAt(reread.Levels, 1)->UserList.Count(), 1);
  EXPECT_EQ(LevelAt(reread.Levels, 1)->UserList[0], entry);
  // The file was checked above; this asks the set in memory that the server window is using.
  EXPECT_EQ(GetUserLevel("amy!amy@a.example.org", "", GetEventSet(*Win)), "Friends");
  // The engine registered more words than the fixture's TearDown clears, so they are taken back
  // here.
  for (const char* word : {"ADDUSER", "REMUSER", "CHLEVEL", "ENABLE", "DISABLE", "TRIGGER"})
    RegisterCommandHandler(word, nullptr);
  // The levels of a loaded record are freed by hand.
  FreeLevelList(reread.Levels);
}

TEST_F(DialogTest, AddUserCommandNeedsAnAddressAndALevel) {
  // Only the first word of a level goes into the command: "20 Friends of old" gives 20, and "30"
  // is used whole. The first level is current from the start.
  TAddUserDialog d(*Win, {"20 Friends of old", "30"});
  d.AddressEdit->setText("*!*@h");
  EXPECT_EQ(d.AddUserCommand(), "/adduser 20 *!*@h 0");
  d.LevelList->setCurrentIndex(1);
  EXPECT_EQ(d.AddUserCommand(), "/adduser 30 *!*@h 0");
  d.AddressEdit->clear();
  // An empty command means there is nothing to run, whether the address or the level is lacking.
  EXPECT_EQ(d.AddUserCommand(), "");
  EXPECT_EQ(TAddUserDialog(*Win, {}).AddUserCommand(), "");
}

// --- The dialogs' faces -------------------------------------------------------------------

TEST_F(DialogTest, DialogsCarryTheirCaptionsAndSizes) {
  TTopicInputDialogBox topic;
  TChannelModeDialog mode;
  TBanlistForm bans(*Win, "#c");
  TAddUserDialog add(*Win, {});
  const std::pair<QDialog*, QSize> sizes[] = {
      {&topic, {457, 59}}, {&mode, {388, 128}}, {&bans, {528, 161}}, {&add, {397, 90}}};
  for (auto [d, size] : sizes) {
    SCOPED_TRACE(d->objectName().toStdString());
    // The width is a lower bound, so a dialog that needs more room for its text still passes.
    EXPECT_GE(d->width(), size.width());
  }
  EXPECT_EQ(topic.windowTitle(), "Set Channel Topic");
  EXPECT_EQ(topic.BitBtn3->text(), "&Help");
  // Before SetModes is called the limit field holds 20, the same number the spinner falls back to.
  EXPECT_EQ(mode.ChannelLimit->text(), "20");
  EXPECT_EQ(mode.Limit->text(), "Limit channel members (+l)");
  EXPECT_EQ(bans.UnbanBtn->text(), "Unban");
  EXPECT_EQ(add.Label2->text(), "Add the following entry to the user list");
}

}  // namespace
}  // namespace vemba::test
