// The channel list: entries from LIST replies, the filters, the topic runs,
// the listing through a window, and the panel of the server window form.

#include "server/chanlist.h"
#include "server/servwin_fixture.h"
#include "server/servwin_form_fixture.h"
#include "server/ui/chanlist_form.h"
#include "server/ui/servwin_form.h"
#include "server/ui/servwin_form_view.h"

#include "platform/profile.h"
#include "shell/main_settings.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vemba::test {
namespace {

// The first parameter is skipped, and the next two become name and count; the text after the colon
// is the topic, with its double blanks kept. The count is cut to ten characters, so 12345678901234
// becomes 1234567890. Missing parameters leave their place empty but keep the brackets, so even an
// empty reply gives an entry of the usual shape.
TEST(ChannelListEntry, IsMadeFromTheReplyParameters) {
  struct Case {
    const char* Params;
    const char* Entry;
  } cases[] = {
      {"me #a 12 :hello", "#a (12) hello"},
      {"me #a 12 :hello world  two", "#a (12) hello world  two"},
      {"me #a 12 :", "#a (12) "},
      {"me #a 12345678901234 :long count", "#a (1234567890) long count"},
      {"me #a", "#a () "},
      {"", " () "},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeChannelListEntry(c.Params), c.Entry) << c.Params;
}

// The inverse of MakeChannelListEntry, with the mark split off first. Text without brackets is
// taken as a name alone, and a lone blank is a marked entry with all three parts empty.
TEST(ChannelListEntry, SplitsIntoMarkNameCountAndTopic) {
  struct Case {
    const char* Entry;
    bool Marked;
    const char* Name;
    const char* Count;
    const char* Topic;
  } cases[] = {
      {"#a (12) hello there", false, "#a", "12", "hello there"},
      {" #a (12) hi", true, "#a", "12", "hi"},
      {"#a () ", false, "#a", "", ""},
      {"#a", false, "#a", "", ""},
      {" ", true, "", "", ""},
  };
  for (const Case& c : cases) {
    const TChannelListEntryParts p = SplitChannelListEntry(c.Entry);
    EXPECT_EQ(p.Marked, c.Marked) << c.Entry;
    EXPECT_EQ(p.Name, c.Name) << c.Entry;
    EXPECT_EQ(p.Count, c.Count) << c.Entry;
    EXPECT_EQ(p.Topic, c.Topic) << c.Entry;
  }
}

TEST(ChannelListEntry, ChannelNameDropsTheMarkAndALeadingCtrlA) {
  std::string name;
  EXPECT_TRUE(ChannelNameOfEntry("#a (1) x", name));
  EXPECT_EQ(name, "#a");
  EXPECT_TRUE(ChannelNameOfEntry(" \x01#b (1) x", name));
  EXPECT_EQ(name, "#b");
  // With nothing left after the mark there is no channel to name, and the result is false just as
  // for an empty entry.
  EXPECT_FALSE(ChannelNameOfEntry(" ", name));
  EXPECT_FALSE(ChannelNameOfEntry("", name));
}

// Four of the eight entries are hidden in each case: #warezland by its name, #d by WAREZ in its
// topic, and #&odd and the bare # by HideNonAlpha. Both limits are inclusive, so #mid with 10
// members is marked by a most count of 10. Limits and masks must hold together: in the last case
// #Big has enough members but misses the mask, #mid fits the mask but has fewer than 20, and
// nothing is marked.
TEST(ChannelListFilter, HidesAndMarks) {
  TChannelListHiding hiding;
  hiding.FilterWords = {"warez"};
  hiding.HideNonAlpha = true;
  struct Case {
    TChannelListSelection Selection;
    std::vector<std::string> Expected;
  } cases[] = {
      // No selection: only hiding, sorted without regard to case, marks kept.
      {{}, {" #old (1) marked before", "#Big (50) news", "#c (3) Hello", "#mid (10) chat"}},
      {{5, -1, "", ""}, {" #Big (50) news", " #mid (10) chat", "#c (3) Hello", "#old (1) marked before"}},
      {{-1, 10, "", ""}, {" #c (3) Hello", " #mid (10) chat", " #old (1) marked before", "#Big (50) news"}},
      {{-1, -1, "#B*", ""}, {" #Big (50) news", "#c (3) Hello", "#mid (10) chat", "#old (1) marked before"}},
      {{-1, -1, "", "*HELLO*"},
       {" #c (3) Hello", "#Big (50) news", "#mid (10) chat", "#old (1) marked before"}},
      // Both masks: either one marks.
      {{-1, -1, "#MID", "*news*"},
       {" #Big (50) news", " #mid (10) chat", "#c (3) Hello", "#old (1) marked before"}},
      // Limits and masks together.
      {{20, -1, "#MID", ""}, {"#Big (50) news", "#c (3) Hello", "#mid (10) chat", "#old (1) marked before"}},
  };
  for (const Case& c : cases) {
    // Built anew for each case because the filter changes the list in place.
    std::vector<std::string> entries = {
        "#mid (10) chat", "#c (3) Hello",          "#warezland (9) x",        "#&odd (4) y",
        "#Big (50) news", "#d (2) get WAREZ here", " #old (1) marked before", "#"};
    // Marks differ here from RebuildChannelListEntries, which clears them when there is no
    // selection.
    FilterChannelListEntries(entries, hiding, c.Selection);
    // Without a selection marks stay; with one, each entry is marked anew.
    EXPECT_EQ(entries, c.Expected) << c.Selection.MinMembers << " " << c.Selection.MaxMembers << " "
                                   << c.Selection.ChannelMask << " " << c.Selection.TopicMask;
  }
}

TEST(ChannelListFilter, ReadsTheChanListingSettings) {
  // The double blank must not produce an empty word, since an empty word is contained in any text
  // and would hide the whole list.
  WritePrivateProfileString("ChanListing", "FilteredOut", "Foo  BAR", UtilityIniName);
  WritePrivateProfileString("ChanListing", "HideNonAlpha", "1", UtilityIniName);
  TChannelListHiding hiding;
  ReadChannelListFilter(hiding);
  EXPECT_EQ(hiding.FilterWords, (std::vector<std::string>{"foo", "bar"}));
  EXPECT_TRUE(hiding.HideNonAlpha);
  EXPECT_FALSE(hiding.SaveChanList);
  // The section is erased so that later tests do not start with these filters.
  ErasePrivateProfileSection("ChanListing", UtilityIniName);
}

// A run holds its text, bold, underline and colour. Code 02 toggles bold with maroon, 1F underline
// with teal, and 1E maroon alone. A code ends the current run even when it changes nothing, so the
// text around 03, 0F and 16 comes out as three normal runs, and the 4 after 03 stays as text. Two
// codes with nothing between them give no empty run.
TEST(ChannelListText, CodesAreNotDrawnAndToggleTheLook) {
  using C = TChannelTextColour;
  struct Case {
    const char* Topic;
    std::vector<TChannelTextRun> Runs;
  } cases[] = {
      {"plain", {{"plain", false, false, C::Normal}}},
      {"a \x02"
       "bold\x02 b",
       {{"a ", false, false, C::Normal}, {"bold", true, false, C::Maroon}, {" b", false, false, C::Normal}}},
      {"\x1fu\x1f", {{"u", false, true, C::Teal}}},
      {"\x1em\x1e", {{"m", false, false, C::Maroon}}},
      // Underline inside maroon: leaving it gives maroon back.
      {"\x1e"
       "a\x1f"
       "b\x1f"
       "c",
       {{"a", false, false, C::Maroon}, {"b", false, true, C::Teal}, {"c", false, false, C::Maroon}}},
      // Other codes vanish without changing anything.
      {"x\x03"
       "4y\x0f\x16z",
       {{"x", false, false, C::Normal}, {"4y", false, false, C::Normal}, {"z", false, false, C::Normal}}},
      {"\x02\x02", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChannelListTextRuns(c.Topic), c.Runs) << c.Topic;
}

// --- A listing through a window ---------------------------------------------------

class ChannelListing : public ServerWindowTest {
 protected:
  // The count is not part of the window, so a value left here would carry over into the next test.
  void TearDown() override {
    NetworkChannelCount = 0;
    ServerWindowTest::TearDown();
  }
};

TEST_F(ChannelListing, RepliesFillTheSortedListAndEndTheBusyState) {
  LogOn();
  NetworkChannelCount = 0;
  // With a least count of 10, #b with 12 members is marked and sorts ahead of #A with 3, although
  // A comes before b.
  Win->FListMinMembers = 10;
  Receive(":srv 321 me Channel :Users  Name\r\n");
  EXPECT_EQ(Host.Busy, 1);
  EXPECT_FALSE(Win->ListBtnEnabled);
  EXPECT_TRUE(View.Has("\x10Retrieving list of channel names"));
  Receive(":srv 322 me #b 12 :hello\r\n:srv 322 me #A 3 :\x02hi\x02\r\n");
  // Entries are collected apart from the visible list, which is filled only when reply 323
  // arrives.
  EXPECT_TRUE(Win->ChannelListItems.empty());
  Receive(":srv 323 me :End of LIST\r\n");
  EXPECT_EQ(Win->ChannelListItems, (std::vector<std::string>{" #b (12) hello", "#A (3) \x02hi\x02"}));
  EXPECT_EQ(Win->ChannelListHeader, "2 Channels");
  // The literal is split because a hex escape takes in all hex digits that follow it, and the C of
  // Channel is one.
  EXPECT_TRUE(
      View.Has("\x10"
               "Channel names list is complete"));
  EXPECT_EQ(Host.Busy, 0);
  EXPECT_TRUE(Win->ListBtnEnabled);
  EXPECT_EQ(Prompts.Beeps, 1);
  // The collection is released at the end; a null pointer here means that no listing is running.
  EXPECT_FALSE(Win->FChannelListEntries);
}

TEST_F(ChannelListing, AnEntryWithoutAStartStartsTheListingAndAnEndAloneDoesNothing) {
  LogOn();
  // No listing is open, so this end must not announce a finished list.
  Receive(":srv 323 me :End of LIST\r\n");
  EXPECT_FALSE(
      View.Has("\x10"
               "Channel names list is complete"));
  Win->ListBtnClick();  // the button goes off before the server answers
  EXPECT_EQ(Link().Sent, "LIST\r\n");
  // No 321 comes first: the 322 reply has to open the listing itself. Busy returning to 0 below
  // shows that this start is balanced by the end.
  Receive(":srv 322 me #x 1 :t\r\n:srv 323 me :End\r\n");
  EXPECT_EQ(Win->ChannelListItems, (std::vector<std::string>{"#x (1) t"}));
  EXPECT_EQ(Host.Busy, 0);
}

TEST_F(ChannelListing, AConnectionLostMidwayDropsTheEntries) {
  LogOn();
  Receive(":srv 321 me Channel :Users\r\n:srv 322 me #x 1 :t\r\n");
  // Cleared before the event is raised, so that the handler already finds the link down.
  Link().Connected = false;
  Link().Events.OnDisconnect();
  EXPECT_FALSE(Win->FChannelListEntries);
  // A late end finds no collection, so the half-received list is never shown.
  Receive(":srv 323 me :End\r\n");
  EXPECT_TRUE(Win->ChannelListItems.empty());
}

// --- The panel of the form ------------------------------------------------------------

class ChannelListForm : public ServerFormTest {
 protected:
  // Set in the constructor so that the size is known before ServerFormTest::SetUp runs.
  ChannelListForm() { AreaSize = QSize(900, 600); }
  void SetUp() override {
    ServerFormTest::SetUp();
    LogOn();
  }
  void TearDown() override {
    NetworkChannelCount = 0;
    ServerFormTest::TearDown();
  }
  // Finds a menu entry by its exact caption and gives nullptr if there is none. The tests use the
  // result without a check, so a caption changed in the form has to be changed here too.
  QAction* MenuItem(const QString& Caption) {
    for (QAction* a : Form->ChannelListMenu->actions())
      if (a->text() == Caption) return a;
    return nullptr;
  }
  // A real double click: press, release, double click, release.
  void DoubleClickAt(QPoint At) {
    QWidget* port = Form->ChannelList->viewport();
    const QPointF global = port->mapToGlobal(QPointF(At));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      const bool up = type == QEvent::MouseButtonRelease;
      // The left button caused all four events, but the state after a release no longer contains
      // it, hence NoButton there.
      QMouseEvent e(type, QPointF(At), global, Qt::LeftButton, up ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
      QApplication::sendEvent(port, &e);
    }
  }
  void DoubleClickRow(int Row) {
    // visualRect gives viewport coordinates, which is what DoubleClickAt expects; the row has to
    // be laid out and in view.
    DoubleClickAt(Form->ChannelList->visualRect(Form->ChannelListModel->index(Row)).center());
  }
};

TEST_F(ChannelListForm, AListingShowsThePanelWithItsGaugeAndADoubleClickJoins) {
  // The network's channel count becomes the gauge's maximum, so one received entry shows as 1 of
  // 4.
  NetworkChannelCount = 4;
  EXPECT_FALSE(Form->ChannelListPanel->isVisible());
  Receive(":srv 321 me Channel :Users Name\r\n:srv 322 me #b 12 :hello\r\n");
  EXPECT_FALSE(Form->ProgressPanel->isHidden());
  EXPECT_EQ(Form->ProgressGauge->maximum(), 4);
  EXPECT_EQ(Form->ProgressGauge->value(), 1);
  EXPECT_FALSE(Form->ListBtn->isEnabled());
  Receive(
      ":srv 322 me #a 3 :\x02"
      "bold\x02 topic\r\n:srv 323 me :End\r\n");
  EXPECT_TRUE(Form->ChannelListPanel->isVisible());
  EXPECT_TRUE(Form->ProgressPanel->isHidden());
  EXPECT_TRUE(Form->ListBtn->isEnabled());
  EXPECT_EQ(Form->ChannelsHeaderPane->text(), "2 Channels");
  ASSERT_EQ(Form->ChannelListModel->rowCount(), 2);
  EXPECT_EQ(Form->ChannelListModel->index(0).data().toString(),
            "#a (3) \x02"
            "bold\x02 topic");
  // Lets the pending layout finish, since the clicks below depend on where the rows are drawn.
  QApplication::processEvents();
  // Nothing selected: a double click on empty space and the menu item send nothing.
  DoubleClickAt(QPoint(5, Form->ChannelList->viewport()->height() - 3));
  EXPECT_FALSE(MenuItem("Join Channel")->isEnabled());
  MenuItem("Join Channel")->trigger();
  EXPECT_EQ(Link().Sent, "");
  // Row 1 is #b, as the list is sorted and #a comes first. The double click also selects the row,
  // and the menu items below act on that selection.
  DoubleClickRow(1);
  EXPECT_EQ(Link().Sent, "JOIN #b\r\n");
  EXPECT_TRUE(MenuItem("Join Channel")->isEnabled());
  // Sent keeps growing, so it is emptied before each group of commands that is compared as a
  // whole.
  Link().Sent.clear();
  MenuItem("List people on channel")->trigger();
  MenuItem("Report channel mode")->trigger();
  EXPECT_EQ(Link().Sent, "WHO #b\r\nMODE #b\r\n");
  Link().Sent.clear();
  MenuItem("Reload Channel List")->trigger();
  EXPECT_EQ(Link().Sent, "LIST\r\n");
  MenuItem("Clear")->trigger();
  EXPECT_EQ(Form->ChannelListModel->rowCount(), 0);
  EXPECT_EQ(Form->ChannelsHeaderPane->text(), "List of Channels");
}

TEST_F(ChannelListForm, ListOptionsMarkEntriesAndZoomingTwiceRestoresTheWidth) {
  NetworkChannelCount = 0;
  Form->CmdLineEdit->setFocus();
  // The option sets the least count for the listing that follows: #large with 40 members is marked
  // and #small with 2 is not.
  Form->Server().ProcessCommand(&Form->Server(), "/LIST -MIN 10");
  Link().Sent.clear();
  Receive(":srv 321 me Channel :Users\r\n");
  // With a network count of 0 there is no total to measure against, so the gauge stays hidden.
  EXPECT_TRUE(Form->ProgressPanel->isHidden());
  Receive(":srv 322 me #small 2 :x\r\n:srv 322 me #large 40 :y\r\n:srv 323 me :End\r\n");
  EXPECT_EQ(Form->Server().ChannelListItems, (std::vector<std::string>{" #large (40) y", "#small (2) x"}));
  // The mark is not shown.
  EXPECT_EQ(Form->ChannelListModel->index(0).data().toString(), "#large (40) y");
  DoubleClickRow(0);
  // The leading blank of the stored entry must not reach the command.
  EXPECT_EQ(Link().Sent, "JOIN #large\r\n");

  QApplication::processEvents();
  // Gives the list a width other than the one expected at the end. Zooming back yields 160, not
  // these 300, so the restored width does not come from the sizes set here.
  Form->Splitter1->setSizes({400, 300});
  QAction* zoom = MenuItem("Zoom Channel List");
  zoom->trigger();
  EXPECT_FALSE(Form->ServerMessagePanel->isVisible());
  EXPECT_TRUE(Form->ChannelListPanel->isVisible());
  zoom->trigger();
  EXPECT_TRUE(Form->ServerMessagePanel->isVisible());
  EXPECT_EQ(Form->Splitter1->sizes().at(1), 160);
  EXPECT_EQ(Form->Splitter1->handleWidth(), 6);
}

TEST(ChannelListDelegate, DrawsFiftyThousandEntriesWithoutAWidgetEach) {
  std::vector<std::string> items;
  for (int i = 0; i < 50000; ++i)
    items.push_back("#c" + std::to_string(i) + " (" + std::to_string(i % 97) +
                    ") t\x02"
                    "b\x02");
  QListView view;
  TChannelListModel model(items, &view);
  view.setModel(&model);
  // The view does not take ownership of a delegate; making the view its parent gets it deleted.
  view.setItemDelegate(new TChannelListDelegate(&view));
  // Lets the view measure one row and use that height for all, which matters with fifty thousand
  // of them.
  view.setUniformItemSizes(true);
  view.resize(300, 200);
  view.show();
  model.Reload();
  QApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 50000);
  // The few children allowed are the view's own, such as the viewport and the scroll bars; a
  // widget per visible row or entry would add to them.
  EXPECT_TRUE(view.findChildren<QWidget*>().size() < 20);
  view.scrollToBottom();
  QApplication::processEvents();
  // Rows run from 0 to 49999, so this index is one past the end. It gives a lone blank, which
  // splits into an entry without a name.
  EXPECT_EQ(model.Entry(50000), " ");
  // Dragged out, an entry is its channel's name.
  const QModelIndex last = model.index(49999);
  EXPECT_TRUE(model.flags(last) & Qt::ItemIsDragEnabled);
  // mimeData hands a new object to the caller, so the test has to delete it.
  std::unique_ptr<QMimeData> dragged(model.mimeData({last}));
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->text(), "#c49999");
}

}  // namespace
}  // namespace vemba::test
