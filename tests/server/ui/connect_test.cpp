/*
 * Drives the connection dialog as a user would, through its edits and buttons, and checks what
 * ends up in the profile file, in the controls and in the OnConnect callback. The profiles are
 * real files under the program folder, while file dialogs and message boxes are answered from
 * scripted prompts and reported exceptions are collected in a list. Profile reads go through a
 * cache, so the tests reset it wherever a check has to see what is really on disk.
 */
#include "server/ui/connect.h"

#include "foundation/utils.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vemba {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;
std::string Text(const QComboBox* c) { return c->currentText().toStdString(); }
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
std::string Text(const QLabel* l) { return l->text().toStdString(); }
std::vector<std::string> Items(const QComboBox* c) {
  std::vector<std::string> items;
  for (int i = 0; i < c->count(); ++i) items.push_back(c->itemText(i).toStdString());
  return items;
}

// EFnet has two servers and DALnet has one, whose entry names two ports. The combo has to show
// that entry as one item, comma included.
const char* const ServersIni =
    "[NETWORKS]\ncount=2\n1=EFnet\n2=DALnet\n"
    "[EFnet]\ncount=2\n1=irc.one.net:6667\n2=irc.two.net:7000\n"
    "[DALnet]\ncount=1\n1=irc.dal.net:6667,7000\n";

// Each test starts without a default profile or a server list and with an empty profiles folder,
// so nothing saved by an earlier test can fill the dialog.
class ConnectionDialogTest : public ::testing::Test {
 protected:
  test::ScriptedPrompts Prompts;
  std::vector<std::string> Errors;

  void SetUp() override {
    // Both spellings of the server list go, because on a case-sensitive file system they are two
    // different files.
    for (const char* f : {"VEMBA32.INI", "SERVERS.INI", "servers.ini"})
      std::filesystem::remove(ProgramFolder() + f);
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    ResetProfileCache();
    // The handler captures this fixture, so TearDown has to take it out again before the fixture
    // is destroyed.
    SetExceptionHandler([this](const std::string& m) { Errors.push_back(m); });
  }
  void TearDown() override {
    SetExceptionHandler(nullptr);
    ResetProfileCache();
  }
  static std::string Folder() { return ProgramFolder() + "Profiles Folder/"; }

  // A dialog shown as the connection code shows it, with the outcome kept.
  struct Shown {
    TConnectionDialog Dialog;
    int Connects = 0;
    std::string ConnectedProfile;
    Shown() {
      // The callback captures this, so a Shown has to stay where it was built. It copies the
      // profile path at the moment of connecting, which lets a test check the path the connection
      // would really have used.
      Dialog.OnConnect = [this](TConnectionDialog& d) {
        ++Connects;
        ConnectedProfile = d.FProfileFile;
      };
      Dialog.show();
    }
  };

  // Enters values that pass every check the dialog makes on closing. A test for a refusal calls
  // this first and then spoils a single field, so the box it sees can only come from that field.
  static void Fill(TConnectionDialog& d) {
    d.NameEdit->setText("Grace Hopper");
    d.EmailEdit->setText("grace@example.org");
    d.NickEdit->setText("grace");
    d.NickEdit2->setText("grace_");
    d.Password->setText("cobol!");
    d.ConnectionCombo->setEditText("irc.two.net:7000");
    d.ModeInvisible->setChecked(true);
    d.AutoConnect->setChecked(true);
  }
};

