// The options dialog: opened from the menu, the toolbar and Ctrl+Alt+O for
// the active child's connection, OK writes the profile and the open windows
// take the new options, Cancel changes nothing, bad numbers are corrected
// with a message, and the lists, fonts, folders and help of its pages.

#include "shell/ui/options_dialog.h"

#include "channels/ui/childwin_form.h"
#include "foundation/utils.h"
#include "server/ui/servwin_form.h"
#include "server/option32.h"
#include "shell/ui/main.h"
#include "support/recording_help.h"
#include "support/modal_answer.h"
#include "support/settings_folder.h"
#include "textview/ui/txtscrol.h"

#include "shell/convwin_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vemba {
namespace {

// Reads one value as the file now holds it. The profile cache is dropped first, because a cached
// copy could hide what the dialog has just written or left alone. A missing key comes back as
// "(none)", which tells it apart from a key stored with an empty value.
std::string Key(const std::string& File, const std::string& Section, const std::string& Name) {
  ResetProfileCache();
  return ReadProfileString(File, Section, Name, "(none)");
}

// The main window started with a logged-on connection whose profile lives in
// a settings folder of the test's own.
class PreferencesInMain : public ConversationFormsInMain {
 protected:
  // The base class makes the main form and the logged-on Server first; only then can the
  // connection be given its profile. The file itself is not created here, so a test can tell from
  // its existence whether anything was saved.
  void SetUp() override {
    ConversationFormsInMain::SetUp();
    Profile = Folder.Path("me.ini");
    Server->Server().FProfileFile = Profile;
  }
  // The menu bar's Options > Preferences... as a click on it runs it.
  QAction* PreferencesItem() const {
    // Finds the item by the texts the user sees, ampersands included, so a renamed menu or item
    // yields null and the test that uses it fails.
    for (QAction* menu : Form->menuBar()->actions())
      if (menu->text() == "&Options" && menu->menu())
        for (QAction* item : menu->menu()->actions())
          if (item->text() == "&Preferences...") return item;
    return nullptr;
  }
  // Opens the dialog with Open; Answer runs on it while it is shown.
  // False when no dialog came.
  bool WithDialog(const std::function<void()>& Open, const std::function<void(TOptionsDialog&)>& Answer) {
    bool shown = false;
    // The answer is set up before Open runs, because opening a modal dialog does not return until
    // it is closed.
    test::AnswerModal<TOptionsDialog>([&](TOptionsDialog& d) {
      shown = true;
      Answer(d);
    });
    Open();
    // For ways of opening that only queue the dialog, events are run for up to six seconds. When
    // the dialog was already answered inside Open, the condition holds at once.
    test::WaitUntil([&] { return shown; }, 6000);
    return shown;
  }

  test::TSettingsFolder Folder;
  std::string Profile;
};

// Follows a change the whole way: menu item, dialog, profile file, then the live connection and
// both of its windows. The controls are first checked for their defaults, so that a click is known
// to turn an option on.
TEST_F(PreferencesInMain, OptionsPreferencesSavesTheChangeToTheProfileAndTheOpenWindowsTakeIt) {
  Receive(":me!user@host JOIN :#chan\r\n");
  // The server's JOIN line for the user's own nick is what makes the channel window exist.
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr);
  ASSERT_NE(chan->Splitter->indexOf(chan->ChannelPane), 0) << "the names list starts on the right";
  // The channel window is the active child: its connection's options open.
  Activate(chan);
  QAction* item = PreferencesItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());

  ASSERT_TRUE(WithDialog([&] { item->trigger(); },
                         [&](TOptionsDialog& d) {
                           EXPECT_EQ(d.FileName(), Profile);
                           EXPECT_EQ(d.ProfileNamePanel->text().toStdString(), Profile);
                           EXPECT_EQ(d.PageControl->count(), 14);
                           EXPECT_FALSE(d.LeftNickList->isChecked());
                           EXPECT_EQ(d.ScrollBufferSize->text(), "128");
                           // A click toggles the box, so the unchecked state asserted above is
                           // what makes this switch the option on.
                           d.LeftNickList->click();
                           d.ScrollBufferSize->setText("300");
                           d.EnableFloodControl->click();
                           d.FloodDelayRate->setText("800");
                           d.FloodLimit->setText("3");
                           d.OKBtn->click();
                         }));

  // Written to the profile...
  EXPECT_EQ(Key(Profile, "General", "LeftNickList"), "1");
  EXPECT_EQ(Key(Profile, "General", "ScrollBufSz"), "300");
  EXPECT_EQ(Key(Profile, "Advanced", "FloodControl"), "1");
  EXPECT_EQ(Key(Profile, "Advanced", "FloodDelay"), "800");
  // ...and taken by the connection and its open windows.
  const TServerWindow& s = Server->Server();
  // The file alone would not prove that open windows were updated, so the running options, both
  // text views, the splitter order and the flood timer are checked as well. The delay of 800
  // becomes the timer's interval and the limit of 3 the connection's own field.
  EXPECT_TRUE(s.RuntimeOptions().LeftNickList);
  EXPECT_EQ(Server->TextScroller1->MaxLines(), 300);
  EXPECT_EQ(chan->TextScroller1->MaxLines(), 300);
  EXPECT_EQ(chan->Splitter->indexOf(chan->ChannelPane), 0) << "the names list moved to the left";
  EXPECT_TRUE(s.NoFloodTimer.Enabled());
  EXPECT_EQ(s.NoFloodTimer.Interval(), 800);
  EXPECT_EQ(s.FFloodLimit, 3);
  EXPECT_TRUE(Prompts.Boxes.empty()) << "good values need no message";
}

