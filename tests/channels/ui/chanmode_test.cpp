// The channel mode dialog offscreen through its real widgets: the window's
// modes with the key, limit and spinner, what OK and Cancel send, a window
// closed while its dialog is open, and /CHANMODE.

#include "channels/ui/dialog_fixture.h"

#include "channels/ui/chanmode.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vemba::test {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// The modes that are set follow the plus, the rest follow the minus, and the parameters come last.
// For "+ntkl x 20" that leaves m, i, s and p for the minus part, then the key x and the limit 20.
TEST_F(DialogTest, ModeDialogTakesTheWindowsModesAndSendsThemWithTheMinusPart) {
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
  // One window serves all the cases, so the last one, with no modes, also shows that the key and
  // limit of the case before are cleared.
  auto* f = Make(TWindowKind::Channel, "#c");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Modes);
    f->Window().SetChannelModes(c.Modes);
    bool answered = false;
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
    // The answer is set up before this call, which returns once the dialog has closed; that is why
    // answered can be checked straight after it.
    f->SetChannelMode2->trigger();
    EXPECT_TRUE(answered);
    EXPECT_THAT(SentLines(), ElementsAre(c.Sent));
  }
}

TEST_F(DialogTest, ModeDialogChangesAreSentAndCancelSendsNothing) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->Window().SetChannelModes("+n");
  // To the window's n the clicks add m, k and l, which gives +mnkl and leaves -itsp. The key
  // precedes the limit, in the order of their letters.
  AnswerModal<TChannelModeDialog>([](TChannelModeDialog& d) {
    d.Moderated->click();
    d.Keyed->click();
    d.ChannelKey->setText("sesame");
    d.Limit->click();
    d.ChannelLimit->setText("7");
    d.OKBtn->click();
  });
  f->SetChannelMode1->trigger();
  EXPECT_THAT(SentLines(), ElementsAre("MODE #c +mnkl-itsp sesame 7"));
  EXPECT_FALSE(f->Window().FModeM) << "only the server's reply sets the flags";

  AnswerModal<TChannelModeDialog>([](TChannelModeDialog& d) {
    d.Secret->click();
    d.CancelBtn->click();
  });
  f->SetChannelMode2->trigger();
  EXPECT_TRUE(SentLines().empty());
}

// Unlike the ban list, this dialog must not send once its window is gone: OK is clicked after the
// form is destroyed, and the PART from closing stays the one line sent.
TEST_F(DialogTest, AWindowClosedWhileItsDialogIsOpenSendsNothingMore) {
  auto* f = Make(TWindowKind::Channel, "#c");
  f->show();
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
  ASSERT_TRUE(WaitUntil([&] { return form.isNull(); }, 3000));
  EXPECT_THAT(SentLines(), ElementsAre("PART #c :")) << "and no MODE";
}

TEST_F(DialogTest, KeyAndLimitBoxesEnableTheirFieldsAndUntickingTheLimitEmptiesIt) {
  TChannelModeDialog d;
  // With no window behind it and no modes set, the dialog has the plain title, without a channel
  // name.
  d.SetModes(TChannelModes{});
  EXPECT_EQ(d.windowTitle(), "Channel Mode");
  EXPECT_FALSE(d.ChannelKey->isEnabled());
  d.Keyed->click();
  EXPECT_TRUE(d.ChannelKey->isEnabled());
  EXPECT_TRUE(d.KeyLabel->isEnabled());
  d.ChannelKey->setText("k");
  d.Keyed->click();
  EXPECT_FALSE(d.ChannelKey->isEnabled());
  // Unticking treats the two fields differently: the key's text is kept, the limit's is emptied.
  EXPECT_EQ(d.ChannelKey->text(), "k") << "the key stays for -k";

  d.Limit->click();
  EXPECT_TRUE(d.ChannelLimit->isEnabled());
  EXPECT_TRUE(d.LimitSpinner->isEnabled());
  EXPECT_TRUE(d.members->isEnabled());
  d.ChannelLimit->setText("30");
  d.Limit->click();
  EXPECT_FALSE(d.ChannelLimit->isEnabled());
  EXPECT_FALSE(d.members->isEnabled());
  EXPECT_EQ(d.ChannelLimit->text(), "");
  // No mode is ticked, so all eight letters stand after the minus. The kept key follows as the
  // parameter of -k, while -l takes none.
  EXPECT_EQ(d.ModeText(), "-mintsklp k");
}

// A number is stepped and then held within 1 to 125, so 900 up gives 125 and -5 down gives 1. Text
// that is not wholly a number, such as 12x or nothing, becomes 20 whichever button is pressed,
// without a step.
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
  // The limit has to be on, because a disabled button ignores click() and the text would stay as
  // it was.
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
  // The first argument is the window the command was typed in, and it supplies the channel.
  Win->ProcessCommand(&chan->Window(), "/CHANMODE");
  EXPECT_TRUE(answered);

  // From the server window or a query the command opens nothing, even when it names a channel, and
  // it leaves no line in the view either.
  EXPECT_FALSE(OpensDialog([&] { Win->ProcessCommand(Win.get(), "/CHANMODE"); }));
  EXPECT_FALSE(OpensDialog([&] { Win->ProcessCommand(&query->Window(), "/CHANMODE #c"); }));
  EXPECT_TRUE(SentLines().empty());
  EXPECT_TRUE(View.Lines.empty());
}

TEST_F(DialogTest, ModeDialogCarriesItsCaptionAndSize) {
  TChannelModeDialog mode;
  SCOPED_TRACE(mode.objectName().toStdString());
  EXPECT_GE(mode.width(), 388);
  // A new dialog proposes a limit of 20 until SetModes fills in the window's own.
  EXPECT_EQ(mode.ChannelLimit->text(), "20");
  EXPECT_EQ(mode.Limit->text(), "Limit channel members (+l)");
}

}  // namespace
}  // namespace vemba::test
