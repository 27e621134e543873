/*
 * Tests the list of profiles loaded at start-up, through the function that reads its file and
 * through the setup form that edits it. The fixture removes the file before and after a test and
 * collects reported exceptions in Errors. Answers for the file dialog and the message box are
 * queued in Prompts, so an answer has to be pushed before the click that uses it. After the clicks
 * the tests compare the entries in the form, whether it is still visible and the raw bytes on
 * disk.
 */
#include "server/autoconn.h"
#include "server/ui/autoconn.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "support/test_support.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vemba {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

class AutoConnTest : public ::testing::Test {
 protected:
  test::ScriptedPrompts Prompts;
  std::vector<std::string> Errors;
  const std::string File = ProgramFolder() + "autoconn.irc";

  void SetUp() override {
    // remove_all accepts a missing path and also clears a folder of that name, which the file
    // error test puts there.
    std::filesystem::remove_all(File);
    SetExceptionHandler([this](const std::string& m) { Errors.push_back(m); });
  }
  void TearDown() override {
    // The handler captures this fixture, so it has to be unset before the fixture is destroyed; an
    // exception reported later would otherwise call into a dead object.
    SetExceptionHandler(nullptr);
    std::filesystem::remove_all(File);
  }
  static std::vector<std::string> Entries(const TAutoConnSetupForm& f) {
    std::vector<std::string> e;
    for (int i = 0; i < f.ProfileListBox->count(); ++i) e.push_back(f.Entry(i));
    return e;
  }
};

TEST_F(AutoConnTest, StartUpTakesEveryNonEmptyLineWhole) {
  // Emptiness is judged without trimming: the line of two blanks is kept while the truly empty one
  // is dropped. The first path ends in CR LF and the second in a bare LF, and neither ending may
  // stay in the entry.
  WriteFileBytes(File, "/home/u/My Profiles/Work.INI\r\n\r\n/home/u/irc.ini\n  \r\n");
  TStringList profiles;
  ReadAutoConnProfiles(File, profiles);
  EXPECT_EQ(profiles.ToVector(),
            (std::vector<std::string>{"/home/u/My Profiles/Work.INI", "/home/u/irc.ini", "  "}));
  std::filesystem::remove(File);
  // The list still holds three entries from the first read, so a count of 0 proves that a missing
  // file clears it.
  ReadAutoConnProfiles(File, profiles);
  EXPECT_EQ(profiles.Count(), 0);
  EXPECT_EQ(AutoConnFileName(), File);
}

TEST_F(AutoConnTest, OpensWithTheListedProfilesInFileOrder) {
  // The byte E9 on its own is not valid UTF-8, so this name checks that entries pass through the
  // widget and back without losing bytes.
  WriteFileBytes(File, "/p/b.ini\r\n/p/A Profile.ini\r\n/p/caf\xE9.ini\r\n");
  TAutoConnSetupForm f;
  EXPECT_EQ(f.windowTitle().toStdString(), "Auto-Connections Setup");
  EXPECT_EQ(f.Label1->text().toStdString(), "Auto load profiles on startup");
  EXPECT_EQ(Entries(f), (std::vector<std::string>{"/p/b.ini", "/p/A Profile.ini", "/p/caf\xE9.ini"}));
  EXPECT_FALSE(f.Changed());
  EXPECT_EQ(f.FileName(), File);
}

TEST_F(AutoConnTest, ClosingWithoutChangesNeitherAsksNorWrites) {
  {
    TAutoConnSetupForm f;
    f.show();
    f.CloseBtn->click();
    EXPECT_FALSE(f.isVisible());
  }
  // Closing an untouched form must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(File));
  WriteFileBytes(File, "/p/a.ini\r\n");
  {
    TAutoConnSetupForm f;
    f.show();
    f.DelBtn->click();  // no selection: nothing happens
    f.CloseBtn->click();
    EXPECT_FALSE(f.isVisible());
  }
  EXPECT_TRUE(Prompts.Boxes.empty());
  EXPECT_EQ(ReadFileBytes(File), "/p/a.ini\r\n");
}

