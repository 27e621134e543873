// /FACCESS, /WHEREIS, /BIO and /BIOVIEW typed in a server window.

#include "services/ui/fserver_commands.h"
#include "services/ui/bio_dialog.h"
#include "services/ui/fserver_window.h"

#include "server/commands_fixture.h"
#include "server/servwin_commands.h"
#include "services/dcc_commands.h"
#include "services/dccsend.h"
#include "support/settings_folder.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>

namespace vemba::test {
namespace {

// Runs the file server and bio commands through a server window and checks the windows they open,
// the lines they print and the requests they send over the IRC link. The fixture gives the window
// a fixed local address and network name, and makes a temporary folder both the bio folder and the
// tree that is shared and searched. Windows and transfers outlive the command that made them, so
// TearDown removes them.
class FileServerCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterFileServerCommands();
    Win->FLocalAddr = 0x0100007f;
    Win->FLocalIP = "127.0.0.1";
    Win->FNetworkName = "TestNet";
    Root = Dir.path().toStdString();
    Win->SetRuntimeOption(&OptionsRecord::BioGetPath, Root);
  }
  // The windows, transfers and handlers are removed before the base fixture is torn down.
  // topLevelWidgets() returns a list of its own, so deleting widgets inside the loop does not
  // disturb the iteration.
  void TearDown() override {
    delete FileServerWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<TBioDialog*>(w)) delete w;
    CloseAllDccTransfers();
    for (const char* w : {"FACCESS", "WHEREIS", "BIO", "BIOVIEW"}) RegisterCommandHandler(w, nullptr);
    CommandTest::TearDown();
  }
  bool Shown(const std::string& Line) const {
    return std::count(View.Lines.begin(), View.Lines.end(), Line) > 0;
  }
  static std::vector<TBioDialog*> Viewers() {
    std::vector<TBioDialog*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TBioDialog*>(w)) v.push_back(d);
    return v;
  }
  TSettingsFolder Settings;
  QTemporaryDir Dir;
  std::string Root;
};

TEST_F(FileServerCommands, FAccessOpensTheWindowAndOffersTheNickASession) {
  ::mkdir((Root + "/pub").c_str(), 0755);
  // The trailing 3 becomes the session's MaxGets. The nick typed as "Bob" is addressed as "bob" in
  // the offer.
  Run(Win.get(), "/faccess Bob " + Root + "/pub 3");
  TFileServerForm* w = FileServerWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->objectName().toStdString(), "FileServer");
  EXPECT_EQ(w->windowTitle().toStdString(), "File Server");
  const TConnectionObject* s = w->Server().FindSession("bob");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->MaxGets, 3);
  EXPECT_EQ(s->NetworkName, "TestNet");
  // Searches for a part of the output because the port that follows the address differs from run
  // to run.
  EXPECT_NE(Link().Sent.find("PRIVMSG bob :\x01"
                             "DCC CHAT file 2130706433 "),
            std::string::npos)
      << Link().Sent;
  // A second grant uses the same window.
  Run(Win.get(), "/faccess carol " + Root + "/pub");
  EXPECT_EQ(FileServerWindow(), w);
  EXPECT_NE(w->Server().FindSession("carol"), nullptr);
  // A nick is needed for an offer; the window still opens.
  delete w;
  Run(Win.get(), "/faccess");
  ASSERT_NE(FileServerWindow(), nullptr);
  EXPECT_EQ(FileServerWindow()->Server().SessionCount(), 0u);
}