TEST_F(PreferencesInMain, TheToolbarButtonAndCtrlAltOOpenTheDialogToo) {
  // Each way is a name for failure messages and a function that opens the dialog; both must lead
  // to the profile of the active connection.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Prefs button", [&] { Form->OptionsBtn->click(); }},
      {"Ctrl+Alt+O",
       [&] {
         // Qt delivers a keyboard shortcut to the active window, so the main form has to be made
         // active before the key is sent.
         QApplication::setActiveWindow(Form.get());
         QTest::keyClick(Form.get(), Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
       }},
  };
  Activate(Server);
  EXPECT_EQ(Form->OptionsBtn->text(), "Prefs");
  for (const auto& [name, open] : ways) {
    // Filled in from inside the dialog and compared after it has closed. It stays empty if no
    // dialog came.
    std::string file;
    EXPECT_TRUE(WithDialog(open, [&](TOptionsDialog& d) {
      file = d.FileName();
      d.CancelBtn->click();
    })) << name;
    EXPECT_EQ(file, Profile) << name;
  }
}

TEST_F(PreferencesInMain, CancelLeavesTheProfileAndTheOpenWindowAsTheyWere) {
  Server->Server().RuntimeOptions().HighlightList->Add("word");
  // Keeps the list as it was before the dialog. Afterwards the comparison shows that the record
  // still has that list, and the separate count shows that "another" did not get into it.
  const TOptionList lists = Server->Server().RuntimeOptions().HighlightList;
  // The text that the Add button's prompt will return. The dialog's list must then show two
  // entries while the connection's list keeps one.
  Prompts.InputAnswers.push_back("another");
  ASSERT_TRUE(WithDialog([&] { Form->Preferences1->trigger(); },
                         [&](TOptionsDialog& d) {
                           ASSERT_EQ(d.HighlightList->count(), 1);
                           d.HighlightPanel->AddBtn->click();
                           ASSERT_EQ(d.HighlightList->count(), 2);
                           d.LeftNickList->click();
                           d.ScrollBufferSize->setText("999");
                           // A text that OK would correct with a message. Cancel must not run that
                           // check, so no message box may appear.
                           d.FloodLimit->setText("bad");
                           d.CancelBtn->click();
                         }));
  // The profile never existed in this test, so any write at all would show up as a file.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Profile))) << "nothing is written";
  const OptionsRecord& o = Server->Server().RuntimeOptions();
  EXPECT_FALSE(o.LeftNickList);
  EXPECT_EQ(o.ScrollBufSz, 128);
  EXPECT_EQ(o.HighlightList, lists);
  EXPECT_EQ(o.HighlightList->Count(), 1);
  EXPECT_EQ(Server->TextScroller1->MaxLines(), 128);
  EXPECT_TRUE(Prompts.Boxes.empty());
}

// Two kinds of bad input in one go: 0 is a number below the lowest allowed delay and becomes 100,
// while "many" is no number and falls back to 2. Both complaints have to share a single message
// box, and the corrected values must reach the file and the running connection alike.
TEST_F(PreferencesInMain, BadNumbersAreCorrectedWithOneMessageAndTheCorrectedValuesApply) {
  ASSERT_TRUE(WithDialog([&] { Form->Preferences1->trigger(); },
                         [&](TOptionsDialog& d) {
                           d.FloodDelayRate->setText("0");
                           d.FloodLimit->setText("many");
                           d.EnableFloodControl->setChecked(true);
                           d.OKBtn->click();
                         }));
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_NE(Prompts.Boxes[0].Text.find("Flood Delay Rate (ms): 0 is outside 100 to 10000; 100 is used."),
            std::string::npos)
      << Prompts.Boxes[0].Text;
  EXPECT_NE(Prompts.Boxes[0].Text.find("Flood Limit: \"many\" is not a whole number; 2 is used."),
            std::string::npos)
      << Prompts.Boxes[0].Text;
  EXPECT_EQ(Key(Profile, "Advanced", "FloodDelay"), "100");
  EXPECT_EQ(Key(Profile, "Advanced", "FloodLimit"), "2");
  const TServerWindow& s = Server->Server();
  EXPECT_EQ(s.NoFloodTimer.Interval(), 100);
  EXPECT_EQ(s.FFloodLimit, 2);
}

