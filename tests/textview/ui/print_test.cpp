// A text view printed offscreen to PDF: the whole view, a selection and a
// page range, read back with pdfinfo and pdftotext.

#include "textview/ui/print.h"
#include "textview/ui/txtscrol.h"

#include "support/test_support.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace vemba {
namespace {

// Returns what the program wrote to its standard output. A program that does not start, or is
// still running after 20 seconds, gives an empty string, which PdfPages reports as -1.
std::string Run(const QString& Program, const QStringList& Args) {
  QProcess p;
  p.start(Program, Args);
  if (!p.waitForFinished(20000)) return {};
  return p.readAllStandardOutput().toStdString();
}

int PdfPages(const QString& File) {
  const std::string info = Run(QStringLiteral("pdfinfo"), {File});
  const std::size_t at = info.find("Pages:");
  // The 6 skips the label itself; stoi then passes over the blanks before the number and stops at
  // the first character after it.
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The layout option keeps the pieces of a printed row together on one text line, which the
// searches for a stamp followed by its message need. The last dash sends the text to standard
// output, where Run picks it up.
std::string PdfText(const QString& File) {
  return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
}

struct PrintTest : ::testing::Test {
  QTemporaryDir dir;
  QPrinter printer{QPrinter::HighResolution};
  TTextScroller view;
  QString file;
  PrintTest() {
    // A fixed clock makes each stamp read 12:34, so the tests can search for it literally.
    view.SetClock([] { return std::pair<int, int>{12, 34}; });
    view.resize(800, 400);
    // The limit is well above the 200 lines the tests add, so no line is trimmed and message
    // numbers match row numbers.
    view.SetMaxLines(1024);
    view.show();
    QApplication::processEvents();
    file = dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
  }
  // Skipping in SetUp keeps the test body from running at all where the tool is not installed.
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "no pdfinfo";
  }
  void AddLines(int Count) {
    for (int i = 1; i <= Count; ++i) {
      char buf[40];
      // The literal is split after the second code because a hex escape takes as many hex digits
      // as follow, and the b of "bold" is one. Three-digit numbers with a space behind them let a
      // search hit exactly one message.
      std::snprintf(buf, sizeof buf,
                    "\x10message %03d \x02"
                    "bold\x02",
                    i);
      view.Add(buf);
    }
  }
  // The lines one page of the printout holds, by the layout's own arithmetic.
  int LinesPerPage() {
    // A printer of its own keeps the fixture's printer and output file out of the measurement, and
    // the job is cancelled once the count is known.
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    TPrintObject job(probe);
    job.BeginJob(true);
    // Font, margins and body area must agree with those Print uses, and must be set before
    // LinesOnPage is asked; otherwise the page counts expected by the tests would be off.
    job.SelectFont("Arial", 9, 0);
    job.SetMargins(0.5, 0.5, 0.5, 0.5);
    job.SetBodyArea(1.0, job.PageHeightInches() - 1.0);
    const int n = job.LinesOnPage();
    job.CancelJob();
    return n;
  }
};

TEST_F(PrintTest, AWholeViewOf200LinesPrintsThePagesItsCountSays) {
  AddLines(200);
  ASSERT_EQ(view.TextCount(), 200);
  const int perPage = LinesPerPage();
  ASSERT_GT(perPage, 10);
  // Division rounded up, as a partly filled last page still counts: with 60 lines a page, 259 / 60
  // gives 4.
  const int expected = (200 + perPage - 1) / perPage;
  EXPECT_EQ(view.GetPrintPageCount(printer), expected);
  view.Print("irc.test.local on #chan", TPrintRange{}, printer);
  EXPECT_EQ(PdfPages(file), expected);
  const std::string text = PdfText(file);
  EXPECT_NE(text.find("VEMBA IRC LOG - "), std::string::npos);
  EXPECT_NE(text.find("irc.test.local on #chan"), std::string::npos);
  EXPECT_NE(text.find("*** 12:34 message 001 bold"), std::string::npos) << text.substr(0, 600);
  EXPECT_NE(text.find("*** 12:34 message 200 bold"), std::string::npos);
  EXPECT_NE(text.find("Page: " + std::to_string(expected)), std::string::npos);
  EXPECT_EQ(text.find('\x02'), std::string::npos) << "no in-line code on paper";
}

TEST_F(PrintTest, APageRangePrintsOnlyItsLines) {
  AddLines(200);
  const int perPage = LinesPerPage();
  view.Print("caption", TPrintRange{TPrintRange::Pages, 2, 2}, printer);
  EXPECT_EQ(PdfPages(file), 1);
  const std::string text = PdfText(file);
  char first[32], last[32], before[32], after[32];
  // With 60 lines a page, page two would hold messages 061 to 120, and 060 and 121 are the
  // neighbours that must stay out.
  std::snprintf(first, sizeof first, "message %03d ", perPage + 1);
  std::snprintf(last, sizeof last, "message %03d ", 2 * perPage);
  std::snprintf(before, sizeof before, "message %03d ", perPage);
  std::snprintf(after, sizeof after, "message %03d ", 2 * perPage + 1);
  EXPECT_NE(text.find(first), std::string::npos);
  EXPECT_NE(text.find(last), std::string::npos);
  EXPECT_EQ(text.find(before), std::string::npos);
  EXPECT_EQ(text.find(after), std::string::npos);
  // The footer counts printed pages, so page two of the view, printed alone, is numbered 1.
  EXPECT_NE(text.find("Page: 1"), std::string::npos);
}

TEST_F(PrintTest, ASelectionPrintsTheSelectedLines) {
  AddLines(200);
  // The view is made taller than its 200 rows, so nothing is scrolled off and a y coordinate
  // divided by the line height is the row number.
  view.resize(800, view.LineHeight() * 210);
  QApplication::processEvents();
  // Rows count from 0 and messages from 1: row 9 is message 010 and row 48 is message 049. The
  // half line aims at the middle of the row.
  view.BeginSelection(5, view.LineHeight() * 9 + view.LineHeight() / 2);
  view.ExtendSelection(50, view.LineHeight() * 48 + view.LineHeight() / 2);
  // The view keeps a selection while the button is down.
  ASSERT_TRUE(view.Selection().Active());
  view.Print("caption", TPrintRange{TPrintRange::Selection}, printer);
  EXPECT_EQ(PdfPages(file), 1);
  const std::string text = PdfText(file);
  EXPECT_NE(text.find("message 010 "), std::string::npos);
  EXPECT_NE(text.find("message 049 "), std::string::npos);
  EXPECT_EQ(text.find("message 009 "), std::string::npos);
  EXPECT_EQ(text.find("message 050 "), std::string::npos);
}

TEST_F(PrintTest, AnEmptyViewPrintsOnePageWithItsHeadersAndAMessageWiderThanThePageWraps) {
  EXPECT_EQ(view.GetPrintPageCount(printer), 1);
  view.Print("empty", TPrintRange{}, printer);
  EXPECT_EQ(PdfPages(file), 1);
  std::string text = PdfText(file);
  EXPECT_NE(text.find("VEMBA IRC LOG"), std::string::npos);
  EXPECT_NE(text.find("Page: 1"), std::string::npos);

  std::string wide = "\x10";
  for (int i = 0; i < 60; ++i) wide += "word" + std::to_string(i) + " ";
  view.Add(wide);
  view.Print("wide", TPrintRange{}, printer);
  text = PdfText(file);
  int marks = 0;
  // Only one message was added, so a second mark shows that a wrapped row is printed with the
  // prefix again. Finding word59 afterwards shows that the end of the message was not lost.
  for (std::size_t at = text.find("*** "); at != std::string::npos; at = text.find("*** ", at + 1)) ++marks;
  EXPECT_GE(marks, 2) << text;
  EXPECT_NE(text.find("word59"), std::string::npos);
}

}  // namespace
}  // namespace vemba