TEST_F(ConnectionDialogTest, FreshInstallationShowsUndernetAndNoServer) {
  Shown s;
  EXPECT_EQ(s.Dialog.windowTitle().toStdString(), "Server Connection");
  EXPECT_TRUE(s.Dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Text(s.Dialog.NetworkCombo), "UNDERNET");
  EXPECT_EQ(Text(s.Dialog.ConnectionCombo), "");
  EXPECT_EQ(s.Dialog.FProfileFile, ProgramFolder() + "VEMBA32.INI");
  EXPECT_EQ(Text(s.Dialog.ProfileNameStatic), ProgramFolder() + "VEMBA32.INI") << "the path keeps its case";
  EXPECT_EQ(s.Dialog.Password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(s.Dialog.NickEdit->maxLength(), 30);
  EXPECT_TRUE(s.Dialog.ConnectBtn->isDefault());
}

// Follows the two combos through four states: no profile, a profile with its own choices, a
// network picked from the list and a network typed by hand.
TEST_F(ConnectionDialogTest, NetworkListFillsTheCombosButKeepsTheProfilesChoices) {
  WriteFileBytes(ProgramFolder() + "servers.ini", ServersIni);
  {
    // No NetworkPref: UNDERNET stays the text, the networks become the list.
    Shown s;
    EXPECT_EQ(Text(s.Dialog.NetworkCombo), "UNDERNET");
    EXPECT_EQ(Items(s.Dialog.NetworkCombo), (std::vector<std::string>{"EFnet", "DALnet"}));
    EXPECT_EQ(Text(s.Dialog.ConnectionCombo), "");
  }
  {
    // The profile's own server wins over the network's first one.
    WriteFileBytes(ProgramFolder() + "VEMBA32.INI",
                   "[User]\nNetworkPref=EFnet\nServerPref=irc.two.net:7000\n");
    // The first dialog has already looked for this profile while it did not exist. Without the
    // reset the second one could still be given that cached answer.
    ResetProfileCache();
    Shown s;
    EXPECT_EQ(Text(s.Dialog.NetworkCombo), "EFnet");
    EXPECT_EQ(Text(s.Dialog.ConnectionCombo), "irc.two.net:7000");
    // Reloading once the network list is there offers the network's servers.
    s.Dialog.LoadProfile();
    EXPECT_EQ(Items(s.Dialog.ConnectionCombo),
              (std::vector<std::string>{"irc.one.net:6667", "irc.two.net:7000"}));
    EXPECT_EQ(Text(s.Dialog.ConnectionCombo), "irc.two.net:7000");

    // The user picks another network: its servers, the first one chosen.
    s.Dialog.NetworkCombo->setCurrentIndex(1);
    // Qt emits activated only when the user picks an item, not for setCurrentIndex, so the test
    // has to raise it itself to reach the dialog's handler.
    emit s.Dialog.NetworkCombo->activated(1);
    EXPECT_EQ(Text(s.Dialog.NetworkCombo), "DALnet");
    EXPECT_EQ(Items(s.Dialog.ConnectionCombo), (std::vector<std::string>{"irc.dal.net:6667,7000"}));
    EXPECT_EQ(Text(s.Dialog.ConnectionCombo), "irc.dal.net:6667,7000");

    // Typing a network that servers.ini does not know leaves no servers.
    s.Dialog.NetworkCombo->lineEdit()->setText("Nowhere");
    // As with activated, setText alone does not emit textEdited, which Qt keeps for typing by the
    // user.
    emit s.Dialog.NetworkCombo->lineEdit()->textEdited("Nowhere");
    EXPECT_EQ(s.Dialog.ConnectionCombo->count(), 0);
  }
}

// Writes a profile with the library's own writer, loads it through the Load button and compares
// the whole section read back from the controls. A field that the dialog forgets to load or to
// collect makes the comparison fail.
TEST_F(ConnectionDialogTest, LoadProfileFillsEveryControlAndTheLabelKeepsThePathsCase) {
  WriteFileBytes(ProgramFolder() + "servers.ini", ServersIni);
  const std::string file = Folder() + "Work Profile.INI";
  TUserSection u;
  u.NetworkPref = "DALnet";
  u.ServerPref = "irc.dal.net:7000";
  u.Name = "Alan Turing";
  u.EMail = "alan@example.org";
  u.Nick1 = "alan";
  u.Nick2 = "alan2";
  u.Password = "enigma";
  u.ModeServerMsg = true;
  u.ModeWallops = true;
  WriteUserSection(file, u);
  ResetProfileCache();

  Shown s;
  // Only one answer is queued. The first click on Load uses it up, and the later click finds none,
  // which counts as cancelling.
  Prompts.OpenAnswers.push_back({file});
  s.Dialog.LoadBtn->click();
  EXPECT_EQ(s.Dialog.FProfileFile, file);
  EXPECT_EQ(Text(s.Dialog.ProfileNameStatic), file);
  EXPECT_EQ(s.Dialog.UserSection(), u);
  EXPECT_EQ(Text(s.Dialog.Password), "enigma") << "unscrambled for the edit";
  EXPECT_EQ(Items(s.Dialog.ConnectionCombo), (std::vector<std::string>{"irc.dal.net:6667,7000"}));

  // Cancelling the file dialog changes nothing.
  s.Dialog.NameEdit->setText("changed");
  s.Dialog.LoadBtn->click();
  EXPECT_EQ(s.Dialog.FProfileFile, file);
  EXPECT_EQ(Text(s.Dialog.NameEdit), "changed");
  EXPECT_TRUE(Prompts.Boxes.empty());
}

TEST_F(ConnectionDialogTest, ConnectSavesTheProfileAndRaisesTheConnectionWithIt) {
  WriteFileBytes(ProgramFolder() + "servers.ini", ServersIni);
  const std::string file = Folder() + "connect.ini";
  // The dialog has no control for this section. It is here to show that saving replaces the [User]
  // values and leaves the rest of the file alone.
  WriteFileBytes(file, "[AutoExec]\nautoCount=1\nauto1=/JOIN #x\n");
  ResetProfileCache();
  Shown s;
  s.Dialog.FProfileFile = file;
  s.Dialog.LoadProfile();
  Fill(s.Dialog);
  s.Dialog.ConnectBtn->click();

  EXPECT_FALSE(s.Dialog.isVisible());
  EXPECT_EQ(s.Dialog.result(), QDialog::Accepted);
  EXPECT_EQ(s.Connects, 1);
  EXPECT_EQ(s.ConnectedProfile, file);
  // Makes the read below come from the file and not from values the save may have left in the
  // cache.
  ResetProfileCache();
  TUserSection stored = ReadUserSection(file);
  EXPECT_EQ(stored, s.Dialog.UserSection());
  EXPECT_EQ(stored.Password, "cobol!");
  // The password reads back as typed through ReadUserSection, yet its plain text must not appear
  // in the file's bytes.
  EXPECT_EQ(ReadFileBytes(file).find("cobol!"), std::string::npos);
  EXPECT_NE(ReadFileBytes(file).find("auto1=/JOIN #x"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The file holds a password, so only its owner may read or write it: 0600 gives the group and
  // others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second dialog on the same profile shows what was saved, password too.
  Shown again;
  again.Dialog.FProfileFile = file;
  again.Dialog.LoadProfile();
  EXPECT_EQ(again.Dialog.UserSection(), stored);
}

// The position of the at sign decides. In "u@" it has index 1, which is enough even with nothing
// behind it; in "@example.net" it has index 0 and is refused, just as when it is missing or the
// text is empty.
TEST_F(ConnectionDialogTest, CloseCheckRefusesAnAddressWithoutAnAtAfterItsFirstCharacter) {
  struct Case {
    const char* EMail;
    bool Closes;
  } cases[] = {
      {"u@", true}, {"ada@example.net", true}, {"@example.net", false}, {"noat", false}, {"", false}};
  for (const Case& c : cases) {
    // The prompts outlive each round, so boxes from the case before have to go or the count below
    // would be wrong.
    Prompts.Boxes.clear();
    Shown s;
    Fill(s.Dialog);
    s.Dialog.EmailEdit->setText(c.EMail);
    s.Dialog.ConnectBtn->click();
    EXPECT_EQ(s.Dialog.isVisible(), !c.Closes) << c.EMail;
    EXPECT_EQ(s.Connects, c.Closes ? 1 : 0) << c.EMail;
    // The profile was saved before the check, the invalid address too.
    ResetProfileCache();
    // An empty file name stands for the default profile, the one a fresh dialog works on.
    EXPECT_EQ(ReadUserSection("").EMail, c.EMail);
    if (c.Closes) {
      EXPECT_TRUE(Prompts.Boxes.empty()) << c.EMail;
    } else {
      ASSERT_EQ(Prompts.Boxes.size(), 1u) << c.EMail;
      EXPECT_EQ(Prompts.Boxes[0].Text, "Invalid email address");
      EXPECT_EQ(Prompts.Boxes[0].Caption, "Error");
      // The mask keeps only the icon bits of the message box flags, so the check does not depend
      // on which buttons were asked for.
      EXPECT_EQ(Prompts.Boxes[0].Flags & 0xF0, unsigned(MB_ICONINFORMATION));
      // Mending the address lets the same dialog close.
      s.Dialog.EmailEdit->setText("fixed@example.net");
      s.Dialog.ConnectBtn->click();
      EXPECT_FALSE(s.Dialog.isVisible());
      EXPECT_EQ(s.Connects, 1);
    }
  }
}

// Three ways out must end alike. The address is made invalid on purpose: if one of them ran the
// closing check, a box would appear, and if one saved, the profile file would exist.
TEST_F(ConnectionDialogTest, CancelEscapeAndTheCloseBoxLeaveWithoutCheckOrSave) {
  enum How { Button, Escape, CloseBox };
  for (How how : {Button, Escape, CloseBox}) {
    // Removed in every round, so that a file found at the end can only have been written by this
    // way of leaving.
    std::filesystem::remove(ProgramFolder() + "VEMBA32.INI");
    ResetProfileCache();
    Shown s;
    Fill(s.Dialog);
    s.Dialog.EmailEdit->setText("no address");
    if (how == Button) {
      s.Dialog.CancelBtn->click();
    } else if (how == Escape) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&s.Dialog, &esc);
    } else {
      s.Dialog.close();
    }
    EXPECT_FALSE(s.Dialog.isVisible()) << how;
    EXPECT_EQ(s.Dialog.result(), QDialog::Rejected) << how;
    EXPECT_TRUE(s.Dialog.FCancelled);
    EXPECT_EQ(s.Connects, 0);
    EXPECT_TRUE(Prompts.Boxes.empty()) << how;
    EXPECT_FALSE(std::filesystem::exists(ProgramFolder() + "VEMBA32.INI")) << how;
  }
}

// Tries both sides of the limit: 80 characters are refused before anything is written, 79 are
// saved and read back uncut.
TEST_F(ConnectionDialogTest, AValueTooLongToReadBackIsRefusedAndNothingIsSaved) {
  Shown s;
  Fill(s.Dialog);
  s.Dialog.NameEdit->setText(QString(80, QLatin1Char('n')));
  s.Dialog.ConnectBtn->click();
  EXPECT_TRUE(s.Dialog.isVisible());
  EXPECT_EQ(s.Connects, 0);
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "The name is longer than 79 characters");
  EXPECT_FALSE(std::filesystem::exists(ProgramFolder() + "VEMBA32.INI"));

  // Save as refuses it before asking for a name.
  s.Dialog.SaveProfileBtn->click();
  // The second box is the same refusal. No save answer was queued, as the file dialog should not
  // be reached.
  EXPECT_EQ(Prompts.Boxes.size(), 2u);

  s.Dialog.NameEdit->setText(QString(79, QLatin1Char('n')));
  s.Dialog.ConnectBtn->click();
  EXPECT_FALSE(s.Dialog.isVisible());
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection("").Name, std::string(79, 'n'));
}

