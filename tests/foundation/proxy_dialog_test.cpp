/*
 * Builds the SOCKS dialog, drives its public controls and compares the outcome with the global
 * SocksSettings and the settings file. The controls are already filled when construction ends, so
 * a test puts its values into SocksSettings before it creates the form. OK copies the controls
 * back to the global and to the file, while Cancel leaves both alone. Events and clicks are
 * delivered synchronously, so results can be read on the next line without running an event loop.
 */
#include "foundation/proxy_dialog.h"

#include "foundation/proxy.h"
#include "platform/profile.h"
#include "support/recording_help.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vemba {
namespace {

class ProxiesWindowTest : public ::testing::Test {
 protected:
  // SocksSettings outlives the fixture, so a value left by one test would turn up in the controls
  // of the next dialog.
  void SetUp() override { SocksSettings = TSocksSettings{}; }
  void TearDown() override { SocksSettings = TSocksSettings{}; }
  test::TSettingsFolder folder;
  // Collects message boxes in Boxes, which lets a test assert that none was raised.
  test::ScriptedPrompts prompts;
};

// Looks a control up by its Qt object name at any depth, so renaming an object in the dialog
// breaks these tests. A miss is recorded as a failure but the null pointer is still returned, so
// check it before use where the test should carry on.
template <typename W>
W* Find(QWidget& Form, const char* Name) {
  W* w = Form.findChild<W*>(QString::fromLatin1(Name));
  EXPECT_NE(w, nullptr) << Name;
  return w;
}

TEST_F(ProxiesWindowTest, ShowsEveryLabelAndControlWithItsLimits) {
  TProxiesWindow form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("SOCKS & Proxies"));
  EXPECT_EQ(form.HelpContext(), 65);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowContextHelpButtonHint);

  QStringList texts;
  // All label texts go into one list, so neither their order nor their object names matter, just
  // that each expected text occurs.
  for (QLabel* l : form.findChildren<QLabel*>()) texts << l->text();
  for (const char* t :
       {"These options are required only if your connection must run though a system firewall. Leave these "
        "options off if you have a direct internet connection.",
        "User ID", "Password", "SOCKS Host", "Port"})
    EXPECT_TRUE(texts.contains(QString::fromLatin1(t))) << t;
  QGroupBox* group = form.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), QStringLiteral("SOCKS Firewall"));

  const std::vector<std::pair<const char*, int>> limits = {
      {"SocksUseridEdit", 20}, {"SocksPasswordEdit", 20}, {"SocksHostEdit", 60}, {"SocksPortEdit", 5}};
  for (const auto& [name, max] : limits) {
    QLineEdit* e = Find<QLineEdit>(form, name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->maxLength(), max) << name;
    // True at any depth, so containers may lie between the group box and the edit.
    EXPECT_TRUE(group->isAncestorOf(e)) << name;
  }
  EXPECT_EQ(Find<QLineEdit>(form, "SocksPasswordEdit")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Find<QCheckBox>(form, "Enabled")->text(), QStringLiteral("Enabled"));
  EXPECT_EQ(Find<QCheckBox>(form, "SocksFetchChk")->text(), QStringLiteral("Use SOCKS for HTTP fetches"));
  EXPECT_EQ(Find<QPushButton>(form, "OKBtn")->text(), QStringLiteral("OK"));
  EXPECT_EQ(Find<QPushButton>(form, "CancelBtn")->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(Find<QPushButton>(form, "HelpBtn")->text(), QStringLiteral("Help"));

  // Fixed size: the dialog cannot be resized.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
}

TEST_F(ProxiesWindowTest, TypedTextStopsAtEachLimit) {
  TProxiesWindow form;
  form.show();
  QLineEdit* port = form.SocksPortEdit;
  // The field starts with "1080". Left in place, those four characters would leave room for a
  // single digit out of the seven inserted below.
  port->clear();
  port->insert(QStringLiteral("1234567"));
  EXPECT_EQ(port->text(), QStringLiteral("12345"));
  form.SocksUseridEdit->clear();
  // 25 characters go in and the limit of 20 keeps the first 20.
  form.SocksUseridEdit->insert(QString(25, 'u'));
  EXPECT_EQ(form.SocksUseridEdit->text(), QString(20, 'u'));
}

