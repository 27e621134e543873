// The "WWW Links" window through its widgets, offscreen.

#include "services/ui/url_catcher.h"

#include "platform/profile.h"
#include "channels/childwin.h"
#include "server/servwin_commands.h"
#include "server/url_browser.h"
#include "services/fetch.h"
#include "services/ui/url_install.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Works the caught-links window through its buttons and checks the list, the browser options and
// the functions that read the selection. The widgets are a view of the window's Model, so some
// tests change the model and look at the list box, while others click and look at the model. Input
// boxes are answered from Prompts, and the settings folder lets a second window read what the
// first one kept.
class UrlCatcherWindowTest : public ::testing::Test {
 protected:
  TSettingsFolder Folder;
  ScriptedPrompts Prompts;
};

TEST_F(UrlCatcherWindowTest, ButtonsFollowTheSelectionAndEditTheList) {
  TUrlCatcher w;
  w.show();
  EXPECT_FALSE(w.GotoBtn->isEnabled());
  // The answers are used up in order: the first Add takes the address, the second Add takes the
  // empty one, and Edit takes the last.
  Prompts.InputAnswers = {"http://added/", "", "http://edited/"};
  w.AddBtn->click();
  ASSERT_EQ(w.UrlListBox->count(), 1);
  w.AddBtn->click();  // empty: a beep, nothing added
  EXPECT_EQ(w.UrlListBox->count(), 1);
  EXPECT_EQ(Prompts.Beeps, 1);
  w.UrlListBox->setCurrentRow(0);
  EXPECT_TRUE(w.GotoBtn->isEnabled());
  EXPECT_TRUE(w.EditBtn->isEnabled());
  EXPECT_EQ(w.SelectedUrl(), "http://added/");
  w.EditBtn->click();
  EXPECT_EQ(w.UrlListBox->item(0)->text(), QStringLiteral("http://edited/"));
  EXPECT_EQ(Prompts.Queries.back(), "WWW Links: Edit the URL");
  w.RemoveBtn->click();
  EXPECT_EQ(w.UrlListBox->count(), 0);
  EXPECT_FALSE(w.RemoveBtn->isEnabled());
}

TEST_F(UrlCatcherWindowTest, TheBrowsersNameChoosesItsKindAndService) {
  TUrlCatcher w;
  w.show();
  w.OptionsBtn->click();
  EXPECT_TRUE(w.OptionPanel->isVisible());
  EXPECT_FALSE(w.UrlListBox->isVisible());
  EXPECT_EQ(w.OptionsBtn->text(), QStringLiteral("Done"));
  EXPECT_TRUE(w.ServiceTopicEdit->isVisible()) << "Custom shows the DDE fields";
  w.BrowserName->setText(QStringLiteral("c:\\programs\\iexplore.exe"));
  EXPECT_EQ(w.BrowserCombo->currentText(), QStringLiteral("Microsoft Internet Explorer"));
  EXPECT_EQ(w.ServiceTopicEdit->text(), QStringLiteral("IEXPLORE | WWW_OpenURL"));
  EXPECT_FALSE(w.ServiceTopicEdit->isVisible());
  // A name that matches no known browser leaves the kind as it was, so Internet Explorer stays
  // chosen while the name itself changes to "x".
  w.BrowserName->setText(QStringLiteral("x"));
  EXPECT_EQ(w.BrowserCombo->currentText(), QStringLiteral("Microsoft Internet Explorer"));
  w.OptionsBtn->click();
  EXPECT_TRUE(w.UrlListBox->isVisible());
  EXPECT_EQ(w.Model.BrowserName, "x");
}

TEST_F(UrlCatcherWindowTest, ListAndOptionsAreKeptFromOneRunToTheNext) {
  {
    // The inner block destroys this window before the next one is built, so the second can only
    // get the list and the options from the stored settings.
    TUrlCatcher w;
    w.EnableCatcher->setChecked(true);
    w.EnablePurge->setChecked(false);
    w.Model.CatchUrls("see http://kept/ now");
  }
  TUrlCatcher again;
  EXPECT_TRUE(again.EnableCatcher->isChecked());
  EXPECT_FALSE(again.EnablePurge->isChecked());
  ASSERT_EQ(again.UrlListBox->count(), 1);
  EXPECT_EQ(again.UrlListBox->item(0)->text(), QStringLiteral("*http://kept/"));
}

TEST_F(UrlCatcherWindowTest, TheIdentifiersReadTheSelectionAndTheBrowser) {
  TStringList history;
  CreateUrlCatcherWindow(nullptr);
  InstallWebSubsystem(nullptr, history, nullptr);
  TUrlCatcher* w = UrlCatcherWindow();
  ASSERT_NE(w, nullptr);
  w->Model.Urls.Add("*http://sel/");
  // The address was added straight to the model's list, so the change is announced by hand to give
  // the list box a row to select.
  w->Model.OnChanged();
  EXPECT_EQ(SelectedCaughtUrl(), "");
  w->UrlListBox->setCurrentRow(0);
  EXPECT_EQ(SelectedCaughtUrl(), "*http://sel/");
  EXPECT_EQ(BrowserPage(0), "") << "a browser that cannot be asked";
  delete w;
  EXPECT_EQ(SelectedCaughtUrl(), "");
  EXPECT_EQ(UrlCatcher(), nullptr);
  // These registrations are global, and the history list is a local of this test, so its pointer
  // must be cleared before the test returns.
  SetUrlBrowser({});
  SetUrlCatcher(nullptr);
  SetUrlOpener(nullptr);
  SetUrlHistoryList(nullptr);
  RegisterCommandHandler("FETCH", nullptr);
  RegisterCommandHandler("LOADURL", nullptr);
}

}  // namespace
}  // namespace vemba::test
