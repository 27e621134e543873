#include "server/ui/chanlist_dialog.h"

#include "server/chanlist_filter.h"
#include "server/servwin_form_fixture.h"
#include "server/ui/chanlist_form.h"
#include "server/ui/servwin_form_view.h"
#include "support/modal_answer.h"
#include "support/settings_folder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <filesystem>

namespace vemba {
namespace {

// Typed as the user types it, key by key.
void TypeInto(QLineEdit* Edit, const QString& Text) {
  for (QChar c : Text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(Edit, &press);
  }
}

// The key prompt, answered with Key (OK) as it opens; its prompt text kept.
void AnswerKey(const QString& Key, std::string* Prompt = nullptr) {
  test::AnswerModal<TPassword>([=](TPassword& p) {
    if (Prompt) *Prompt = p.Prompt->text().toStdString();
    p.Password->setText(Key);
    p.OKBtn->click();
  });
}

class ChannelListFilterForm : public test::ServerFormTest {
 protected:
  test::TSettingsFolder Folder;
  void SetUp() override {
    ServerFormTest::SetUp();
    LogOn();
  }
  void TearDown() override {
    NetworkChannelCount = 0;
    ServerFormTest::TearDown();
  }
  QAction* MenuItem(const QString& Caption) {
    for (QAction* a : Form->ChannelListMenu->actions())
      if (a->text() == Caption) return a;
    return nullptr;
  }
};

TEST_F(ChannelListFilterForm, AListSavedToItsFileIsLoadedBackAndFilteredAgain) {
  Form->Server().FNetworkName = "TestNet";
  Receive(
      ":irc.test.local 321 me Channel :Users\r\n:irc.test.local 322 me #small 2 :quiet\r\n"
      ":irc.test.local 322 me #large 40 :busy\r\n:irc.test.local 322 me #games 12 :play\r\n"
      ":irc.test.local 323 me :End\r\n");
  const std::vector<std::string> listed = Form->Server().ChannelListItems;
  ASSERT_EQ(listed.size(), 3u);
  MenuItem("Save Channel List")->trigger();
  EXPECT_TRUE(Prompts.Boxes.empty());
  EXPECT_EQ(Folder.Read("TestNet.lst"), "#games (12) play\r\n#large (40) busy\r\n#small (2) quiet\r\n");
  MenuItem("Clear")->trigger();
  ASSERT_TRUE(Form->Server().ChannelListItems.empty());
  MenuItem("Load Channel List")->trigger();
  EXPECT_EQ(Form->Server().ChannelListItems, listed);
  EXPECT_EQ(Form->ChannelListModel->rowCount(), 3);

  // The filter dialog marks the entries with at least 10 members and hides
  // those holding a filter word.
  test::AnswerModal<TChannelListDialog>([](TChannelListDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Filter Channel List");
    EXPECT_EQ(d.MinEdit->text(), "");
    d.MinEdit->setText("10");
    d.AdvancedBtn->click();
    d.FilteredWords->setText("PLAY");
    d.OKBtn->click();
  });
  MenuItem("Channel List Filter...")->trigger();
  EXPECT_EQ(Form->Server().FListMinMembers, 10);
  EXPECT_EQ(Form->Server().FListMaxMembers, -1);
  EXPECT_EQ(Form->Server().ChannelListItems,
            (std::vector<std::string>{" #large (40) busy", "#small (2) quiet"}));
  EXPECT_EQ(Form->ChannelListModel->rowCount(), 2);
  EXPECT_EQ(ReadChannelListSettings().FilteredOut, "play");

  // Saved with its marks, and back with them.
  MenuItem("Save Channel List")->trigger();
  Form->Server().ChannelListItems.clear();
  MenuItem("Load Channel List")->trigger();
  EXPECT_EQ(Form->Server().ChannelListItems,
            (std::vector<std::string>{" #large (40) busy", "#small (2) quiet"}));

  // The dialog opens with the selection in force; Cancel changes nothing.
  test::AnswerModal<TChannelListDialog>([](TChannelListDialog& d) {
    EXPECT_EQ(d.MinEdit->text(), "10");
    d.MinEdit->setText("99");
    d.CancelBtn->click();
  });
  MenuItem("Channel List Filter...")->trigger();
  EXPECT_EQ(Form->Server().FListMinMembers, 10);

  // A loaded count that is no number stops the rebuild; the list stays.
  Folder.Write("TestNet.lst", "#odd (lots) x\r\n#ok (1) y\r\n");
  MenuItem("Load Channel List")->trigger();
  std::vector<std::string> errors;
  SetExceptionHandler([&](const std::string& M) { errors.push_back(M); });
  test::AnswerModal<TChannelListDialog>([](TChannelListDialog& d) { d.OKBtn->click(); });
  MenuItem("Channel List Filter...")->trigger();
  SetExceptionHandler(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("lots"), std::string::npos) << errors[0];
  EXPECT_EQ(Form->Server().ChannelListItems, (std::vector<std::string>{"#odd (lots) x", "#ok (1) y"}));
}

TEST_F(ChannelListFilterForm, WithoutANetworkNameNothingIsWritten) {
  Form->Server().FNetworkName.clear();
  Form->Server().ChannelListItems = {"#a (1) x"};
  MenuItem("Save Channel List")->trigger();
  MenuItem("Load Channel List")->trigger();
  ASSERT_EQ(Prompts.Boxes.size(), 2u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Unable to save channel list. Server has no network ID");
  EXPECT_EQ(Prompts.Boxes[1].Text, "Unable to load channel list. Server has no network ID");
  EXPECT_EQ(Form->Server().ChannelListItems, std::vector<std::string>{"#a (1) x"});
}

// "Always save channel list" ticked in the filter dialog: each listing that
// arrives whole is written to the network's list file, a listing with
// nothing in it keeps the file, and a connection without a network name says
// so in the status view. Unticked, a listing writes nothing.
TEST_F(ChannelListFilterForm, AlwaysSaveChannelListWritesEveryListingToTheNetworksFile) {
  const std::string listing =
      ":irc.test.local 321 me Channel :Users\r\n:irc.test.local 322 me #small 2 :quiet\r\n"
      ":irc.test.local 322 me #large 40 :busy\r\n:irc.test.local 323 me :End\r\n";
  Form->Server().FNetworkName = "TestNet";
  Receive(listing);
  ASSERT_EQ(Form->Server().ChannelListItems.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(Folder.Path("TestNet.lst"))) << "not ticked: nothing is saved";

  test::AnswerModal<TChannelListDialog>([](TChannelListDialog& d) {
    EXPECT_FALSE(d.SaveChanList->isChecked());
    d.AdvancedBtn->click();
    EXPECT_EQ(d.SaveChanList->text(), "Always save channel list");
    d.SaveChanList->click();
    d.OKBtn->click();
  });
  MenuItem("Channel List Filter...")->trigger();
  ASSERT_TRUE(ReadChannelListSettings().SaveChanList);
  EXPECT_FALSE(std::filesystem::exists(Folder.Path("TestNet.lst"))) << "the dialog itself saves no list";

  Receive(listing);
  EXPECT_EQ(Folder.Read("TestNet.lst"), "#large (40) busy\r\n#small (2) quiet\r\n");
  Receive(
      ":irc.test.local 321 me Channel :Users\r\n:irc.test.local 322 me #new 7 :fresh\r\n"
      ":irc.test.local 323 me :End\r\n");
  EXPECT_EQ(Folder.Read("TestNet.lst"), "#new (7) fresh\r\n") << "the latest listing replaces the file";
  Receive(":irc.test.local 321 me Channel :Users\r\n:irc.test.local 323 me :End\r\n");
  EXPECT_EQ(Folder.Read("TestNet.lst"), "#new (7) fresh\r\n") << "an empty listing keeps it";

  Form->Server().FNetworkName.clear();
  Receive(listing);
  EXPECT_TRUE(Prompts.Boxes.empty()) << "a listing saved unasked asks nothing";
  // The status view wraps the line at the window's width.
  bool said = false;
  for (int i = 0; i < statusview::TextCount(Form->TextScroller1); ++i)
    said |= statusview::Text(Form->TextScroller1, i).find("Unable to save channel list. Server has no") !=
            std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(Folder.Read("TestNet.lst"), "#new (7) fresh\r\n");
}

TEST(ChannelListDialogKey, ANewKeyIsConfirmedThenGuardsTheAdvancedOptionsAndIsNeverShown) {
  test::TSettingsFolder folder;
  test::ScriptedPrompts prompts;
  {
    TChannelListDialog d;
    d.show();
    EXPECT_FALSE(d.AdvancedOpen());
    EXPECT_FALSE(d.AdvancedGroup->isVisible());
    d.AdvancedBtn->click();  // no key yet: opens at once
    ASSERT_TRUE(d.AdvancedOpen());
    EXPECT_EQ(d.AdvancedBtn->text(), "&Advanced <<");
    TypeInto(d.ChanListKey, "Sesame");
    // A confirmation that differs keeps the dialog open.
    AnswerKey("other");
    d.OKBtn->click();
    EXPECT_TRUE(d.isVisible());
    std::string prompt;
    AnswerKey("SESAME", &prompt);
    d.OKBtn->click();
    EXPECT_EQ(prompt, "Confirm new password:");
    EXPECT_FALSE(d.isVisible());
  }
  EXPECT_EQ(ReadChannelListSettings().Key, "sesame");
  EXPECT_EQ(folder.Read("DIVODEVE.INI").find("sesame"), std::string::npos);

  TChannelListDialog d;
  d.show();
  EXPECT_EQ(d.ChanListKey->text(), "") << "the key is never put into a widget";
  AnswerKey("wrong");
  d.AdvancedBtn->click();
  EXPECT_FALSE(d.AdvancedOpen());
  EXPECT_EQ(prompts.Beeps, 1);
  std::string prompt;
  AnswerKey("Sesame", &prompt);
  d.AdvancedBtn->click();
  EXPECT_EQ(prompt, "Enter your password:");
  EXPECT_TRUE(d.AdvancedOpen());
  // Closing the group with the key untouched needs no confirmation.
  d.AdvancedBtn->click();
  EXPECT_FALSE(d.AdvancedOpen());
  d.OKBtn->click();
  EXPECT_EQ(ReadChannelListSettings().Key, "sesame");
}

}  // namespace
}  // namespace vemba