TEST_F(ConnectionDialogTest, AProfilePathTooLongToKeepIsRefusedNeverCut) {
  // The server window kept 79 characters of the path: a longer one named
  // another file for the connection's settings than the one chosen here.
  const std::string fits = Folder() + "f.ini";
  // Takes the five characters of "f.ini" off to leave the folder, then adds as many letters as the
  // limit allows for the whole path, and ".ini". The result is too long whatever the length of the
  // folder.
  const std::string tooLong =
      fits.substr(0, fits.size() - 5) + std::string(MaxProfilePathLength, 'p') + ".ini";
  // The file really exists and has a nick of its own, so a load shows up in the nick edit and a
  // save shows up as a changed nick in the file.
  WriteFileBytes(tooLong, "[User]\nNick1=longpath\nEMail=l@x\n");
  ResetProfileCache();
  const std::string message =
      "The profile path is longer than " + std::to_string(MaxProfilePathLength) + " characters: " + tooLong;
  Shown s;
  const std::string before = s.Dialog.FProfileFile;
  ASSERT_LE(before.size(), MaxProfilePathLength) << "the test's own folder must leave room";

  Prompts.OpenAnswers.push_back({tooLong});
  s.Dialog.LoadBtn->click();
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, message);
  EXPECT_EQ(s.Dialog.FProfileFile, before);
  EXPECT_NE(Text(s.Dialog.NickEdit), "longpath");

  Fill(s.Dialog);
  Prompts.SaveAnswers.push_back(tooLong);
  s.Dialog.SaveProfileBtn->click();
  ASSERT_EQ(Prompts.Boxes.size(), 2u);
  EXPECT_EQ(Prompts.Boxes[1].Text, message);
  EXPECT_EQ(s.Dialog.FProfileFile, before);
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(tooLong).Nick1, "longpath") << "nothing was written to it";

  // A path handed in by the connection code is refused at Connect.
  s.Dialog.FProfileFile = tooLong;
  s.Dialog.ConnectBtn->click();
  EXPECT_TRUE(s.Dialog.isVisible());
  EXPECT_EQ(s.Connects, 0);
  ASSERT_EQ(Prompts.Boxes.size(), 3u);
  EXPECT_EQ(Prompts.Boxes[2].Text, message);

  // Exactly the limit fits.
  const std::string exact = tooLong.substr(0, MaxProfilePathLength - 4) + ".ini";
  Prompts.SaveAnswers.push_back(exact);
  // The Connect case left the long path in the field, so the accepted one is put back before
  // saving.
  s.Dialog.FProfileFile = before;
  s.Dialog.SaveProfileBtn->click();
  EXPECT_EQ(Prompts.Boxes.size(), 3u);
  EXPECT_EQ(s.Dialog.FProfileFile, exact);
}

