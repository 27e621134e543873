/*
 * Tests the numbered start-up commands in the AutoExec section of a profile, first through the
 * load, save and check functions and then through the form that edits them. Profile reads go
 * through a cache, so ResetProfileCache has to come between writing the file directly and reading
 * it through the profile functions. The form tests reuse the same file and hold the form in a
 * QPointer, which turns null once the form is deleted.
 */
#include "server/autoexec.h"
#include "server/ui/autoexec.h"

#include "foundation/utils.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "support/recording_help.h"
#include "support/test_support.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vemba {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;
TStringList Lines(std::initializer_list<const char*> l) {
  TStringList s;
  for (const char* x : l) s.Add(x);
  return s;
}

class AutoExecTest : public ::testing::Test {
 protected:
  std::string File = ProgramFolder() + "autoexec-profile.ini";
  void SetUp() override {
    std::filesystem::remove(File);
    ResetProfileCache();
  }
  // The cache outlives the fixture, so it is dropped here to keep this profile's contents out of
  // the next test.
  void TearDown() override { ResetProfileCache(); }
  // Drops the cache first, so the result shows what is on disk and not what a save left in memory.
  std::vector<std::string> Read() {
    ResetProfileCache();
    TStringList l;
    LoadAutoExec(File, l);
    return l.ToVector();
  }
};

// The count bounds the numbers that are read. With autoCount=3 and no auto2, numbers 1 and 3 give
// two commands; with autoCount=2, auto3 is ignored although it exists. A count that is missing,
// negative or not a number gives an empty list.
TEST_F(AutoExecTest, ReadFollowsTheCountAndSkipsMissingAndEmptyKeys) {
  struct Case {
    const char* Section;
    std::vector<std::string> Expected;
  } cases[] = {
      {"autoCount=3\nauto1=/JOIN #a\nauto3=/JOIN #c\n", {"/JOIN #a", "/JOIN #c"}},
      {"autoCount=2\nauto1=/a\nauto2=/b\nauto3=/c\n", {"/a", "/b"}},
      {"autoCount=3\nauto1=/a\nauto2=\nauto3=/c\n", {"/a", "/c"}},
      {"autoCount=x\nauto1=/a\n", {}},
      {"autoCount=-4\nauto1=/a\n", {}},
      {"auto1=/a\n", {}},
      // Keys without regard to case, numbers without leading zeros.
      {"AUTOCOUNT=2\nAUTO1=/a\nauto02=/zero\nAuto2=/b\n", {"/a", "/b"}},
      // The first of two equal keys wins.
      {"autoCount=1\nauto1=/first\nauto1=/second\n", {"/first"}},
  };
  for (const Case& c : cases) {
    WriteFileBytes(File, std::string("[AutoExec]\n") + c.Section);
    EXPECT_EQ(Read(), c.Expected) << c.Section;
  }
}

