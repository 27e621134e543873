// The main window's time-out timer as the program wires it: each tick goes
// over the DCC sends waiting for their peer, and one that waited too long
// is given up.

#include "shell/ui/main.h"

#include "app/install.h"
#include "platform/messages.h"
#include "server/servwin.h"
#include "server/ui/servwin_form.h"
#include "services/dcc_commands.h"
#include "services/dcctransfer.h"

#include "shell/main_windows_fixture.h"
#include "support/settings_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace vemba {
namespace {

class MainTimeOutTest : public test::MainWindowFixture {
 protected:
  test::TSettingsFolder Folder;
};

TEST_F(MainTimeOutTest, ATickGivesUpTheDccOffersNobodyTookInTime) {
  CreateForm();
  InstallProgram(*Form);
  ASSERT_TRUE(Form->TimeOutTimer.Enabled());
  ASSERT_EQ(Form->TimeOutTimer.Interval(), 10000);
  ASSERT_TRUE(Form->TimeOutTimer.OnTimer());
  TServerWindow& server = CreateServerWindowForm(*Form, "")->Server();
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/w.bin";
  std::ofstream(file) << "12345";

  server.SetRuntimeOption(&OptionsRecord::DCCFileTimeout, 600);
  ASSERT_NE(CreateDccSend(server, "patient", file, false, false), nullptr);
  Form->TimeOutTimer.OnTimer()();
  ProcessMessages();
  EXPECT_EQ(TDccTransfer::All().size(), 1u) << "still within its time";

  server.SetRuntimeOption(&OptionsRecord::DCCFileTimeout, 0);
  ASSERT_NE(CreateDccSend(server, "nobody", file, false, false), nullptr);
  ASSERT_EQ(TDccTransfer::All().size(), 2u);
  Form->TimeOutTimer.OnTimer()();
  ProcessMessages();
  EXPECT_EQ(TDccTransfer::All().size(), 1u) << "the offer past its time is gone";
  CloseAllDccTransfers();
}

}  // namespace
}  // namespace vemba