// Save as has to carry over sections the dialog knows nothing of, write the edited [User] values
// to the new file only, and make that file the current one for the later Connect.
TEST_F(ConnectionDialogTest, SaveAsCopiesTheProfileAndTakesTheNewName) {
  const std::string current = Folder() + "base.ini";
  WriteFileBytes(current, "[AutoExec]\nautoCount=1\nauto1=/JOIN #base\n[User]\nNick1=base\nEMail=b@x\n");
  ResetProfileCache();
  Shown s;
  Prompts.OpenAnswers.push_back({current});
  s.Dialog.LoadBtn->click();
  s.Dialog.NickEdit->setText("copied");

  const std::string target = Folder() + "Saved As.ini";
  Prompts.SaveAnswers.push_back(target);
  s.Dialog.SaveProfileBtn->click();
  EXPECT_EQ(s.Dialog.FProfileFile, target);
  EXPECT_EQ(Text(s.Dialog.ProfileNameStatic), target);
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(target).Nick1, "copied");
  EXPECT_EQ(ReadProfileString(target, "AutoExec", "auto1", ""), "/JOIN #base");
  EXPECT_EQ(ReadUserSection(current).Nick1, "base") << "the old profile keeps its [User]";

  // Connecting now works on the new profile.
  s.Dialog.NickEdit2->setText("alt");
  s.Dialog.ConnectBtn->click();
  EXPECT_EQ(s.ConnectedProfile, target);
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(target).Nick2, "alt");
  // The second nick was typed after the switch, so it must reach the target and not the old
  // profile, which never had one.
  EXPECT_EQ(ReadUserSection(current).Nick2, "");
}