TEST_F(PreferencesInMain, AFontStringThatCannotBeReadIsReportedAndNoDialogOpens) {
  // The middle part of the font text should be the size; "big" cannot be read as a number. The
  // failure has to surface before the dialog is shown, in a message that names both the bad value
  // and the profile.
  Server->Server().SetRuntimeOption(&OptionsRecord::ChannelFont, "Arial,big,0000");
  Activate(Server);
  Form->Preferences1->trigger();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_NE(Prompts.Boxes[0].Text.find("'big' is not a valid integer value"), std::string::npos)
      << Prompts.Boxes[0].Text;
  EXPECT_NE(Prompts.Boxes[0].Text.find(Profile), std::string::npos);
}

TEST_F(PreferencesInMain, AServerWindowClosedWhileTheDialogIsOpenIsNotTouchedAfterIt) {
  // A QPointer becomes null by itself when its object is destroyed, so the test can ask about the
  // form without touching freed memory.
  QPointer<TServerWindowForm> alive(Server);
  ASSERT_TRUE(WithDialog([&] { Form->Preferences1->trigger(); },
                         [&](TOptionsDialog& d) {
                           Form->CloseWindow(Server);
                           ProcessMessages();
                           // Closing may only schedule the deletion, and a nested event loop can
                           // hold such deletions back. They are sent by hand so that the form can
                           // go while the dialog is still open.
                           QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                           d.LeftNickList->click();
                           d.OKBtn->click();
                         }));
  EXPECT_EQ(Key(Profile, "General", "LeftNickList"), "1") << "the dialog wrote what the user chose";
  ProcessMessages();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  // The form is gone, so the fixture's pointer must not be left pointing at it.
  Server = nullptr;
}

// Two connections with different profiles are open at once. The loop activates a channel window,
// the other server and the first server in turn, and each time the dialog must name the profile
// behind the active window.
TEST_F(PreferencesInMain, WithAChannelWindowActiveItEditsThatChannelsConnection) {
  Receive(":me!user@host JOIN :#chan\r\n");
  TMessageWindowForm* chan = Conversation("#chan");
  ASSERT_NE(chan, nullptr);
  TServerWindowForm* other = CreateServerWindowForm(*Form, "");
  const std::string otherProfile = Folder.Path("other.ini");
  other->Server().FProfileFile = otherProfile;
  test::PumpFor(10);
  for (const auto& [active, file] :
       {std::pair<QWidget*, std::string>{chan, Profile}, {other, otherProfile}, {Server, Profile}}) {
    Activate(active);
    std::string opened;
    ASSERT_TRUE(WithDialog([&] { Form->Preferences1->trigger(); },
                           [&](TOptionsDialog& d) {
                             opened = d.FileName();
                             // Each round toggles the box. The first profile is edited in rounds
                             // one and three and ends at 0, the other only in round two and ends
                             // at 1; a mix-up between the connections would change both results.
                             d.WideNickList->click();
                             d.OKBtn->click();
                           }));
    EXPECT_EQ(opened, file);
  }
  EXPECT_TRUE(other->Server().RuntimeOptions().WideNickList);
  EXPECT_FALSE(Server->Server().RuntimeOptions().WideNickList) << "chosen twice: on, then off again";
  EXPECT_EQ(Key(Profile, "General", "WideNickList"), "0");
  EXPECT_EQ(Key(otherProfile, "General", "WideNickList"), "1");
}

using NoWindows = test::MainWindowFixture;