TEST_F(AutoExecTest, ADamagedHugeCountCostsNothing) {
  // Looking up two thousand million numbers one by one would take far too long, so the loader has
  // to work from the keys that exist. The number 1999999999 is still within the count, so its
  // command must be found as well.
  WriteFileBytes(File, "[AutoExec]\nautoCount=2000000000\nauto1=/a\nauto1999999999=/far\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Read(), (std::vector<std::string>{"/a", "/far"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(AutoExecTest, WriteDropsEmptyLinesAndClosesTheNumbering) {
  WriteFileBytes(
      File,
      "[AutoExec]\nautoCount=4\nauto1=/old1\nauto2=/old2\nauto3=/old3\nauto4=/old4\n[User]\nNick1=me\n");
  // The save has to see the four old keys just written to disk, not an earlier cached state.
  ResetProfileCache();
  // The empty line takes no number: "/JOIN #b" becomes auto2 and the count is 2, not 3.
  SaveAutoExec(File, Lines({"/JOIN #a", "", "/JOIN #b"}));
  ResetProfileCache();
  EXPECT_EQ(ReadProfileString(File, "AutoExec", "auto1", ""), "/JOIN #a");
  EXPECT_EQ(ReadProfileString(File, "AutoExec", "auto2", ""), "/JOIN #b");
  EXPECT_EQ(ReadProfileString(File, "AutoExec", "autoCount", ""), "2");
  // The default "gone" tells an erased key from one left with an empty value; a default of ""
  // would hide the difference.
  EXPECT_EQ(ReadProfileString(File, "AutoExec", "auto3", "gone"), "gone") << "the old keys are erased";
  EXPECT_EQ(ReadProfileString(File, "User", "Nick1", ""), "me");
  struct stat st {};
  ASSERT_EQ(::stat(File.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a profile holds the server password";
}

TEST_F(AutoExecTest, AnEmptyListLeavesTheCountAlone) {
  SaveAutoExec(File, Lines({"", ""}));
  ResetProfileCache();
  TStringList keys;
  TIniFile(File).ReadSection("AutoExec", keys);
  // The count is the sole key left in the section: two empty lines store no command but still
  // write autoCount=0.
  EXPECT_EQ(keys.ToVector(), (std::vector<std::string>{"autoCount"}));
  EXPECT_EQ(ReadProfileString(File, "AutoExec", "autoCount", ""), "0");
}

TEST_F(AutoExecTest, LinesThatWouldNotReadBackWholeAreNamed) {
  // The limit is inclusive: 79 characters pass and 80 are refused. Empty lines count towards the
  // reported number, so it matches the line in the memo.
  EXPECT_EQ(CheckProfileLines(Lines({"/a", std::string(79, 'x').c_str()})), "");
  EXPECT_EQ(CheckProfileLines(Lines({"/a", "", std::string(80, 'x').c_str()})),
            "Line 3 is longer than 79 characters");
}

class AutoExecFormTest : public AutoExecTest {
 protected:
  test::ScriptedPrompts Prompts;
  QWidget Owner;
  // The form belongs to Owner, which is declared after Prompts and so destroyed before it; a form
  // still open at the end of a test goes while Prompts is alive.
  QPointer<TAutoExecForm> Open() { return TAutoExecForm::CreateWithFile(&Owner, File); }
  // The form may still exist when the click or close returns, so this waits up to 2000 ms for the
  // pointer to turn null.
  static bool Gone(const QPointer<TAutoExecForm>& f) {
    return test::WaitUntil([&] { return f.isNull(); }, 2000);
  }
};

TEST_F(AutoExecFormTest, OpensShownWithTheStoredCommands) {
  WriteFileBytes(File, "[AutoExec]\nautoCount=3\nauto1=/JOIN #a\nauto3=/MODE me +i\n");
  ResetProfileCache();
  QPointer<TAutoExecForm> f = Open();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->windowTitle().toStdString(), "IRC Autoexec");
  EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(f->Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  // The missing auto2 leaves no blank line in the memo.
  EXPECT_EQ(f->Memo->toPlainText().toStdString(), "/JOIN #a\n/MODE me +i");
  EXPECT_EQ(f->FileName(), File);
  f->close();
}

TEST_F(AutoExecFormTest, SaveStoresTheMemoAndReleasesTheForm) {
  QPointer<TAutoExecForm> f = Open();
  f->Memo->setPlainText("/JOIN #a\n\n/JOIN #b\n");
  f->SaveBtn->click();
  EXPECT_TRUE(Gone(f));
  EXPECT_EQ(Read(), (std::vector<std::string>{"/JOIN #a", "/JOIN #b"}));
  EXPECT_EQ(ReadProfileString(File, "AutoExec", "autoCount", ""), "2");
}

TEST_F(AutoExecFormTest, CancelEscapeTheCloseBoxAndTheOwnerClosingDiscardTheEdits) {
  WriteFileBytes(File, "[AutoExec]\nautoCount=1\nauto1=/kept\n");
  // Comparing raw bytes also catches a rewrite that stores the same commands in a different
  // layout.
  const std::string before = ReadFileBytes(File);
  enum How { Cancel, Escape, CloseBox, OwnerGone };
  for (How how : {Cancel, Escape, CloseBox, OwnerGone}) {
    ResetProfileCache();
    // Each round needs an owner of its own, because the last one destroys it.
    auto owner = std::make_unique<QWidget>();
    QPointer<TAutoExecForm> f = TAutoExecForm::CreateWithFile(owner.get(), File);
    f->Memo->setPlainText("/changed");
    if (how == Cancel) {
      f->CancelBtn->click();
    } else if (how == Escape) {
      // Pressed while typing in the memo, as a user would.
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(f->Memo, &esc);
    } else if (how == CloseBox) {
      f->close();
    } else {
      owner.reset();
    }
    EXPECT_TRUE(Gone(f)) << how;
    EXPECT_EQ(ReadFileBytes(File), before) << how;
  }
}

TEST_F(AutoExecFormTest, ALineTooLongIsRefusedAndTheEditorStays) {
  WriteFileBytes(File, "[AutoExec]\nautoCount=1\nauto1=/kept\n");
  const std::string before = ReadFileBytes(File);
  ResetProfileCache();
  QPointer<TAutoExecForm> f = Open();
  // The slash and 79 letters make 80 characters, one over the limit, on the second line.
  f->Memo->setPlainText(QString("/ok\n/") + QString(79, QLatin1Char('x')));
  f->SaveBtn->click();
  // Gives a deletion that was only scheduled by the click time to happen; without this the null
  // check could pass too early.
  test::PumpFor(50);
  ASSERT_FALSE(f.isNull());
  EXPECT_TRUE(f->isVisible());
  ASSERT_EQ(Prompts.Boxes.size(), 1u);
  EXPECT_EQ(Prompts.Boxes[0].Text, "Line 2 is longer than 79 characters");
  EXPECT_EQ(ReadFileBytes(File), before);
  f->close();
}

TEST_F(AutoExecFormTest, TwoEditorsOnOneProfileTheLastSavedDecides) {
  QPointer<TAutoExecForm> a = Open();
  QPointer<TAutoExecForm> b = Open();
  a->Memo->setPlainText("/from a");
  b->Memo->setPlainText("/from b\n/second");
  // The form saved first has two lines and the one saved last has one. Reading back just "/from a"
  // shows that the later save replaces the whole list and erases auto2, with no merging.
  b->SaveBtn->click();
  a->SaveBtn->click();
  EXPECT_TRUE(Gone(a) && Gone(b));
  EXPECT_EQ(Read(), (std::vector<std::string>{"/from a"}));
}

TEST_F(AutoExecFormTest, HelpOpensContext55) {
  // Created before the click so that it is in place to record the requested context.
  test::RecordingHelp help;
  QPointer<TAutoExecForm> f = Open();
  f->HelpBtn->click();
  EXPECT_EQ(help.Contexts, std::vector<int>{55});
  EXPECT_TRUE(Prompts.Boxes.empty());
  f->close();
}

}  // namespace
}  // namespace vemba