// The default profile does not exist yet, so an attempt to copy it onto itself would have no
// source to read. No error may be reported and the user section must still be written.
TEST_F(ConnectionDialogTest, SaveAsUnderItsOwnNameOnlyWritesTheUserSection) {
  Shown s;
  Fill(s.Dialog);
  Prompts.SaveAnswers.push_back(s.Dialog.FProfileFile);
  s.Dialog.SaveProfileBtn->click();
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection("").Nick1, "grace");
  EXPECT_TRUE(Errors.empty());
  EXPECT_TRUE(s.Dialog.isVisible()) << "saving does not close the dialog";
}

TEST_F(ConnectionDialogTest, FailedSaveAsReportsTheErrorAndKeepsTheOldProfile) {
  Shown s;
  Fill(s.Dialog);
  Prompts.SaveAnswers.push_back(s.Dialog.FProfileFile);
  s.Dialog.SaveProfileBtn->click();  // the default profile now exists
  const std::string before = s.Dialog.FProfileFile;

  // This folder is never created, so writing there has to fail.
  Prompts.SaveAnswers.push_back(Folder() + "missing folder/p.ini");
  s.Dialog.SaveProfileBtn->click();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("missing folder/p.ini"), std::string::npos) << Errors[0];
  // The new name is taken only after a successful save. Had it been taken earlier, the next
  // Connect would work on a profile that was never written.
  EXPECT_EQ(s.Dialog.FProfileFile, before);
  EXPECT_EQ(Text(s.Dialog.ProfileNameStatic), before);
}

TEST_F(ConnectionDialogTest, SaveAsOntoAnExistingProfileOnAFullDiskReportsItAndLeavesThatProfileWhole) {
  const std::string target = Folder() + "other.ini";
  const std::string old = "[User]\nNick1=other\n[AutoExec]\nautoCount=1\nauto1=/JOIN #other\n";
  WriteFileBytes(target, old);
  Shown s;
  Fill(s.Dialog);
  const std::string before = s.Dialog.FProfileFile;
  Prompts.SaveAnswers.push_back(target);
  {
    // The simulated shortage lasts only as long as this block, so the checks and the second save
    // below run with room on the disk again.
    test::FullDisk full(100);
    s.Dialog.SaveProfileBtn->click();
  }
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "Cannot write file " + target);
  // Compared byte for byte: a target that was emptied or half written before the failure would
  // lose the user's other profile.
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(s.Dialog.FProfileFile, before);

  // With room on the disk the same save goes through.
  Prompts.SaveAnswers.push_back(target);
  s.Dialog.SaveProfileBtn->click();
  EXPECT_EQ(s.Dialog.FProfileFile, target);
  ResetProfileCache();
  EXPECT_EQ(ReadUserSection(target).Nick1, "grace");
}

}  // namespace
}  // namespace vemba
