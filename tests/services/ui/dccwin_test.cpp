// The DCC windows offscreen, through their real widgets.

#include "services/ui/dccwin.h"

#include "services/dcc_pair.h"
#include "support/modal_answer.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace vemba::test {
namespace {

using DccWindows = DccPairTest;

// Finds transfer windows among the application's top-level widgets. Hidden ones are left out, so a
// window that has closed but is not yet deleted does not count.
std::vector<TDCCTransferWindow*> TransferWindows() {
  std::vector<TDCCTransferWindow*> r;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = dynamic_cast<TDCCTransferWindow*>(w); t && t->isVisible()) r.push_back(t);
  return r;
}

TEST_F(DccWindows, TheConfirmDialogShowsAnExistingTargetAndRenames) {
  const std::string target = B->RuntimeOptions().DCCGetPath + "/have.txt";
  // Five bytes already at the target make the dialog offer to resume and show the size 5.
  WriteFile(target, "12345");
  std::string name = target;
  // name is passed by reference and the dialog writes the new path into it on a rename, so it must
  // outlive the dialog.
  TDCCConfirmWindow dialog(nullptr, "al", name);
  EXPECT_EQ(dialog.windowTitle(), "Confirm DCC Transaction");
  EXPECT_EQ(dialog.NameLabel->text(), "al is attempting to transfer the following file...");
  EXPECT_EQ(dialog.FileNameLabel->text().toStdString(), target);
  EXPECT_TRUE(dialog.ResumeBtn->isEnabled());
  EXPECT_FALSE(dialog.ExistingGroup->isHidden());
  EXPECT_EQ(dialog.ExistingSize->text(), "5");
  dialog.show();
  dialog.grab().save(QString(VEMBA32_BINARY_DIR) + "/dcc_confirm.png");
  // Rename to a file that is not there: resume goes, the group hides.
  Prompts.SaveAnswers.push_back(B->RuntimeOptions().DCCGetPath + "/new.txt");
  dialog.RenameBtn->click();
  EXPECT_EQ(name, B->RuntimeOptions().DCCGetPath + "/new.txt");
  EXPECT_EQ(dialog.FileNameLabel->text().toStdString(), name);
  EXPECT_FALSE(dialog.ResumeBtn->isEnabled());
  EXPECT_TRUE(dialog.ExistingGroup->isHidden());
  dialog.ResumeBtn->click();  // disabled: nothing
  EXPECT_TRUE(dialog.isVisible());
  dialog.AcceptBtn->click();
  EXPECT_EQ(dialog.Result(), 1);
}

TEST_F(DccWindows, AnOfferTypedAsACommandRunsInTransferWindowsBothSides) {
  InstallDccWindows();
  // With automatic accepting off, the receiver is asked, which brings up the dialog that is
  // answered below.
  B->SetRuntimeOption(&OptionsRecord::AutoAcceptDcc, false);
  // A full mebibyte keeps the transfer going over several rounds of events, so that a window can
  // be seen between 0 and 100 percent.
  const std::string bytes = RandomBytes(1048576, 9);
  WriteFile(Path("w.bin"), bytes);
  // The receiver's question is answered with Accept once it is up.
  AnswerModal<TDCCConfirmWindow>([](TDCCConfirmWindow& d) { d.AcceptBtn->click(); });
  std::string cmd = "/DCC SEND bob " + Path("w.bin");
  A->ExecuteCommand(nullptr, cmd);
  // Set at the first receiving window seen partway, so the picture is taken once although the
  // condition runs again and again.
  bool shot = false;
  ASSERT_TRUE(RunUntil([&] {
    auto windows = TransferWindows();
    for (TDCCTransferWindow* w : windows)
      if (!shot && w->ProgressBar->value() > 0 && w->ProgressBar->value() < 100 &&
          w->windowTitle().startsWith("DCC GET")) {
        shot = true;
        w->grab().save(QString(VEMBA32_BINARY_DIR) + "/dcc_transfer.png");
        EXPECT_EQ(w->SenderName->text(), "al");
        EXPECT_EQ(w->FileSizeLabel->text(), "1048576");
      }
    return NoTransfers();
  }));
  EXPECT_EQ(ReadFile(B->RuntimeOptions().DCCGetPath + "/w.bin"), bytes);
  // Lets the windows handle the end of their transfers before the test looks for leftovers.
  ProcessMessages();
  EXPECT_TRUE(TransferWindows().empty());
}

TEST_F(DccWindows, CancelTransferEndsTheSendAsFailed) {
  InstallDccWindows();
  WriteFile(Path("c.bin"), "abc");
  // Nobody takes up this offer, so the transfer is still waiting when its window is cancelled.
  ASSERT_NE(CreateDccSend(*A, "nobody", Path("c.bin"), false, false), nullptr);
  auto windows = TransferWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->windowTitle(), "DCC SEND c.bin (nobody)");
  windows[0]->CancelBtn->click();
  // The cancel takes effect through pending events, so these run before the result is checked.
  ProcessMessages();
  EXPECT_TRUE(NoTransfers());
  EXPECT_TRUE(Shown(ViewA, "DCC Send of c.bin to nobody failed!"));
}

}  // namespace
}  // namespace vemba::test