TEST_F(AutoConnTest, AddedProfilesKeepTheirCaseAndBlanksAndYesWritesThemWithCrLf) {
  WriteFileBytes(File, "/p/first.ini\r\n");
  TAutoConnSetupForm f;
  f.show();
  Prompts.OpenAnswers.push_back({"/home/u/My Profiles/Work.INI"});
  f.Addbtn->click();
  Prompts.OpenAnswers.push_back({"/p/first.ini"});  // duplicates are allowed
  f.Addbtn->click();
  // Both queued answers are used up by now, and an empty queue counts as a cancel.
  f.Addbtn->click();  // the dialog cancelled: nothing added
  EXPECT_TRUE(f.Changed());
  Prompts.BoxAnswers.push_back(IDYES);
  f.CloseBtn->click();
  EXPECT_FALSE(f.isVisible());
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Save startup connection settings?");
  // The low four bits of the flags hold the button set; the mask drops icon and default button
  // bits.
  EXPECT_EQ(Prompts.Boxes[0].Flags & 0xF, unsigned(MB_YESNOCANCEL));
  EXPECT_EQ(ReadFileBytes(File), "/p/first.ini\r\n/home/u/My Profiles/Work.INI\r\n/p/first.ini\r\n");
}

TEST_F(AutoConnTest, CancelKeepsTheEditorOpenAndNoDiscards) {
  TAutoConnSetupForm f;
  f.show();
  Prompts.OpenAnswers.push_back({"/p/new.ini"});
  f.Addbtn->click();
  Prompts.BoxAnswers.push_back(IDCANCEL);
  f.CloseBtn->click();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(Entries(f), (std::vector<std::string>{"/p/new.ini"}));
  EXPECT_FALSE(std::filesystem::exists(File));

  Prompts.BoxAnswers.push_back(IDNO);
  f.CloseBtn->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(std::filesystem::exists(File));
}

TEST_F(AutoConnTest, RemovingTheSelectedEntryIsAChange) {
  WriteFileBytes(File, "/p/a.ini\r\n/p/b.ini\r\n/p/c.ini\r\n");
  TAutoConnSetupForm f;
  f.show();
  // Rows count from 0, so this selects /p/b.ini.
  f.ProfileListBox->setCurrentRow(1);
  f.DelBtn->click();
  EXPECT_EQ(Entries(f), (std::vector<std::string>{"/p/a.ini", "/p/c.ini"}));
  EXPECT_TRUE(f.Changed());
  Prompts.BoxAnswers.push_back(IDYES);
  f.close();  // the close box asks as well
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(ReadFileBytes(File), "/p/a.ini\r\n/p/c.ini\r\n");
}

TEST_F(AutoConnTest, ANameWithALineBreakIsRefused) {
  TAutoConnSetupForm f;
  f.show();
  // The file stores one path per line, so this name would read back as two entries.
  Prompts.OpenAnswers.push_back({"/p/two\nlines.ini"});
  f.Addbtn->click();
  EXPECT_EQ(f.ProfileListBox->count(), 0);
  EXPECT_FALSE(f.Changed());
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_NE(Prompts.Boxes[0].Text.find("line break"), std::string::npos);
  f.CloseBtn->click();
  EXPECT_FALSE(f.isVisible());
}

TEST_F(AutoConnTest, AFileErrorIsReportedAndAFailedWriteKeepsTheEditorOpen) {
  std::filesystem::create_directory(File);  // a folder in the file's place
  TAutoConnSetupForm f;
  f.show();
  ASSERT_EQ(Errors.size(), 1u) << "reading it fails";
  Prompts.OpenAnswers.push_back({"/p/a.ini"});
  f.Addbtn->click();
  Prompts.BoxAnswers.push_back(IDYES);
  f.CloseBtn->click();
  EXPECT_EQ(Errors.size(), 2u) << "writing it fails";
  // The failed write leaves the form changed, so the next close asks again and No can discard the
  // entry.
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(Entries(f), (std::vector<std::string>{"/p/a.ini"}));
  Prompts.BoxAnswers.push_back(IDNO);
  f.CloseBtn->click();
  EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace vemba
