// The "Text To Speech Options" dialog from its menu command: OK writes the
// settings and closes the open conversation; Cancel changes nothing.

#include "services/ui/speech_dialog.h"

#include "platform/profile.h"
#include "support/modal_answer.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Runs the speech options dialog against the process-wide Speech() state and a settings folder.
// Each test starts and ends with a default TSpeech, so a link flag or setting cannot carry over.
// The tests of OK and Cancel set the flag, prepare an answer for the modal dialog and then call
// the menu handler; the browse test works on a dialog of its own with a scripted file prompt.
class SpeechDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Speech() = TSpeech{}; }
  void TearDown() override { Speech() = TSpeech{}; }
  TSettingsFolder Folder;
};

TEST_F(SpeechDialogTest, OkWritesTheSettingsAndClosesTheLink) {
  Speech().SpeechLinked = true;
  AnswerModal<TSpeechOptionsDialog>([](TSpeechOptionsDialog& D) {
    EXPECT_EQ(D.windowTitle(), "Text To Speech Options");
    EXPECT_EQ(D.SpeechServiceTopic->text(), "TALK");
    EXPECT_EQ(D.SpeechDDEFormat->text(), "\"\"");
    EXPECT_EQ(D.HelpBtn->text(), "&Help");
    D.SpeechAppName->setText("/opt/Speak/Talker");
    D.SpeechServiceTopic->setText("MONOLOG | TALK");
    D.SpeechDDEFormat->setText("Text");
    D.OKBtn->click();
  });
  TexttoSpeech1Click(nullptr);
  EXPECT_FALSE(Speech().SpeechLinked);
  EXPECT_EQ(Speech().Settings, (TSpeechSettings{"/opt/Speak/Talker", "MONOLOG | TALK", "Text"}));
  // Dropping the cache makes the load below read what OK stored, not values still held in memory.
  ResetProfileCache();
  TSpeechSettings read;
  LoadSpeechSettings(read, false);
  EXPECT_EQ(read, Speech().Settings);
}

TEST_F(SpeechDialogTest, CancelKeepsTheSettingsAndTheLink) {
  Speech().SpeechLinked = true;
  AnswerModal<TSpeechOptionsDialog>([](TSpeechOptionsDialog& D) {
    D.SpeechServiceTopic->setText("OTHER");
    D.CancelBtn->click();
  });
  TexttoSpeech1Click(nullptr);
  EXPECT_TRUE(Speech().SpeechLinked);
  // The typed "OTHER" must not reach the settings, which still equal the defaults from SetUp.
  EXPECT_EQ(Speech().Settings, TSpeechSettings{});
}

TEST_F(SpeechDialogTest, TheBrowseButtonPicksTheProgram) {
  ScriptedPrompts prompts;
  prompts.OpenAnswers.push_back({"/usr/bin/Espeak-NG"});
  TSpeechOptionsDialog dialog;
  dialog.SpeechAppName->setText("old");
  dialog.LookupBrowser->click();
  EXPECT_EQ(dialog.SpeechAppName->text(), "/usr/bin/Espeak-NG");  // a path keeps its case
}

}  // namespace
}  // namespace vemba::test
