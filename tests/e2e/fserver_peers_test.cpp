// The file server against irssi as the browsing user, through ngircd: the
// user identifies in the DCC chat, lists the home folder, is refused above
// it and through a symlink out of it, fetches a file by DCC send that
// arrives byte-identical, and an idle session is closed by the idle check.
// And a bio page sent from one of our clients to another, shown and
// printed to PDF.

#include "foundation/utils.h"
#include "server/dcc_offers.h"
#include "server/servwin.h"
#include "server/servwin_commands.h"
#include "services/bio.h"
#include "services/dcc_commands.h"
#include "services/dcc_handover.h"
#include "services/ui/bio_dialog.h"
#include "services/ui/fserver_install.h"
#include "services/ui/fserver_window.h"
#include "support/irssi_peer.h"
#include "support/ngircd_fixture.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <random>

namespace vemba::test {
namespace {

// Checks the file server and the bio exchange from both ends: commands go in as a user types them,
// and the outcome is read from irssi's output, the session object, the files on disk and the
// printed PDF. The fixture starts ngircd before a client logs on through LogOn, and keeps the
// logged-on windows until TearDown. Command handlers, the DCC hand-over and the file server window
// outlive a single client, so TearDown has to undo them for the next test. The view here drops its
// lines, as no test reads them.
class NoView final : public TServerView {
 public:
  void AddLine(const std::string&) override {}
};

// The fixed seed gives the same bytes in each run, so a failed comparison can be repeated. The
// cast keeps the low byte of each number, so zero bytes and line ends can occur as well.
std::string RandomBytes(size_t N) {
  std::mt19937 gen(19);
  std::string s(N, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

class FileServerPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ircd.Start()) << Ircd.Output();
    InstallDccSubsystem();
    InstallFileServerSubsystem({});
  }
  // The form, the dialogs and the transfers go first, while the server windows still exist. The
  // loop may delete as it goes, because topLevelWidgets returns a list of its own.
  void TearDown() override {
    delete FileServerWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<TBioDialog*>(w)) delete w;
    CloseAllDccTransfers();
    for (const char* w : {"FACCESS", "WHEREIS", "BIO", "BIOVIEW", "DCC"}) RegisterCommandHandler(w, nullptr);
    DccHandOver() = {};
    SetDccOfferHandler(nullptr);
    Wins.clear();
    ProcessMessages();
    Ircd.Stop();
  }
  // Null when the logon takes longer than 10 s; the window is then destroyed on return. Otherwise
  // Wins owns it, and the pointer stays valid as more clients log on, since a growing vector moves
  // the unique_ptr and not the window. AutoAcceptDcc is on because no test answers an offer.
  TServerWindow* LogOn(const std::string& Nick) {
    Views.push_back(std::make_unique<NoView>());
    auto w = std::make_unique<TServerWindow>("", Views.back().get());
    w->InitServerWindow();
    w->SetRuntimeOption(&OptionsRecord::AutoAcceptDcc, true);
    w->FNick = Nick;
    w->FUserName = "vuser";
    w->FRealName = "Vemba Tester";
    w->ConnectionText = "127.0.0.1:" + std::to_string(Ircd.Port());
    w->ConnectBtnClick();
    if (!WaitUntil([&] { return w->FLoggedOn; }, 10000)) return nullptr;
    Wins.push_back(std::move(w));
    return Wins.back().get();
  }

  TSettingsFolder Settings;
  TNgircdFixture Ircd;
  // Declared before Wins and so destroyed after it, because the windows are given plain pointers
  // to these views.
  std::vector<std::unique_ptr<NoView>> Views;
  std::vector<std::unique_ptr<TServerWindow>> Wins;
  QTemporaryDir Dir;
};

