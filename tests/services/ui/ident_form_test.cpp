// The ident server window as the program makes it: the start-up form reads
// "vident.ini", listens when it says Enabled, answers a raw query, reports
// a port it cannot bind, and writes its settings back at the end; the
// Tools menu shows it.

#include "services/ui/ident_form.h"

#include "app/install.h"
#include "shell/ui/main.h"
#include "support/peer_process.h"
#include "support/settings_folder.h"
#include "support/test_support.h"
#include "textview/ui/txtscrol.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace vemba {
namespace {

using test::WaitUntil;

// Starts the program's main form with a given ident settings file and checks what becomes of the
// ident server: whether it listens, what it answers, what it logs and what it saves. Ask plays the
// remote side on a raw socket and returns the reply, or "(no connection)" when it cannot connect.
// The global IdentServerForm is set during start-up if the settings enable the server, and
// otherwise on the first call of TheIdentServerForm.
std::string Ask(int Port, const std::string& Query) {
  const int fd = test::ConnectToLoopback(Port);
  if (fd < 0) return "(no connection)";
  ::send(fd, Query.data(), Query.size(), MSG_NOSIGNAL);
  std::string got;
  // The server answers from this program's own event loop, so a blocking recv would keep it from
  // replying. The wait ends at a complete line or when the peer closes (n == 0); a negative n
  // means nothing has come yet, and polling goes on.
  WaitUntil([&] {
    char buf[512];
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, size_t(n));
    return got.find("\r\n") != std::string::npos || n == 0;
  });
  ::close(fd);
  return got;
}

// Rows of a narrow hidden view are joined back into their logical lines.
bool LogHas(TTextScroller* View, const std::string& Text) {
  for (const TDisplayLine& line : JoinLogicalLines(View->Model().Lines(), 0, View->TextCount() - 1))
    if (line.Text.find(Text) != std::string::npos) return true;
  return false;
}

// Members are destroyed in reverse order, so Form goes before Folder and can still write its
// settings into the test's folder.
struct IdentFormTest : ::testing::Test {
  test::TSettingsFolder Folder;
  test::ScriptedPrompts Prompts;
  int Port = test::FreeLoopbackPort();
  std::unique_ptr<TMainForm> Form;
  // The settings have to be on disk before the forms are created, because they are read at
  // start-up.
  void Start(const std::string& Settings) {
    Folder.Write(IdentIniName, Settings);
    Form = std::make_unique<TMainForm>();
    CreateStartupForms(*Form);
    InstallProgram(*Form);
  }
};

TEST_F(IdentFormTest, EnabledInTheSettingsListensFromTheStartAndAnswersWithTheSettings) {
  Start("[Ident]\r\nident=joe\r\nsystem=UNIX\r\nport=" + std::to_string(Port) + "\r\nEnabled=true\r\n");
  ASSERT_NE(IdentServerForm, nullptr);
  EXPECT_TRUE(IdentServerForm->ActiveChkBox->isChecked());
  // The settings are locked while the server is switched on and can be edited again once it is
  // unchecked below.
  EXPECT_FALSE(IdentServerForm->PortEdit->isEnabled());
  EXPECT_TRUE(IdentServerForm->Server().Listening());
  EXPECT_FALSE(IdentServerForm->isVisible());
  // The reply repeats the port pair from the query and adds the system and ident values from the
  // settings.
  EXPECT_EQ(Ask(Port, "6191, 23\r\n"), "6191, 23 : USERID : UNIX : joe\r\n");
  EXPECT_TRUE(LogHas(IdentServerForm->TextScroller1, "Sent: 6191, 23 : USERID : UNIX : joe"));

  auto* item = Form->Tools1->findChild<QAction*>(QStringLiteral("IdentServer1"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("&Ident Server..."));
  item->trigger();
  EXPECT_TRUE(IdentServerForm->isVisible());
  EXPECT_EQ(IdentServerForm->windowTitle(), QStringLiteral("Ident Server"));

  // Unchecked, it stops and the settings can be edited again.
  IdentServerForm->ActiveChkBox->setChecked(false);
  EXPECT_FALSE(IdentServerForm->Server().Listening());
  EXPECT_TRUE(IdentServerForm->PortEdit->isEnabled());
  IdentServerForm->IdentEdit->setText("ann");
  // The ident form goes down with the main form, which clears the global and saves the edited
  // name.
  Form.reset();
  EXPECT_EQ(IdentServerForm, nullptr);
  // Without this the values could come from the cache and not from the saved file.
  ResetProfileCache();
  const TIdentSettings saved = ReadIdentSettings();
  EXPECT_EQ(saved.Ident, "ann");
  EXPECT_FALSE(saved.Enabled);
  EXPECT_EQ(saved.Port, std::to_string(Port));
}

TEST_F(IdentFormTest, APortItCannotBindGivesAnErrorLineAndTheMessageAndStaysChecked) {
  int busyPort = 0;
  // This socket holds the port during Start, so the server's own bind fails. It can be closed
  // right afterwards because the attempt has been made by then.
  const int busy = test::ListenOnLoopback(busyPort);
  ASSERT_GE(busy, 0);
  Start("[Ident]\r\nport=" + std::to_string(busyPort) + "\r\nEnabled=true\r\n");
  ::close(busy);
  ASSERT_NE(IdentServerForm, nullptr);
  EXPECT_FALSE(IdentServerForm->Server().Listening());
  // The box shows what the user asked for, not whether the server runs, so the fields stay locked
  // although nothing is listening.
  EXPECT_TRUE(IdentServerForm->ActiveChkBox->isChecked());
  EXPECT_FALSE(IdentServerForm->IdentEdit->isEnabled());
  EXPECT_TRUE(LogHas(IdentServerForm->TextScroller1,
                     "\x0f"
                     "Unable to start Ident Server on port " +
                         std::to_string(busyPort)));
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  // Only the first line of the message, up to the carriage return, is compared.
  EXPECT_EQ(Prompts.Boxes[0].Text.rfind("Unable to start Ident Server\r", 0), 0u) << Prompts.Boxes[0].Text;
}

TEST_F(IdentFormTest, WithoutSettingsItWaitsUncheckedOnTheDefaultPort) {
  Start("");
  EXPECT_EQ(IdentServerForm, nullptr) << "not listening: built when first needed";
  // Builds the form on demand and sets the global. Its parent is the main form, so it is destroyed
  // along with it.
  ASSERT_EQ(TheIdentServerForm(), IdentServerForm);
  ASSERT_NE(IdentServerForm, nullptr);
  EXPECT_EQ(IdentServerForm->parentWidget(), Form.get());
  EXPECT_FALSE(IdentServerForm->ActiveChkBox->isChecked());
  EXPECT_FALSE(IdentServerForm->Server().Listening());
  EXPECT_EQ(IdentServerForm->IdentEdit->text(), QStringLiteral("ident"));
  EXPECT_EQ(IdentServerForm->SystemEdit->text(), QStringLiteral("UNIX"));
  // 113 is the standard ident port. With the box unchecked it is merely reported and not bound, so
  // the test needs no special rights.
  EXPECT_EQ(IdentServerForm->ListeningPort(), 113);
}

}  // namespace
}  // namespace vemba
