// The keys that the input line and the server window's command line share:
// page scrolling, the history, the recent senders of the non-dedicated
// window and the function-key aliases; first on the widget-free routine,
// then through the real forms offscreen.

#include "channels/channel_fixture.h"
#include "channels/input_keys.h"

#include "channels/ui/childwin_form.h"
#include "channels/ui/names_view.h"
#include "server/commands_fixture.h"
#include "server/ui/servwin_form.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

class InputKeysTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Auto.Looked.clear();  // what the log-on looked up
    Auto.Runs.clear();
  }
  TestAutomation Auto;
};

// Where a key is pressed: a conversation window of a kind, or the server
// window's command line.
enum class Where { Server, Channel, Query, NonDedicated };

// Each row gives the state before one key press and the state expected after it. The history and
// the recent senders are listed oldest first, and an index of -1 means that browsing has not
// begun.
TEST_F(InputKeysTest, EveryKeyInEveryStateDoesWhatTheLineNeeds) {
  struct Case {
    const char* Name;
    Where At;
    bool MultiLine;
    int Shift;  // a Qt::KeyboardModifier or none
    int Key;
    std::vector<std::string> History;
    // An index outside the list counts as not browsing: 7 in a list of two makes Up start again at
    // the newest entry, index 1.
    int Index;
    std::vector<std::string> Recent;
    int RecentIndex;
    // Expected:
    std::optional<std::string> Text;
    int IndexAfter, RecentIndexAfter, PagesUp, PagesDown;
    // True means that the key is used up. False leaves it to the edit control, as with a plain Up
    // in multi-line mode, where the caret should move.
    bool Done;
  } cases[] = {
      {"page up", Where::Channel, false, 0, Qt::Key_PageUp, {}, -1, {}, -1, std::nullopt, -1, -1, 1, 0, true},
      {"page down, multi-line",
       Where::Query,
       true,
       0,
       Qt::Key_PageDown,
       {},
       -1,
       {},
       -1,
       std::nullopt,
       -1,
       -1,
       0,
       1,
       true},
      {"page up, server",
       Where::Server,
       false,
       Qt::ShiftModifier,
       Qt::Key_PageUp,
       {},
       -1,
       {},
       -1,
       std::nullopt,
       -1,
       -1,
       1,
       0,
       true},
      {"up starts at the newest",
       Where::Channel,
       false,
       0,
       Qt::Key_Up,
       {"a", "b", "c"},
       -1,
       {},
       -1,
       "c",
       2,
       -1,
       0,
       0,
       true},
      {"up goes back",
       Where::Channel,
       false,
       0,
       Qt::Key_Up,
       {"a", "b", "c"},
       2,
       {},
       -1,
       "b",
       1,
       -1,
       0,
       0,
       true},
      {"up wraps from the oldest",
       Where::Query,
       false,
       0,
       Qt::Key_Up,
       {"a", "b", "c"},
       0,
       {},
       -1,
       "c",
       2,
       -1,
       0,
       0,
       true},
      {"up from an index the list lacks",
       Where::Channel,
       false,
       0,
       Qt::Key_Up,
       {"a", "b"},
       7,
       {},
       -1,
       "b",
       1,
       -1,
       0,
       0,
       true},
      {"up, empty history",
       Where::Channel,
       false,
       0,
       Qt::Key_Up,
       {},
       -1,
       {},
       -1,
       std::nullopt,
       -1,
       -1,
       0,
       0,
       true},
      {"up, multi-line moves the caret",
       Where::Channel,
       true,
       0,
       Qt::Key_Up,
       {"a", "b"},
       1,
       {},
       -1,
       std::nullopt,
       1,
       -1,
       0,
       0,
       false},
      {"shift+up, multi-line",
       Where::Channel,
       true,
       Qt::ShiftModifier,
       Qt::Key_Up,
       {"a", "b"},
       1,
       {},
       -1,
       std::nullopt,
       1,
       -1,
       0,
       0,
       false},
      {"ctrl+up, multi-line",
       Where::Channel,
       true,
       Qt::ControlModifier,
       Qt::Key_Up,
       {"a", "b"},
       1,
       {},
       -1,
       "a",
       0,
       -1,
       0,
       0,
       true},
      {"up, server",
       Where::Server,
       false,
       0,
       Qt::Key_Up,
       {"/one", "/two"},
       -1,
       {},
       -1,
       "/two",
       1,
       -1,
       0,
       0,
       true},
      {"down empties and stops browsing",
       Where::Channel,
       false,
       0,
       Qt::Key_Down,
       {"a", "b"},
       0,
       {"ann"},
       -1,
       "",
       -1,
       -1,
       0,
       0,
       true},
      {"down, multi-line moves the caret",
       Where::Query,
       true,
       0,
       Qt::Key_Down,
       {"a"},
       0,
       {},
       -1,
       std::nullopt,
       0,
       -1,
       0,
       0,
       false},
      {"ctrl+down, multi-line",
       Where::Query,
       true,
       Qt::ControlModifier,
       Qt::Key_Down,
       {"a"},
       0,
       {},
       -1,
       "",
       -1,
       -1,
       0,
       0,
       true},
      {"down, server",
       Where::Server,
       false,
       0,
       Qt::Key_Down,
       {"/one"},
       0,
       {"ann"},
       -1,
       "",
       -1,
       -1,
       0,
       0,
       true},
      {"down offers the newest sender",
       Where::NonDedicated,
       false,
       0,
       Qt::Key_Down,
       {"a"},
       0,
       {"ann", "ben"},
       -1,
       "/msg ben ",
       0,
       1,
       0,
       0,
       true},
      {"down offers the one before",
       Where::NonDedicated,
       false,
       0,
       Qt::Key_Down,
       {},
       -1,
       {"ann", "ben"},
       1,
       "/msg ann ",
       -1,
       0,
       0,
       0,
       true},
      {"down wraps to the newest",
       Where::NonDedicated,
       false,
       0,
       Qt::Key_Down,
       {},
       -1,
       {"ann", "ben"},
       0,
       "/msg ben ",
       -1,
       1,
       0,
       0,
       true},
      {"down, no senders yet",
       Where::NonDedicated,
       false,
       0,
       Qt::Key_Down,
       {},
       -1,
       {},
       -1,
       "",
       -1,
       -1,
       0,
       0,
       true},
      {"a function key without an alias",
       Where::Channel,
       false,
       0,
       Qt::Key_F5,
       {"a"},
       0,
       {},
       -1,
       std::nullopt,
       0,
       -1,
       0,
       0,
       false},
      {"escape without an alias",
       Where::Server,
       false,
       0,
       Qt::Key_Escape,
       {},
       -1,
       {},
       -1,
       std::nullopt,
       -1,
       -1,
       0,
       0,
       false},
      {"another key",
       Where::Channel,
       false,
       Qt::ControlModifier,
       'A',
       {"a"},
       0,
       {},
       -1,
       std::nullopt,
       0,
       -1,
       0,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Null stays for the server row: HandleInputKey takes a missing conversation window to mean
    // the server window's command line.
    TMessageWindow* window = nullptr;
    switch (c.At) {
      case Where::Server:
        break;
      case Where::Channel:
        window = &Open(TWindowKind::Channel, "#c");
        break;
      case Where::Query:
        window = &Open(TWindowKind::Query, "pal");
        break;
      case Where::NonDedicated:
        window = &Open(TWindowKind::NonDedicated, NonDedicatedTarget);
        break;
    }
    std::deque<std::string> history(c.History.begin(), c.History.end());
    int index = c.Index;
    // The recent senders are kept outside the row's own variables, so both the list and its index
    // are set afresh, or one row would see what the last one left.
    RecentTargets().Items.assign(c.Recent.begin(), c.Recent.end());
    RecentTargets().Index = c.RecentIndex;
    RecordingInputLine line;
    // The index goes in by reference and comes back moved. For "up goes back" it enters as 2 and
    // leaves as 1 with the text "b". In the non-dedicated window Down moves the index of the
    // senders instead and leaves the history index alone: with ann and ben, sender index 0 wraps
    // to 1 and the line becomes "/msg ben ".
    const bool done = HandleInputKey(*Win, window, line.Widgets(), c.MultiLine,
                                     Qt::KeyboardModifiers::fromInt(c.Shift), c.Key, index, &history);
    EXPECT_EQ(done, c.Done);
    // No value means that the line was not touched, while an empty string means that it was
    // cleared. Down in a channel must clear it, Down in multi-line mode must not touch it.
    EXPECT_EQ(line.Text, c.Text);
    EXPECT_EQ(index, c.IndexAfter);
    EXPECT_EQ(RecentTargets().Index, c.RecentIndexAfter);
    EXPECT_EQ(line.PagesUp, c.PagesUp);
    EXPECT_EQ(line.PagesDown, c.PagesDown);
    EXPECT_EQ(history.size(), c.History.size());  // browsing never changes the history
  }
  // Recalled lines and offered "/msg" texts are put into the line for the user to finish; none of
  // the keys above sends anything.
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(InputKeysTest, AFunctionKeyAliasRunsWithTheWindowsVariables) {
  // The modifiers are spelled in front of the key's name, so Ctrl+Shift+F5 is looked up as CSF5.
  Auto.Aliases["CSF5"] = {"/quote PRIVMSG $1 :five"};
  Auto.Aliases["ESC"] = {"/quote AWAY"};
  TMessageWindow& query = Open(TWindowKind::Query, "pal");
  // The address and mask are set by hand, with values that differ from the nickname, so that each
  // variable below can be traced to its source.
  query.FPartnerAddress = "p@host";
  query.FPartnerMask = "*!*p@host";
  EXPECT_EQ(PressKey(query, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier),
            std::nullopt);  // the line keeps its text
  // This has to be an ASSERT, because the lines after it index Runs[0].
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Body, (std::vector<std::string>{"/quote PRIVMSG $1 :five"}));
  EXPECT_EQ(Auto.Runs[0].Target, "pal");
  EXPECT_EQ(Auto.Runs[0].Sender, TCommandSender(&query));
  // In a query the partner is also number 1, so an alias written with $1 for a selected member
  // works here as well.
  EXPECT_THAT(Auto.Runs[0].Vars,
              UnorderedElementsAre(Pair("#", "pal"), Pair("nick", "pal"), Pair("address", "p@host"),
                                   Pair("addrmask", "*!*p@host"), Pair("1", "pal")));
  // In a channel no "nick": the selected members are the numbered ones,
  // and the recording view has none selected.
  TMessageWindow& chan = Open(TWindowKind::Channel, "#c");
  // Alt adds no letter to the name: the lookup recorded below is plain "ESC".
  PressKey(chan, Qt::Key_Escape, Qt::AltModifier);
  ASSERT_EQ(Auto.Runs.size(), 2u);
  EXPECT_THAT(Auto.Runs[1].Vars, ElementsAre(Pair("#", "#c")));
  EXPECT_THAT(Auto.Looked, ElementsAre("CSF5", "ESC"));
  // Shift+F5 is another alias, and there is none.
  PressKey(chan, Qt::Key_F5, Qt::ShiftModifier);
  // A lookup that finds nothing leaves the count at 2.
  EXPECT_EQ(Auto.Runs.size(), 2u);
}

TEST_F(InputKeysTest, InTheServerWindowTheAliasRunsAsASlashCommand) {
  Auto.Aliases["F5"] = {"/quote PING five"};
  Auto.RunLines = true;
  std::deque<std::string> history;
  int index = -1;
  RecordingInputLine line;
  // The result is false even though the alias runs, so running an alias does not use up the key.
  EXPECT_FALSE(HandleInputKey(*Win, nullptr, line.Widgets(), false, {}, Qt::Key_F5, index, &history));
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Word, "F5");
  // There is no conversation window here, so the server window itself is the sender.
  EXPECT_EQ(Auto.Runs[0].Sender, TCommandSender(Win.get()));
  EXPECT_THAT(SentLines(), ElementsAre("PING five"));
  // The line was not written to at all, so a half-typed command would survive the key.
  EXPECT_EQ(line.Sets, 0);
}