TEST_F(FileServerCommands, WhereIsPrintsIntoTheStatusViewOrTheNamedWindow) {
  ::mkdir((Root + "/sub").c_str(), 0755);
  WriteFileBytes(Root + "/a.txt", "a");
  WriteFileBytes(Root + "/sub/b.txt", "b");
  // The last part of the path is the pattern and the rest is the folder to start in. The search
  // goes down into sub as well.
  Run(Win.get(), "/whereis " + Root + "/*.txt");
  EXPECT_TRUE(Shown("\x01Searching: " + Root + "/"));
  EXPECT_TRUE(
      Shown("\x01"
            "Found: " +
            Root + "/a.txt"));
  EXPECT_TRUE(
      Shown("\x01"
            "Found: " +
            Root + "/sub/b.txt"));
  View.Lines.clear();
  // With -qs neither the "Searching" line nor the match in sub is printed, so one line is left.
  Run(Win.get(), "/whereis -qs " + Root + "/*.txt");
  EXPECT_EQ(View.Lines, std::vector<std::string>{"\x01"
                                                 "Found: " +
                                                 Root + "/a.txt"});
  FakeTarget chan(Win.get(), "#c", TWindowKind::Channel);
  View.Lines.clear();
  // The output goes to #c and the status view stays empty. With -fq one of the two matches is
  // reported; the check stops at the root folder, so either file would do.
  Run(Win.get(), "/whereis > #c -fq " + Root + "/*.txt");
  EXPECT_TRUE(View.Lines.empty());
  ASSERT_EQ(chan.Shown.size(), 1u);
  EXPECT_EQ(chan.Shown[0].rfind("\x01"
                                "Found: " +
                                    Root,
                                0),
            0u);
  // An unknown window name does not fall back to the status view.
  Run(Win.get(), "/whereis > nosuch *.txt");
  EXPECT_TRUE(View.Lines.empty());
}

TEST_F(FileServerCommands, BioSendOffersTheOwnPageAsABioAndGetOnlyAnnounces) {
  TBioPage page;
  page.Lines = {"Real Name: Me"};
  std::string file = "user.bio", error;
  // Completes the bare name in place, so the page is saved where /bio send looks for user.bio.
  QualifyFileName("", file);
  ASSERT_TRUE(SaveBioFile(file, page, error));
  Run(Win.get(), "/bio send bob");
  EXPECT_TRUE(Shown("\x01[bob] BIO SEND"));
  EXPECT_NE(Link().Sent.find("PRIVMSG bob :\x01"
                             "BIO SEND user.bio 2130706433 "),
            std::string::npos)
      << Link().Sent;
  // Cleared so that the comparison with "" below covers /bio get alone.
  Link().Sent.clear();
  Run(Win.get(), "/bio get carol");
  EXPECT_TRUE(Shown("\x01[carol] BIO GET"));
  EXPECT_EQ(Link().Sent, "");
  // A named page comes from the bio folder, cut to eight characters.
  ASSERT_TRUE(SaveBioFile(Root + "/abcdefgh.BIO", page, error));
  // "abcdefghijk.txt" loses its extension, is cut to "abcdefgh" and is found as abcdefgh.BIO, the
  // name that goes into the offer.
  Run(Win.get(), "/bio send bob abcdefghijk.txt");
  EXPECT_NE(Link().Sent.find("BIO SEND abcdefgh.BIO "), std::string::npos) << Link().Sent;
}

TEST_F(FileServerCommands, BioViewShowsAStoredPageOrSaysItIsMissing) {
  TBioPage page;
  page.Lines = {"Real Name: Carol"};
  std::string error;
  ASSERT_TRUE(SaveBioFile(Root + "/carol.bio", page, error));
  Run(Win.get(), "/bioview nobody");
  EXPECT_TRUE(
      Shown("\x0f"
            "File not found: " +
            Root + "/nobody.BIO"));
  EXPECT_TRUE(Viewers().empty());
  // The part before the "." names the page; the case of the file is kept.
  Run(Win.get(), "/bioview carol.txt");
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(Viewers()[0]->BioMemo->toPlainText().toStdString(), "Real Name: Carol");
  // A missing page is reported with ".BIO", as for nobody above. Here carol.bio exists in lower
  // case, and that spelling is returned.
  EXPECT_EQ(BioFileForWord(Root, "carol"), Root + "/carol.bio");
  // Without a name the command opens another viewer and leaves the first one open, so the count
  // goes from 1 to 2.
  Run(Win.get(), "/bioview");
  EXPECT_EQ(Viewers().size(), 2u);
}

}  // namespace
}  // namespace vemba::test