TEST_F(NoWindows, WithoutAWindowPreferencesAndPrefsAreDisabledAndDoNothing) {
  CreateForm();
  EXPECT_FALSE(Form->Preferences1->isEnabled());
  EXPECT_FALSE(Form->OptionsBtn->isEnabled());
  // Calls the handler directly, past the disabled menu item and button: it must also do nothing by
  // itself when no connection is there to edit.
  Form->PreferencesClick();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- The dialog on its own -------------------------------------------------------------

class OptionsDialogTest : public ::testing::Test {
 protected:
  // The path of a profile that does not exist until a test writes it or an OK click saves it. The
  // tests of this class build the dialog without a main window or a connection.
  std::string Profile() const { return Folder.Path("p.ini"); }
  test::TSettingsFolder Folder;
  test::ScriptedPrompts Prompts;
};

TEST_F(OptionsDialogTest, OkWithoutChangesWritesBackTheSameValues) {
  // Every kind of field away from its default, with an empty list entry and
  // a scroll-back length past what saving keeps.
  Folder.Write(
      "p.ini",
      "[General]\nPrivNoticeDest=2\nAutoMinNewMsgs=1\nDedicatedMsgWins=0\nConnectTimeout=45\n"
      "ScrollBufSz=5000\nLogDir=/tmp/Logs\nLogOffMsg=bye all\nEditHeightAdj=7\nWideNickList=1\n"
      "Usetimestamps=1\n[OPS]\nDefaultKickMsg=out\nBanMethod=4\nDeopOnBan=1\n"
      "[DCC]\nFillSpaces=0\nDCCGetPath=/tmp/Down\nDCCBufSize=2048\nDCCChatTimeout=60\nDCCFileTimeout=70\n"
      "[CTCP]\nCTCPFinger=fingered\nCTCPUserInfo=info\n"
      "[Advanced]\nFloodControl=1\nFloodDelay=700\nFloodLimit=5\nCTCPControl=1\nCTCPFloodRate=2500\n"
      "[Fonts]\nServerFont=Arial,10,1010\nChannelFont=system,9,0000\nMessageFont=Courier New,12,0100\n"
      "DccChatFont=Liberation Sans,8,0001\n[Sound]\nSoundPath=/tmp/Sounds\nEnabled=1\nSndFilenotfound=0\n"
      "[highlight]\nhlCount=3\nhl1=alpha\nhl2=\nhl3=beta\nhlEnabled=1\n"
      "[notify]\nnoCount=1\nno1=pal\nNotifyRedir=1\n[ignore]\nigCount=1\nig1=*!*@spam\nigEnabled=1\n"
      "[AutoOp]\nopCount=1\nop1=friend\nopEnabled=1\n[Protect]\nprCount=1\npr1=buddy\nUseBanProtect=1\n");
  OptionsRecord original;
  // The loaded record is saved once without the dialog. That file is the yardstick: it already
  // carries what saving itself changes, such as the shortened scroll-back length.
  LoadOptions(Profile(), original);
  SaveOptions(Folder.Path("expected.ini"), original);

  TOptionsDialog d(nullptr, Profile());
  OptionsToDialog(d, original);
  // Three entries are stored but hl2 is empty, so only alpha and beta reach the list.
  EXPECT_EQ(d.HighlightList->count(), 2);
  EXPECT_EQ(d.DefaultBanMethod->currentIndex(), 4);
  EXPECT_TRUE(d.PrivateNoticeDest->Button(2)->isChecked());
  EXPECT_EQ(d.DefaultServerFontPanel->font().family(), "Arial");
  // In the stored style 1010 the first digit stands for bold and the third for underline.
  EXPECT_TRUE(d.DefaultServerFontPanel->font().bold());
  EXPECT_TRUE(d.DefaultServerFontPanel->font().underline());
  d.show();
  d.OKBtn->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The same values: both records written afresh by the one writer.
  ResetProfileCache();
  // The dialog's output is loaded and saved again before comparing, so that differences in layout
  // do not count, only differences in values.
  OptionsRecord reloaded;
  LoadOptions(Profile(), reloaded);
  SaveOptions(Folder.Path("actual.ini"), reloaded);
  EXPECT_EQ(Folder.Read("actual.ini"), Folder.Read("expected.ini"));
  FreeOptionLists(reloaded);
  // The stored 5000 is cut to the upper limit, and the list count drops from 3 to 2 because the
  // empty entry was left out.
  EXPECT_EQ(Key(Profile(), "General", "ScrollBufSz"), "1024");
  EXPECT_EQ(Key(Profile(), "highlight", "hlCount"), "2");
  EXPECT_EQ(Key(Profile(), "Fonts", "ChannelFont"), "system,9,0000");
  // The user typed nothing, yet one message appears: OK checks what stands in the edits, including
  // values that came from the file.
  ASSERT_EQ(Prompts.Boxes.size(), 1u) << "the stored scroll-back length is out of range";
  EXPECT_NE(
      Prompts.Boxes[0].Text.find("Scroll Buffer Size (Lines): 5000 is outside 64 to 1024; 1024 is used."),
      std::string::npos);
  // The lists in a loaded record are released by an explicit call, once for each record that was
  // loaded.
  FreeOptionLists(original);
}

// Text that is no whole number gives the field's default, and a number out of range gives the
// nearest limit: for the connect timeout "soon" gives 30 and -5 gives 1. An empty edit, a decimal
// fraction and 99999999999 count as no number, so the last gives the default 90 and not an upper
// limit.
TEST_F(OptionsDialogTest, EveryNumberFieldFallsBackOrIsClampedAndTheEditShowsTheValueUsed) {
  struct Case {
    // A pointer to the dialog's member, since each row is applied to a dialog that does not exist
    // yet when the table is built.
    QLineEdit* TOptionsDialog::*Edit;
    const char* Typed;
    const char* Section;
    const char* Key;
    const char* Saved;
  };
  const Case cases[] = {
      {&TOptionsDialog::ConnectTimeout, "-5", "General", "ConnectTimeout", "1"},
      {&TOptionsDialog::ConnectTimeout, "soon", "General", "ConnectTimeout", "30"},
      {&TOptionsDialog::ScrollBufferSize, "", "General", "ScrollBufSz", "128"},
      {&TOptionsDialog::ScrollBufferSize, "20", "General", "ScrollBufSz", "64"},
      {&TOptionsDialog::DCCBufferSize, "1.5", "DCC", "DCCBufSize", "1024"},
      {&TOptionsDialog::DCCBufferSize, "0", "DCC", "DCCBufSize", "64"},
      {&TOptionsDialog::DCCChatTimeOut, "x", "DCC", "DCCChatTimeout", "90"},
      {&TOptionsDialog::DccFileTimeOut, "99999999999", "DCC", "DCCFileTimeout", "90"},
      {&TOptionsDialog::FloodDelayRate, "-1", "Advanced", "FloodDelay", "100"},
      {&TOptionsDialog::FloodLimit, "2.5", "Advanced", "FloodLimit", "2"},
      {&TOptionsDialog::FloodLimit, "-3", "Advanced", "FloodLimit", "0"},
      {&TOptionsDialog::CTCPFloodRate, "often", "Advanced", "CTCPFloodRate", "3000"},
      {&TOptionsDialog::CTCPFloodRate, "-10", "Advanced", "CTCPFloodRate", "0"},
      {&TOptionsDialog::EditHeightAdj, "tall", "General", "EditHeightAdj", "4"},
      {&TOptionsDialog::EditHeightAdj, "500", "General", "EditHeightAdj", "50"},
  };
  for (const Case& c : cases) {
    Prompts.Boxes.clear();
    // A new dialog filled with defaults for each row, so that the row's text is the only bad value
    // and exactly one message can be expected.
    TOptionsDialog d(nullptr, Profile());
    OptionsRecord defaults;
    OptionsToDialog(d, defaults);
    (d.*c.Edit)->setText(QString::fromLatin1(c.Typed));
    d.OKBtn->click();
    EXPECT_EQ(Key(Profile(), c.Section, c.Key), c.Saved) << c.Key << " typed " << c.Typed;
    // The dialog object outlives the OK click, so its edit can still be read and must show the
    // corrected value, the same as the saved one.
    EXPECT_EQ((d.*c.Edit)->text().toStdString(), c.Saved) << c.Key << " typed " << c.Typed;
    ASSERT_EQ(Prompts.Boxes.size(), 1u) << c.Key << " typed " << c.Typed;
    EXPECT_NE(Prompts.Boxes[0].Text.find(std::string(" is used.")), std::string::npos);
    EXPECT_EQ(Prompts.Boxes[0].Caption, "Options");
  }
}

// Reads the controls straight into a record without clicking OK, so the correction with its
// message never runs. The conversion has to fall back to 2 by itself.
TEST_F(OptionsDialogTest, AFloodLimitThatIsNoWholeNumberGivesTwoWithoutTheCheckToo) {
  TOptionsDialog d(nullptr, Profile());
  OptionsRecord o;
  OptionsToDialog(d, o);
  d.FloodLimit->setText("lots");
  OptionsRecord out;
  DialogToOptions(d, out);
  EXPECT_EQ(out.FloodLimit, 2);
  // An empty list is still a list object; code that reads the record may count it without finding
  // null.
  EXPECT_TRUE(out.HighlightList && out.HighlightList->Count() == 0);
}

// Walks one list panel through adding, editing and removing. The scripted prompts hand out their
// answers in order and count the questions and beeps, which is how the test sees that a button
// asked nothing.
TEST_F(OptionsDialogTest, ListButtonsAddEditAndRemoveOnlyNonEmptyEntries) {
  TOptionsDialog d(nullptr, Profile());
  TEntryListPanel& p = *d.IgnorePanel;
  // Add: an empty text beeps and adds nothing; a word is added.
  Prompts.InputAnswers = {"", "bob"};
  p.AddBtn->click();
  EXPECT_EQ(Prompts.Beeps, 1);
  EXPECT_EQ(p.List->count(), 0);
  p.AddBtn->click();
  ASSERT_EQ(p.List->count(), 1);
  EXPECT_EQ(p.List->item(0)->text(), "bob");
  // Both clicks asked for a text, including the one whose empty answer was refused.
  ASSERT_EQ(Prompts.Queries.size(), 2u);
  EXPECT_EQ(Prompts.Queries[0],
            "Add to List: Enter nickname or address of person you wish to ignore all messages from");
  // Edit and Remove with no selected line do nothing, and ask nothing.
  p.List->clearSelection();
  p.List->setCurrentItem(nullptr);
  // An answer is left ready on purpose: if Edit wrongly asked, the number of questions would rise
  // above two.
  Prompts.InputAnswers = {"never"};
  p.EditBtn->click();
  p.RemoveBtn->click();
  EXPECT_EQ(Prompts.Queries.size(), 2u);
  ASSERT_EQ(p.List->count(), 1);
  // Edit replaces the selected line, but not with an empty text.
  p.List->setCurrentRow(0);
  Prompts.InputAnswers = {""};
  p.EditBtn->click();
  EXPECT_EQ(Prompts.Beeps, 2);
  EXPECT_EQ(p.List->item(0)->text(), "bob");
  Prompts.InputAnswers = {"alice"};
  p.EditBtn->click();
  // The prompt must open with the old text, so that a small correction does not mean typing the
  // whole entry again.
  EXPECT_EQ(Prompts.QueryStarts.back(), "bob") << "Edit starts from the selected line";
  EXPECT_EQ(p.List->item(0)->text(), "alice");
  // Remove deletes the selected line.
  p.List->setCurrentRow(0);
  p.RemoveBtn->click();
  EXPECT_EQ(p.List->count(), 0);
  // Each list asks with its own prompt.
  Prompts.InputAnswers = {"x"};
  d.HighlightPanel->AddBtn->click();
  EXPECT_EQ(
      Prompts.Queries.back(),
      "Add to List: Enter any text you wish to have highlighted. You may enter mulitple words, but they must "
      "be in sequence");
}

TEST_F(OptionsDialogTest, AClickOnAFontPanelTakesTheChosenFontAndOkSavesIt) {
  TOptionsDialog d(nullptr, Profile());
  OptionsRecord o;
  OptionsToDialog(d, o);
  d.show();
  // Only one font is queued. The first click takes it, and the second click finds none left, which
  // counts as a cancelled font dialog.
  Prompts.FontAnswers.push_back({"Liberation Serif", 12, fsBold | fsItalic});
  TFontSamplePanel* panel = d.DefaultMessageFontPanel;
  const QPointF at(panel->width() / 2.0, panel->height() / 2.0);
  // Press and release are built once and sent to the panel as a pair, the way a mouse click
  // arrives. The release carries no held button, since the left one has just gone up.
  QMouseEvent press(QEvent::MouseButtonPress, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(panel, &press);
  QApplication::sendEvent(panel, &release);
  EXPECT_EQ(panel->font().family(), "Liberation Serif");
  EXPECT_TRUE(panel->font().italic());
  d.OKBtn->click();
  // The style digits begin with bold and then italic, so this choice is stored as 1100.
  EXPECT_EQ(Key(Profile(), "Fonts", "MessageFont"), "Liberation Serif,12,1100");
  EXPECT_EQ(Key(Profile(), "Fonts", "ServerFont"), "system,9,0000") << "the other panels keep theirs";
  // A cancelled font dialog changes nothing.
  QApplication::sendEvent(panel, &press);
  QApplication::sendEvent(panel, &release);
  EXPECT_EQ(panel->Desc().Name, "Liberation Serif");
}

// Runs the same check over five pairs of button and edit: the picker must start at the folder in
// the edit, and the answer must come back with its capitals and its space unchanged.
TEST_F(OptionsDialogTest, FolderPickersStartAtTheEditAndKeepTheChosenFoldersCase) {
  TOptionsDialog d(nullptr, Profile());
  struct Row {
    QPushButton* Btn;
    QLineEdit* Edit;
  };
  for (const Row& r : {Row{d.DCCGetPathBtn, d.DefaultDCCGetPath}, Row{d.DCCSendPathBtn, d.DefaultDCCSendPath},
                       Row{d.BioGetPathBtn, d.DefaultBioGetPath}, Row{d.SoundPathBtn, d.SoundPath},
                       Row{d.LogDirectoryBtn, d.LogDirectory}}) {
    r.Edit->setText("/tmp/Start");
    // Assigned afresh for each pair with a single answer, so the second click on the same button
    // has none and acts as a cancel.
    Prompts.FolderAnswers = {"/tmp/My Files/New"};
    r.Btn->click();
    EXPECT_EQ(Prompts.FolderStarts.back(), "/tmp/Start");
    EXPECT_EQ(r.Edit->text(), "/tmp/My Files/New") << r.Btn->objectName().toStdString();
    r.Btn->click();  // cancelled: the edit stays
    EXPECT_EQ(r.Edit->text(), "/tmp/My Files/New");
  }
  d.OKBtn->click();
  EXPECT_EQ(Key(Profile(), "Sound", "SoundPath"), "/tmp/My Files/New");
  EXPECT_EQ(Key(Profile(), "General", "LogDir"), "/tmp/My Files/New");
}

TEST_F(OptionsDialogTest, HelpOpensContext85) {
  test::RecordingHelp help;
  // With an empty profile name the panel shows "Default" instead of a blank.
  TOptionsDialog d(nullptr, "");
  EXPECT_EQ(d.ProfileNamePanel->text(), "Default");
  d.HelpBtn->click();
  EXPECT_EQ(help.Contexts, std::vector<int>{85});
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(OptionsDialogTest, TheKickMessageAndCtcpAnswersAreCutTo80Bytes) {
  TOptionsDialog d(nullptr, Profile());
  OptionsRecord o;
  // Exactly at the limit, so it must come through whole; the kick message of 100 letters loses its
  // last 20.
  o.CTCPFinger = std::string(80, 'f');
  OptionsToDialog(d, o);
  d.DefaultKickMsg->setText(QString(100, QLatin1Char('k')));
  // The limit counts bytes of UTF-8, not characters: 40 letters of two bytes each fill the 80
  // bytes exactly, so none is cut.
  d.CTCPUserInfo->setText(QString(40, QChar(0xE9)));  // two bytes each
  OptionsRecord out;
  DialogToOptions(d, out);
  EXPECT_EQ(out.DefaultKickMsg, std::string(80, 'k'));
  EXPECT_EQ(out.CTCPFinger, std::string(80, 'f'));
  EXPECT_EQ(out.CTCPUserInfo.size(), 80u);
  EXPECT_EQ(out.LogOffMsg, "");
}

// Changes one control at a time, saves, and compares the whole file with a saved set of defaults
// in which just one value was replaced. This catches a control that writes to the wrong key as
// well as one that changes a second key. A new control needs a row here to be covered.
TEST_F(OptionsDialogTest, EachControlWritesItsOwnKeyAndNoOther) {
  struct Case {
    const char* Control;  // the component's name
    const char* Section;
    const char* Key;
    const char* Value;  // typed into an edit; what a clicked box writes
  };
  // Each check box row gives the opposite of the default. Most boxes start off and write 1;
  // UseDedicatedMsgWins, SndFileNotFound and FillSpaces start on, so a click writes 0.
  const Case cases[] = {
      {"AutoMinNewMsgs", "General", "AutoMinNewMsgs", "1"},
      {"UseDedicatedMsgWins", "General", "DedicatedMsgWins", "0"},
      {"NoMsgInterrupts", "General", "NoMsgInterrupts", "1"},
      {"BeepOnNotices", "General", "BeepNotice", "1"},
      {"BeepOnInactive", "General", "BeepOnInactive", "1"},
      {"AutoReconnect", "General", "Reconnect", "1"},
      {"ScrollBufferSize", "General", "ScrollBufSz", "512"},
      {"ConnectTimeout", "General", "ConnectTimeout", "75"},
      {"DefaultKickMsg", "OPS", "DefaultKickMsg", "go away"},
      {"PromptForKickMsg", "OPS", "KickPrompt", "1"},
      {"ConfirmKicks", "OPS", "KickConfirm", "1"},
      {"UseOpControlPanel", "OPS", "UseOpPanel", "1"},
      {"DeopOnBan", "OPS", "DeopOnBan", "1"},
      {"EnableSounds", "Sound", "Enabled", "1"},
      {"NoSoundOverlap", "Sound", "NoSoundOverlap", "1"},
      {"SndFileNotFound", "Sound", "SndFilenotfound", "0"},
      {"SndShowBlanks", "Sound", "SndShowBlanks", "1"},
      {"SoundPath", "Sound", "SoundPath", "/tmp/Snd"},
      {"AutoAcceptDCCFiles", "DCC", "AutoAcceptDcc", "1"},
      {"AutoAcceptDCCChat", "DCC", "AutoAcceptDccChat", "1"},
      {"AutoMinDcc", "DCC", "AutoMinDccWin", "1"},
      {"AutoCloseDcc", "DCC", "AutoCloseDccWin", "1"},
      {"KeepDccLog", "DCC", "LogDCCTrans", "1"},
      {"UseDCCDragNDrop", "DCC", "UseDCCDragnDrop", "1"},
      {"UseLFNSupport", "DCC", "UseLFN", "1"},
      {"FillSpaces", "DCC", "FillSpaces", "0"},
      {"DCCBufferSize", "DCC", "DCCBufSize", "4096"},
      {"DCCChatTimeOut", "DCC", "DCCChatTimeout", "61"},
      {"DccFileTimeOut", "DCC", "DCCFileTimeout", "62"},
      {"DefaultDCCGetPath", "DCC", "DCCGetPath", "/tmp/Get"},
      {"DefaultDCCSendPath", "DCC", "DCCSendPath", "/tmp/Send"},
      {"DefaultBioGetPath", "DCC", "BioGetPath", "/tmp/Bio"},
      {"CTCPFinger", "CTCP", "CTCPFinger", "poke"},
      {"CTCPUserInfo", "CTCP", "CTCPUserInfo", "about me"},
      {"EnableFloodControl", "Advanced", "FloodControl", "1"},
      {"FloodDelayRate", "Advanced", "FloodDelay", "900"},
      {"FloodLimit", "Advanced", "FloodLimit", "7"},
      {"EnableCTCPControl", "Advanced", "CTCPControl", "1"},
      {"CTCPFloodRate", "Advanced", "CTCPFloodRate", "4500"},
      {"LogChannels", "General", "LogChannels", "1"},
      {"LogPrivMsg", "General", "LogPrivMsg", "1"},
      {"LogServerMsg", "General", "LogServerMsg", "1"},
      {"LogDCCChats", "DCC", "LogDCCChats", "1"},
      {"LogDirectory", "General", "LogDir", "/tmp/Logs"},
      {"HiliteOwnMsg", "highlight", "hlEnabled", "1"},
      {"HiliteBeep", "highlight", "hlbeep", "1"},
      {"EnableNotify", "notify", "noEnabled", "1"},
      {"NotifyToActiveWin", "notify", "NotifyRedir", "1"},
      {"IgnoreEnabled", "ignore", "igEnabled", "1"},
      {"EnableAutoOp", "AutoOp", "opEnabled", "1"},
      {"EnableProtect", "Protect", "prEnabled", "1"},
      {"EnableBanProtect", "Protect", "UseBanProtect", "1"},
      {"HideServerPingPong", "General", "HidePingPong", "1"},
      {"EnhancedEvents", "General", "EnhEvents", "1"},
      {"AutoJoin", "General", "AutoJoin", "1"},
      {"AutoRejoin", "General", "AutoReJoin", "1"},
      {"HideOwnNick", "General", "HideOwnNick", "1"},
      {"AutoTile", "General", "AutoTile", "1"},
      {"AutoWhoisOnMsg", "General", "AutoWhoisOnMsg", "1"},
      {"AutoWrap", "General", "AutoWrap", "1"},
      {"HideJoinsParts", "General", "HideJoinParts", "1"},
      {"MultiLineEditors", "General", "MultiLine", "1"},
      {"WideNickList", "General", "WideNickList", "1"},
      {"UseWindowTags", "General", "WindowTags", "1"},
      {"LeftNickList", "General", "LeftNickList", "1"},
      {"UseTimestamps", "General", "Usetimestamps", "1"},
      {"LogOffMessage", "General", "LogOffMsg", "see you"},
      {"EditHeightAdj", "General", "EditHeightAdj", "9"},
  };
  const OptionsRecord defaults;
  SaveOptions(Folder.Path("base.ini"), defaults);
  // The text of an untouched profile. Each row edits its own copy of it.
  const std::string base = Folder.Read("base.ini");
  // One dialog for all: each control is changed, written, and put back.
  TOptionsDialog d(nullptr, Profile());
  OptionsToDialog(d, defaults);
  for (const Case& c : cases) {
    // Controls are looked up by object name, so renaming one in the dialog makes its row fail
    // here.
    QWidget* control = d.findChild<QWidget*>(QString::fromLatin1(c.Control));
    ASSERT_NE(control, nullptr) << c.Control;
    auto* box = qobject_cast<QCheckBox*>(control);
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_TRUE(box || edit) << c.Control << " is neither a check box nor an edit";
    // Remembered for edits only; a box is put back by a second click.
    const QString before = edit ? edit->text() : QString();
    if (box)
      box->click();
    else
      edit->setText(QString::fromLatin1(c.Value));
    // The same dialog is accepted once per row. Putting the control back right after the save
    // leaves the next row with defaults everywhere else.
    d.OKBtn->click();
    if (box)
      box->click();
    else
      edit->setText(before);
    // The base file with that one line changed.
    std::string expected = base;
    // The line break in front and the equals sign behind make the match exact: "Enabled" must not
    // hit hlEnabled, nor "AutoAcceptDcc" hit AutoAcceptDccChat.
    const std::string key = "\n" + std::string(c.Key) + "=";
    const size_t at = expected.find(key);
    ASSERT_NE(at, std::string::npos) << c.Key;
    // The search starts one past the match, because the match itself begins with a line break.
    const size_t end = expected.find('\n', at + 1);
    // Replaces only the value. With "\nFloodLimit=2\n" at position 0 the key takes 12 characters
    // and the closing line break is at 13, so 13 - 0 - 12 = 1 character, the 2, becomes 7.
    expected.replace(at + key.size(), end - at - key.size(), c.Value);
    EXPECT_EQ(Folder.Read("p.ini"), expected) << c.Control;
    // The text comparison takes the first key of that name wherever it stands; this check also
    // ties the value to its section.
    EXPECT_EQ(Key(Profile(), c.Section, c.Key), c.Value) << c.Control;
  }
  // The numbers in the table lie within their limits, so no row may cause a correction message.
  EXPECT_TRUE(Prompts.Boxes.empty());
}

// Covers what the table of single controls leaves out: the two button groups, the ban method list
// and the five entry lists, all changed together and saved by one OK.
TEST_F(OptionsDialogTest, TheChoiceListsAndUserListsWriteTheirKeys) {
  TOptionsDialog d(nullptr, Profile());
  OptionsRecord o;
  OptionsToDialog(d, o);
  EXPECT_TRUE(d.PrivateNoticeDest->Button(0)->isChecked());
  EXPECT_EQ(d.DefaultBanMethod->count(), 6);
  EXPECT_TRUE(d.AutoResetLogs->Button(0)->isChecked());
  d.PrivateNoticeDest->Button(1)->click();
  d.DefaultBanMethod->setCurrentIndex(5);
  d.AutoResetLogs->Button(2)->click();
  // The answers are used up in the order in which the loop below clicks the Add buttons: notify,
  // ignore, auto-op, protect, highlight. Changing one order without the other puts the words into
  // the wrong sections.
  Prompts.InputAnswers = {"pal", "bob!*@*", "friend", "buddy", "shiny"};
  for (TEntryListPanel* p : {d.NotifyPanel, d.IgnorePanel, d.AutoopPanel, d.ProtectPanel, d.HighlightPanel})
    p->AddBtn->click();
  d.OKBtn->click();
  EXPECT_EQ(Key(Profile(), "General", "PrivNoticeDest"), "1");
  EXPECT_EQ(Key(Profile(), "OPS", "BanMethod"), "5");
  EXPECT_EQ(Key(Profile(), "notify", "noCount"), "1");
  EXPECT_EQ(Key(Profile(), "notify", "no1"), "pal");
  EXPECT_EQ(Key(Profile(), "ignore", "ig1"), "bob!*@*");
  EXPECT_EQ(Key(Profile(), "AutoOp", "op1"), "friend");
  EXPECT_EQ(Key(Profile(), "Protect", "pr1"), "buddy");
  EXPECT_EQ(Key(Profile(), "highlight", "hl1"), "shiny");
  // The third choice was clicked above, so its absence from the file shows that it is left out
  // even when it differs from the default.
  EXPECT_EQ(Folder.Read("p.ini").find("Reset"), std::string::npos) << "the log reset choice is not stored";
}

}  // namespace
}  // namespace vemba