TEST_F(FileServerPeers, IrssiBrowsesTheHomeFolderFetchesAFileAndIdlesOut) {
  const std::string root = Dir.path().toStdString();
  const std::string home = root + "/public";
  ::mkdir(home.c_str(), 0755);
  ::mkdir((home + "/music").c_str(), 0755);
  const std::string data = RandomBytes(1 << 20);
  WriteFileBytes(home + "/data.bin", data);
  // The secret lies one level above the home folder, and the link "out" leads to it from inside,
  // so both ways out can be tried.
  WriteFileBytes(root + "/secret.txt", "not for peers");
  ::symlink(root.c_str(), (home + "/out").c_str());
  TServerWindow* win = LogOn("vemba");
  ASSERT_NE(win, nullptr) << Ircd.Output();
  TIrssiPeer peer;
  ASSERT_TRUE(peer.Start(Ircd.Port())) << peer.Pane();

  win->ProcessCommand(win, "/FACCESS irpeer " + home + " 3");
  TFileServerForm* form = FileServerWindow();
  ASSERT_NE(form, nullptr);
  TFileServer& server = form->Server();
  // Looked up anew at each use: the idle check removes the session, and a kept pointer could then
  // dangle.
  auto session = [&] { return server.FindSession("irpeer"); };
  ASSERT_TRUE(WaitUntil([&] { return session() && session()->Connected; }, 15000)) << peer.Pane();
  ASSERT_TRUE(
      WaitUntil([&] { return peer.Logs().find("enter your IRC Nickname") != std::string::npos; }, 10000))
      << peer.Pane();

  ASSERT_TRUE(peer.Type("/msg =vemba irpeer"));
  ASSERT_TRUE(WaitUntil([&] { return session() && session()->Identified; }, 10000)) << peer.Pane();
  ASSERT_TRUE(
      WaitUntil([&] { return peer.Logs().find("Current directory is") != std::string::npos; }, 10000));

  ASSERT_TRUE(peer.Type("/msg =vemba dir"));
  ASSERT_TRUE(
      WaitUntil([&] { return peer.Logs().find("End of list... 5 files.") != std::string::npos; }, 10000))
      << peer.Logs();
  const std::string listing = peer.Logs();
  // The size and the folder mark end in the same column: 8 + 14 + 7 characters for data.bin and 5
  // + 19 + 5 for music, both 29.
  EXPECT_NE(listing.find("data.bin" + std::string(14, ' ') + "1048576 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("music" + std::string(19, ' ') + "<DIR> "), std::string::npos) << listing;

  ASSERT_TRUE(peer.Type("/msg =vemba cd ../.."));
  ASSERT_TRUE(WaitUntil(
      [&] { return peer.Logs().find("You do not have permission to use ") != std::string::npos; }, 10000))
      << peer.Logs();
  ASSERT_TRUE(peer.Type("/msg =vemba cd out"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The log can still hold the refusal of "cd ../..", so the path is needed to tell this one
        // from it.
        return peer.Logs().find("You do not have permission to use " + home + "/out") != std::string::npos;
      },
      10000))
      << peer.Logs();
  ASSERT_TRUE(peer.Type("/msg =vemba get out/secret.txt"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return peer.Logs().find("You do not have permission to access " + home + "/out/secret.txt") !=
               std::string::npos;
      },
      10000))
      << peer.Logs();
  EXPECT_EQ(session()->CurrentDir.substr(session()->CurrentDir.size() - 7), "public/");

  ASSERT_TRUE(peer.Type("/msg =vemba get data.bin"));
  ASSERT_TRUE(WaitUntil([&] { return FileHolds(peer.Download("data.bin"), data); }, 30000)) << peer.Pane();
  EXPECT_EQ(session()->GetCount, 1);
  EXPECT_FALSE(::access(peer.Download("secret.txt").c_str(), F_OK) == 0);

  // The idle rules on the session's own clock: a warning, then the close.
  const uint32_t last = session()->LastActivity;
  uint32_t now = last;
  server.Clock = [&now] { return now; };
  // The test moves the clock instead of waiting. At 95000 after the last activity the check warns;
  // the close is counted from the same point. Had the warning renewed the session, 121000 would be
  // just 26000 of idling, less than what brought the warning.
  now = last + 95000;
  server.FileServerIdleCheck();
  ASSERT_TRUE(
      WaitUntil([&] { return peer.Logs().find("Idle connection will timeout") != std::string::npos; }, 10000))
      << peer.Logs();
  now = last + 121000;
  server.FileServerIdleCheck();
  EXPECT_EQ(session(), nullptr);
  EXPECT_TRUE(server.Users().empty());
  // irssi sees the chat end.
  EXPECT_TRUE(
      WaitUntil([&] { return peer.Pane().find("DCC lost chat to vemba") != std::string::npos; }, 10000))
      << peer.Pane();
}

// Gives -1 when pdfinfo printed no "Pages:" line. The label is 6 characters long, and std::stoi
// skips the blanks after it.
int PdfPages(const QString& File) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {File});
  p.waitForFinished(20000);
  const std::string info = p.readAllStandardOutput().toStdString();
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

TEST_F(FileServerPeers, ABioPageSentBetweenTwoOfOurClientsIsShownAndPrints) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "no pdfinfo";
  TBioPage page;
  page.Lines = {"Real Name: Vem Ba", "Age: 32", "Location: loopback", "About Me:\tsends bios"};
  std::string own = "user.bio", error;
  QualifyFileName("", own);
  ASSERT_TRUE(SaveBioFile(own, page, error)) << error;
  TServerWindow* sender = LogOn("vemba");
  ASSERT_NE(sender, nullptr) << Ircd.Output();
  TServerWindow* receiver = LogOn("bobby");
  ASSERT_NE(receiver, nullptr) << Ircd.Output();
  const std::string bios = Dir.path().toStdString() + "/bios";
  ::mkdir(bios.c_str(), 0755);
  // Set on the receiver alone, which keeps the received page apart from the sender's own file
  // although both clients share one process.
  receiver->SetRuntimeOption(&OptionsRecord::BioGetPath, bios);

  sender->ProcessCommand(sender, "/BIO SEND bobby");
  TBioDialog* shown = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The receiver opens the dialog by itself, so the test has to find it among the top-level
        // widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = dynamic_cast<TBioDialog*>(w); d && d->isVisible()) shown = d;
        return shown != nullptr;
      },
      20000));
  EXPECT_TRUE(shown->BioViewOnly);
  EXPECT_EQ(shown->BioDir, bios);
  EXPECT_EQ(ReadFileBytes(bios + "/vemba.Bio"), ReadFileBytes(own));
  EXPECT_EQ(shown->BioMemo->toPlainText().toStdString(),
            "Real Name: Vem Ba\nAge: 32\nLocation: loopback\nAbout Me:\tsends bios");
  EXPECT_EQ(shown->FileListCombo->currentText().toStdString(), "vemba.bio");

  QPrinter printer(QPrinter::HighResolution);
  const QString pdf = Dir.filePath(QStringLiteral("bio.pdf"));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(shown->PrintClick(printer));
  EXPECT_EQ(PdfPages(pdf), 1);
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  text.waitForFinished(20000);
  const std::string printed = text.readAllStandardOutput().toStdString();
  EXPECT_NE(printed.find("Location: loopback"), std::string::npos) << printed;
  // The tab after "About Me:" is kept in the memo but comes out of the PDF text as one space.
  EXPECT_NE(printed.find("About Me: sends bios"), std::string::npos) << printed;
}

}  // namespace
}  // namespace vemba::test