// --- Through the forms -------------------------------------------------------------------

void PressIn(QWidget* Widget, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack and the tests can check the effects straight away.
  QCoreApplication::sendEvent(Widget, &press);
}

TEST_F(InputKeysTest, F5InAChannelFormRunsTheAliasForTheSelectedMembers) {
  Auto.Aliases["F5"] = {"/quote PRIVMSG #chat :five for $1"};
  Auto.RunLines = true;
  // The QPointer turns null if the form is destroyed earlier, and then the delete at the end does
  // nothing.
  QPointer<TMessageWindowForm> form =
      TMessageWindowForm::CreateWindow(nullptr, *Win, "#chat", TWindowKind::Channel);
  // The names carry status marks, but the variables checked below must hold the bare nickname:
  // "@Alice" becomes "Alice".
  form->Window().FillNamesList({"@Alice", "bob+", "carl"});
  form->NamesList->selectionModel()->select(form->NamesList->model()->index(0, 0),
                                            QItemSelectionModel::Select);
  // Select without Clear adds to the selection, so rows 0 and 2 are both chosen. The gap at row 1
  // shows that the variables count selected members and not rows: carl is number 2.
  form->NamesList->selectionModel()->select(form->NamesList->model()->index(2, 0),
                                            QItemSelectionModel::Select);
  form->CmdLineEdit->setPlainText("typed");
  PressIn(form->CmdLineEdit, Qt::Key_F5);
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_THAT(Auto.Runs[0].Vars, ElementsAre(Pair("#", "#chat"), Pair("1", "Alice"), Pair("2", "carl")));
  EXPECT_EQ(Auto.Runs[0].Sender, TCommandSender(&form->Window()));
  EXPECT_THAT(SentLines(), ElementsAre("PRIVMSG #chat :five for $1"));  // the stand-in engine expands nothing
  EXPECT_EQ(form->CmdLineEdit->toPlainText(), "typed");
  delete form.data();
}

