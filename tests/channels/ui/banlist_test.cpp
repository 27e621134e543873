// The ban list dialog offscreen through its real widgets: the collected
// lines, Unban in groups of three masks, the button following the current
// line, an empty list, and a list that outlives its closed window.

#include "channels/ui/dialog_fixture.h"

#include "channels/ui/banlist.h"

#include <QListWidget>
#include <QPushButton>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// Closing the channel window sends its PART and destroys the form while the dialog stays up. The
// dialog must therefore carry the channel's name and reach the server without the form.
TEST_F(DialogTest, TheBanListOutlivesItsClosedWindowAndStillUnbans) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  QPointer<TMessageWindowForm> form(f);
  f->Window().ProcessEvent(ecBanEntry, "", "", "a!*@* op 1");
  bool answered = false;
  AnswerModal<TBanlistForm>([&](TBanlistForm& d) {
    answered = true;
    f->close();
    // The delay gives the event loop time to destroy the closed form. With the dialog as its
    // context, the call is dropped should the dialog go first.
    QTimer::singleShot(50, &d, [&d, &form] {
      EXPECT_TRUE(form.isNull());
      d.BanListBox->item(0)->setSelected(true);
      // NoUpdate moves the current line without touching the selection. Both matter: the button is
      // enabled by the current line, while the masks come from the selected ones.
      d.BanListBox->setCurrentRow(0, QItemSelectionModel::NoUpdate);
      d.UnbanBtn->click();
    });
  });
  f->Window().ProcessEvent(ecBanEnd, "", "", "");
  // Waits for all three: the answer given, the form destroyed and no modal dialog left. The answer
  // alone would be too early, as answered is set before the delayed Unban click.
  ASSERT_TRUE(
      WaitUntil([&] { return answered && form.isNull() && !QApplication::activeModalWidget(); }, 8000));
  // The entry "a!*@* op 1" is cut at its first blank, so the mask alone is sent.
  EXPECT_THAT(SentLines(), ElementsAre("PART #c :", "MODE #c -b a!*@* "));
}

TEST_F(DialogTest, BanListShowsTheCollectedLinesAndUnbansThreeMasksALine) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  // The third entry is a bare mask with nothing after it, and must be usable like the others.
  const Strings bans = {"a!*@* op 100", "b!*@h op 101", "*!*@c.d", "e!f@g op 103", "z!*@* op 104"};
  for (const std::string& b : bans) f->Window().ProcessEvent(ecBanEntry, "", "", b);
  bool answered = false;
  AnswerModal<TBanlistForm>([&](TBanlistForm& d) {
    answered = true;
    EXPECT_EQ(d.windowTitle(), "Banlist");
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_EQ(d.BanListBox->count(), 5);
    EXPECT_EQ(d.BanListBox->item(0)->text(), "a!*@* op 100");
    // Taking the focus may make a line current; the button follows that.
    EXPECT_EQ(d.UnbanBtn->isEnabled(), d.BanListBox->currentItem() != nullptr);
    // Row 3 is left out, so four masks are selected: rows 0, 1 and 2 fill one line and row 4 goes
    // alone into a second.
    for (int row : {0, 1, 2, 4}) d.BanListBox->item(row)->setSelected(true);
    d.BanListBox->setCurrentRow(4, QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(d.UnbanBtn->isEnabled());
    d.UnbanBtn->click();
  });
  f->Window().ProcessEvent(ecBanEnd, "", "", "");
  ASSERT_TRUE(WaitUntil([&] { return answered; }, 8000));
  // The dialog must be closed before the test ends, because its answer refers to locals of this
  // test.
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 3000));
  EXPECT_THAT(SentLines(), ElementsAre("MODE #c -bbb a!*@* b!*@h *!*@c.d ", "MODE #c -b z!*@* "));
  // The window gives up its collected list once the dialog has it, so the next listing starts from
  // nothing.
  EXPECT_FALSE(f->Window().FBanList);
}

TEST_F(DialogTest, UnbanButtonFollowsTheCurrentItemAndCloseSendsNothing) {
  TBanlistForm d(*Win, "#c");
  d.SetEntries({"x!*@*", "y!*@*"});
  EXPECT_FALSE(d.UnbanBtn->isEnabled());
  d.BanListBox->setCurrentRow(1);
  EXPECT_TRUE(d.UnbanBtn->isEnabled());
  // Row -1 means no current line, which must disable the button again.
  d.BanListBox->setCurrentRow(-1);
  EXPECT_FALSE(d.UnbanBtn->isEnabled());
  // The dialog is shown first, as otherwise it would count as not visible whether or not Close
  // worked.
  d.show();
  d.CloseBtn->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(DialogTest, UnbanCommandsGroupTheMasksByThree) {
  EXPECT_TRUE(UnbanCommands("#c", {}).empty());
  // Seven masks make groups of 3, 3 and 1, with as many b letters as masks. A blank follows every
  // mask, the last one included.
  EXPECT_THAT(UnbanCommands("#c", {"1", "2", "3", "4", "5", "6", "7"}),
              ElementsAre("/MODE #c -bbb 1 2 3 ", "/MODE #c -bbb 4 5 6 ", "/MODE #c -b 7 "));
}

TEST_F(DialogTest, AnEmptyBanListIsReportedAndNoDialogShows) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
  EXPECT_FALSE(OpensDialog([&] {
    // The end of the listing arrives with no entry before it. Pumping events afterwards gives a
    // dialog opened with a delay the chance to show up and fail the test.
    f->Window().ProcessEvent(ecBanEnd, "", "", "");
    PumpFor(50);
  }));
  EXPECT_THAT(View.Lines, ::testing::Contains("\x10"
                                              "Banlist for #c is empty"));
}

TEST_F(DialogTest, BanListCarriesItsCaptionAndSize) {
  TBanlistForm bans(*Win, "#c");
  SCOPED_TRACE(bans.objectName().toStdString());
  EXPECT_GE(bans.width(), 528);
  EXPECT_EQ(bans.UnbanBtn->text(), "Unban");
}

}  // namespace
}  // namespace vemba::test