TEST_F(ProxiesWindowTest, FillsControlsFromSettingsAndMasksThePassword) {
  {
    // Built from the defaults and destroyed at the end of the block, before the settings change.
    TProxiesWindow fresh;
    EXPECT_EQ(fresh.SocksPortEdit->text(), QStringLiteral("1080"));
    EXPECT_FALSE(fresh.Enabled->isChecked());
  }
  SocksSettings.Enabled = true;
  SocksSettings.Userid = "joe";
  SocksSettings.Password = "hunter2";
  SocksSettings.SocksHost = "proxy.local";
  SocksSettings.SocksPort = "1081";
  SocksSettings.SocksFetch = true;
  TProxiesWindow form;
  form.show();
  EXPECT_TRUE(form.Enabled->isChecked());
  EXPECT_EQ(form.SocksUseridEdit->text(), QStringLiteral("joe"));
  EXPECT_EQ(form.SocksPasswordEdit->text(), QStringLiteral("hunter2"));
  EXPECT_NE(form.SocksPasswordEdit->displayText(), QStringLiteral("hunter2"));
  // One mask character for each of the seven letters; text() above still gives the real password.
  EXPECT_EQ(form.SocksPasswordEdit->displayText(), QStringLiteral("*******"));
  EXPECT_EQ(form.SocksHostEdit->text(), QStringLiteral("proxy.local"));
  EXPECT_EQ(form.SocksPortEdit->text(), QStringLiteral("1081"));
  EXPECT_TRUE(form.SocksFetchChk->isChecked());
}

TEST_F(ProxiesWindowTest, OkSavesTheControlsAndCloses) {
  TProxiesWindow form;
  form.show();
  form.Enabled->setChecked(true);
  form.SocksUseridEdit->setText("ann");
  form.SocksPasswordEdit->setText("pw");
  form.SocksHostEdit->setText("127.0.0.1");
  form.SocksPortEdit->setText("1090");
  form.SocksFetchChk->setChecked(true);
  form.OKBtn->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(SocksSettings.Enabled);
  EXPECT_EQ(SocksSettings.Userid, "ann");

  // Wiping the global and the profile cache leaves the file as the source of the values checked
  // below.
  SocksSettings = TSocksSettings{};
  ResetProfileCache();
  LoadSocksSettings();
  EXPECT_TRUE(SocksSettings.Enabled);
  EXPECT_EQ(SocksSettings.Userid, "ann");
  EXPECT_EQ(SocksSettings.Password, "pw");
  EXPECT_EQ(SocksSettings.SocksHost, "127.0.0.1");
  EXPECT_EQ(SocksSettings.SocksPort, "1090");
  EXPECT_TRUE(SocksSettings.SocksFetch);
}

TEST_F(ProxiesWindowTest, CancelClosesWithoutSaving) {
  SocksSettings.Userid = "kept";
  TProxiesWindow form;
  form.show();
  form.SocksUseridEdit->setText("changed");
  form.Enabled->setChecked(true);
  form.CancelBtn->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(SocksSettings.Userid, "kept");
  EXPECT_FALSE(SocksSettings.Enabled);
  // Read gives an empty string here because nothing has been written to the settings file.
  EXPECT_EQ(folder.Read("DIVODEVE.INI"), "");
}

TEST_F(ProxiesWindowTest, HelpButtonF1AndHelpModeOpenTopic65) {
  test::RecordingHelp help;
  TProxiesWindow form;
  form.show();
  form.HelpBtn->click();
  // F1 typed in a control reaches the dialog.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // The line edit does not consume F1, so Qt passes the key event up the parent chain until the
  // dialog handles it.
  QCoreApplication::sendEvent(form.SocksHostEdit, &f1);
  QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(1, 1), QPoint(1, 1));
  QCoreApplication::sendEvent(&form, &whatsThis);
  // One entry for each route, in order: the button, F1 and the What's This event.
  EXPECT_EQ(help.Contexts, (std::vector<int>{65, 65, 65}));
  EXPECT_TRUE(prompts.Boxes.empty());
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace vemba