TEST_F(InputKeysTest, F5AndTheHistoryKeysInTheServerForm) {
  Auto.Aliases["F5"] = {"/quote PING five"};
  // The form brings its own server window, so the checks below use form.Server() and not the
  // fixture's Win.
  TServerWindowForm form("");
  PressIn(form.CmdLineEdit, Qt::Key_F5);
  ASSERT_EQ(Auto.Runs.size(), 1u);
  EXPECT_EQ(Auto.Runs[0].Word, "F5");
  EXPECT_EQ(Auto.Runs[0].Sender, TCommandSender(&form.Server()));
  // What Enter runs goes into the window's history, the last 10 of it.
  for (int i = 1; i <= 12; ++i) {
    form.CmdLineEdit->setPlainText(QString("/echo %1").arg(i));
    PressIn(form.CmdLineEdit, Qt::Key_Return);
  }
  // Twelve lines went in and ten are kept. The oldest two leave from the front, so "/echo 3" is
  // now first and "/echo 12" last.
  ASSERT_EQ(form.Server().FCmdHistory.size(), 10u);
  EXPECT_EQ(form.Server().FCmdHistory.front(), "/echo 3");
  PressIn(form.CmdLineEdit, Qt::Key_Up);
  EXPECT_EQ(form.CmdLineEdit->toPlainText(), "/echo 12");
  // The text "/echo 12" has 8 characters, so the caret stands at its end, ready for more typing.
  EXPECT_EQ(form.CmdLineEdit->textCursor().position(), 8);
  // Down does not step to a newer entry; it leaves the history and empties the line.
  PressIn(form.CmdLineEdit, Qt::Key_Down);
  EXPECT_TRUE(form.CmdLineEdit->toPlainText().isEmpty());
}

}  // namespace
}  // namespace vemba::test
