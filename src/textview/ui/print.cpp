/*
 * Drives a print job on a QPrinter and prints the view's text through it. A job runs from BeginJob
 * to EndJob or CancelJob; between them margins, body area and fonts are set and text is written at
 * a line position kept in printer dots, while callers give inches. Headers, footers and the page
 * number are stored and drawn when a page ends. A measure-only job has no painter, so the same
 * layout code can count pages without output. Print and GetPrintPageCount share BeginViewJob and
 * PrintedLines, so both work from the same layout.
 */
#include "textview/ui/print.h"

#include "platform/text.h"
#include "textview/print.h"
#include "textview/ui/txtscrol.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>

namespace vemba {
namespace {

QFont MakeFont(const std::string& Name, int Size, TFontStyles Style) {
  QFont f(QString::fromStdString(Name.substr(0, TPrintObject::MaxFontName)));
  f.setPointSize(std::max(Size, 1));
  f.setBold(Style & fsBold);
  f.setItalic(Style & fsItalic);
  f.setUnderline(Style & fsUnderline);
  f.setStrikeOut(Style & fsStrikeOut);
  return f;
}

QString Shown(const std::string& Text) { return DisplayText(Text); }

}  // namespace

TPrintObject::TPrintObject(QPrinter& Printer) : FPrinter(Printer) { FFont = MakeFont("Arial", 10, 0); }

TPrintObject::~TPrintObject() {
  // A job left open, for instance by an exception, is aborted here, not finished.
  if (FActive) CancelJob();
}

void TPrintObject::ReadMetrics() {
  FDpiX = std::max(FPrinter.logicalDpiX(), 1);
  FDpiY = std::max(FPrinter.logicalDpiY(), 1);
  const QRectF paper = FPrinter.paperRect(QPrinter::DevicePixel);
  const QRectF page = FPrinter.pageRect(QPrinter::DevicePixel);
  FPageWidth = static_cast<int>(paper.width());
  FPageHeight = static_cast<int>(paper.height());
  FEdgeLeft = static_cast<int>(page.left() - paper.left());
  FEdgeTop = static_cast<int>(page.top() - paper.top());
  FEdgeRight = std::max(0, static_cast<int>(paper.right() - page.right()));
  FEdgeBottom = std::max(0, static_cast<int>(paper.bottom() - page.bottom()));
}

void TPrintObject::BeginJob(bool MeasureOnly) {
  FMeasureOnly = MeasureOnly;
  // Full-page mode puts the origin at the paper's corner, so margins are added by this class; it
  // is set before ReadMetrics reads the page.
  FPrinter.setFullPage(true);
  if (!MeasureOnly) {
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(&FPrinter)) {
      FPainter.reset();
      throw std::runtime_error("Unable to start the print job");
    }
  }
  // Set after the painter has begun: when begin fails, the exception leaves the job inactive and
  // the destructor has nothing to cancel.
  FActive = true;
  FAutoPageBreak = true;
  ReadMetrics();
  FMarginLeft = FEdgeLeft, FMarginTop = FEdgeTop, FMarginRight = FEdgeRight, FMarginBottom = FEdgeBottom;
  FHeaders = {};
  FFooters = {};
  FHeaderFrame = {};
  FFooterFrame = {};
  FPageNumberLine = {};
  FIndent = 0;
  FLinePos = 0;
  FPage = 1;
  SelectFont("Arial", 10, 0);
}

void TPrintObject::EndJob() {
  if (!FActive) return;
  // StartNewPage decorates the page it leaves, so the last page gets its header and footer here.
  PrintPageDecorations();
  if (FPainter) FPainter->end();
  FPainter.reset();
  FActive = false;
}

void TPrintObject::CancelJob() {
  if (FPainter) {
    // The abort comes before end, which would otherwise complete the job. A measure-only job has
    // no painter and just becomes inactive.
    FPrinter.abort();
    FPainter->end();
  }
  FPainter.reset();
  FActive = false;
}

void TPrintObject::SetMargins(double Top, double Bottom, double Left, double Right) {
  FMarginTop = std::max(YDots(Top), FEdgeTop);
  FMarginBottom = std::max(YDots(Bottom), FEdgeBottom);
  FMarginLeft = std::max(XDots(Left), FEdgeLeft);
  FMarginRight = std::max(XDots(Right), FEdgeRight);
  // Margins that leave no width give way as a pair: on paper 2400 dots wide, 1200 + 1200 falls
  // back to the unprintable edges.
  if (FMarginLeft + FMarginRight >= FPageWidth) FMarginLeft = FEdgeLeft, FMarginRight = FEdgeRight;
  if (FMarginTop + FMarginBottom >= FPageHeight) FMarginTop = FEdgeTop, FMarginBottom = FEdgeBottom;
}

void TPrintObject::SetBodyArea(double Top, double Bottom) {
  FBodyTop = Top;
  FBodyBottom = Bottom;
  // One line above the top, because WriteText moves down before it draws: with the top at 600 dots
  // and lines of 100, this gives 500 and the first line lands on 600.
  FLinePos = YDots(Top) - LineHeightDots();
}

void TPrintObject::RewindToBodyTop() { FLinePos = YDots(FBodyTop); }

void TPrintObject::SelectFont(const std::string& Name, int Size, TFontStyles Style) {
  FFont = MakeFont(Name, Size, Style);
  if (FPainter) FPainter->setFont(FFont);
}

int TPrintObject::LineHeightDots() const {
  QFontMetrics fm(FFont, &FPrinter);
  return std::max(1, fm.height() + fm.leading());
}

double TPrintObject::LineHeightInches() const { return double(LineHeightDots()) / FDpiY; }

// A part of a line is dropped: a body from 600 to 6050 dots holds 54 lines of 100.
int TPrintObject::LinesOnPage() const { return (YDots(FBodyBottom) - YDots(FBodyTop)) / LineHeightDots(); }

double TPrintObject::PageHeightInches() const { return double(FPageHeight) / FDpiY; }

int TPrintObject::BodyWidthDots() const { return FPageWidth - FMarginLeft - FMarginRight - XDots(FIndent); }

void TPrintObject::DrawAt(const std::string& Text, int X, int Y) {
  if (!FPainter) return;
  FPainter->setFont(FFont);
  QFontMetrics fm(FFont, &FPrinter);
  // drawText wants the baseline while Y is the top of the line, so the ascent is added.
  FPainter->drawText(X, Y + fm.ascent(), Shown(Text));
}

void TPrintObject::WriteText(const std::string& Text, double Y, double X) {
  int x = X >= 0 ? XDots(X) : FMarginLeft;
  x += XDots(FIndent);
  const int lh = LineHeightDots();
  // Y at 0 or above is a place on the page, exactly -1 means the next line, and another negative
  // value such as -2 writes on the current line again.
  if (Y > -0.01) {
    FLinePos = YDots(Y);
  } else if (Y == -1) {
    // The next line would end two heights below the present position: with the bottom at 6000 and
    // lines of 100, a position of 5800 still fits and 5900 starts a page. StartNewPage leaves the
    // position one line above the top, so the step that follows is right in both cases.
    if (FAutoPageBreak && FLinePos + 2 * lh > YDots(FBodyBottom)) StartNewPage();
    FLinePos += lh;
  }
  DrawAt(Text, x, FLinePos);
}

void TPrintObject::WriteTextRight(const std::string& Text, double Y) {
  if (Y > -0.01) FLinePos = YDots(Y);
  QFontMetrics fm(FFont, &FPrinter);
  DrawAt(Text, FPageWidth - FMarginRight - fm.horizontalAdvance(Shown(Text)), FLinePos);
}

void TPrintObject::WriteTextCentred(const std::string& Text, double Y) {
  if (Y > -0.01) FLinePos = YDots(Y);
  QFontMetrics fm(FFont, &FPrinter);
  const int body = FPageWidth - FMarginLeft - FMarginRight;
  DrawAt(Text, FMarginLeft + (body - fm.horizontalAdvance(Shown(Text))) / 2, FLinePos);
}

void TPrintObject::StartNewPage() {
  // The decorations belong to the page being left, so they come before newPage and before FPage
  // grows.
  PrintPageDecorations();
  FLinePos = YDots(FBodyTop) - LineHeightDots();
  if (FPainter) FPrinter.newPage();
  ++FPage;
}

void TPrintObject::SetHeaderLine(int Index, const std::string& Text, double Y, int Alignment,
                                 const std::string& FontName, int FontSize, TFontStyles FontStyle) {
  // Slots run from 1 to 5 and another index is ignored. The line is just stored; text set before
  // the page ends still appears on it.
  if (Index < 1 || Index > 5) return;
  FHeaders[static_cast<std::size_t>(Index - 1)] = {Text.substr(0, MaxLineText),     Y,        Alignment,
                                                   FontName.substr(0, MaxFontName), FontSize, FontStyle};
}

void TPrintObject::SetFooterLine(int Index, const std::string& Text, double Y, int Alignment,
                                 const std::string& FontName, int FontSize, TFontStyles FontStyle) {
  if (Index < 1 || Index > 5) return;
  FFooters[static_cast<std::size_t>(Index - 1)] = {Text.substr(0, MaxLineText),     Y,        Alignment,
                                                   FontName.substr(0, MaxFontName), FontSize, FontStyle};
}

void TPrintObject::SetHeaderFrame(bool Enabled, int LineWidth, int Shade, double Top, double Left,
                                  double Bottom, double Right) {
  FHeaderFrame = {Enabled, LineWidth, Shade, Top, Left, Bottom, Right};
}

void TPrintObject::SetFooterFrame(bool Enabled, int LineWidth, int Shade, double Top, double Left,
                                  double Bottom, double Right) {
  FFooterFrame = {Enabled, LineWidth, Shade, Top, Left, Bottom, Right};
}

void TPrintObject::SetPageNumberLine(const std::string& Format, int Alignment, double Y,
                                     const std::string& FontName, int FontSize, TFontStyles FontStyle) {
  FPageNumberLine = {Format.substr(0, MaxLineText),   Y,        Alignment,
                     FontName.substr(0, MaxFontName), FontSize, FontStyle};
}

void TPrintObject::DrawFrame(int LineWidth, double Top, double Left, double Bottom, double Right) {
  DrawShadedFrame(LineWidth, Top, Left, Bottom, Right, 0);
}

void TPrintObject::DrawShadedFrame(int LineWidth, double Top, double Left, double Bottom, double Right,
                                   int Shade) {
  if (!FPainter) return;
  const int g = std::clamp(Shade, 0, 255);
  FPainter->save();
  FPainter->setPen(QPen(Qt::black, std::max(LineWidth, 1)));
  // Shade 0 stands for white and positive values are grey levels, so 1 is nearly black and 255
  // white again. The fill hides what was drawn in the rectangle before.
  FPainter->setBrush(Shade == 0 ? QColor(Qt::white) : QColor(g, g, g));
  FPainter->drawRect(QRect(QPoint(XDots(Left), YDots(Top)), QPoint(XDots(Right), YDots(Bottom))));
  FPainter->restore();
}

void TPrintObject::DrawImage(const QImage& Image, double Top, double Left, double Width, double Height) {
  if (!FPainter || Image.isNull()) return;
  FPainter->drawImage(QRect(XDots(Left), YDots(Top), XDots(Width), YDots(Height)), Image);
}

void TPrintObject::GetResolution(int& X, int& Y) const { X = FDpiX, Y = FDpiY; }
void TPrintObject::GetPrintableSize(int& Width, int& Height) const {
  Width = FPageWidth, Height = FPageHeight;
}
void TPrintObject::GetUnprintableEdges(int& Left, int& Top, int& Right, int& Bottom) const {
  Left = FEdgeLeft, Top = FEdgeTop, Right = FEdgeRight, Bottom = FEdgeBottom;
}

void TPrintObject::WriteAligned(const TTextLine& Line) {
  SelectFont(Line.FontName, Line.FontSize, Line.FontStyle);
  switch (Line.Alignment) {
    case AlignCentre:
      WriteTextCentred(Line.Text, Line.Y);
      break;
    case AlignRight:
      WriteTextRight(Line.Text, Line.Y);
      break;
    default:
      WriteText(Line.Text, Line.Y, -1);
      break;
  }
}

// Headers, footers and the page number of the page that ends; the body's
// font and line position are kept.
void TPrintObject::PrintPageDecorations() {
  const QFont saved = FFont;
  const int savedPos = FLinePos;
  const double savedIndent = FIndent;
  FIndent = 0;
  if (FHeaderFrame.Enabled)
    DrawShadedFrame(FHeaderFrame.LineWidth, FHeaderFrame.Top, FHeaderFrame.Left, FHeaderFrame.Bottom,
                    FHeaderFrame.Right, FHeaderFrame.Shade);
  for (const TTextLine& h : FHeaders)
    if (!h.Text.empty()) WriteAligned(h);
  const bool autoBreak = FAutoPageBreak;
  // A footer with a Y of -1 near the bottom would otherwise start a page, which would call this
  // method again.
  FAutoPageBreak = false;
  if (FFooterFrame.Enabled)
    DrawShadedFrame(FFooterFrame.LineWidth, FFooterFrame.Top, FFooterFrame.Left, FFooterFrame.Bottom,
                    FFooterFrame.Right, FFooterFrame.Shade);
  for (const TTextLine& f : FFooters)
    if (!f.Text.empty()) WriteAligned(f);
  if (!FPageNumberLine.Text.empty()) {
    // Works on a copy, so "%d" is still there for the next page; on page 3 "Page: %d" prints as
    // "Page: 3".
    TTextLine line = FPageNumberLine;
    if (std::size_t p = line.Text.find("%d"); p != std::string::npos)
      line.Text.replace(p, 2, std::to_string(FPage));
    WriteAligned(line);
  }
  FAutoPageBreak = autoBreak;
  FIndent = savedIndent;
  FFont = saved;
  if (FPainter) FPainter->setFont(FFont);
  FLinePos = savedPos;
}

// --- The view's printout ------------------------------------------------------

namespace {

// Widths of the printer font, the measure of the printout's wrapping.
class TPrinterMeasurer final : public TTextMeasurer {
 public:
  TPrinterMeasurer(const QFont& Font, QPaintDevice* Device) : FFont(Font), FDevice(Device) {}
  int CharWidth(char32_t Ch, std::uint8_t Style, std::uint8_t Face) const override {
    (void)Face;
    // Underline is masked out because it adds no width, which leaves four metrics. They are made
    // for the printer, so widths are in the same dots as BodyWidthDots.
    const int index = Style & 3;
    auto& m = FMetrics[static_cast<std::size_t>(index)];
    if (!m) {
      QFont f = FFont;
      f.setBold(Style & fsBold);
      f.setItalic(Style & fsItalic);
      m = std::make_unique<QFontMetrics>(f, FDevice);
    }
    const char32_t ucs[1] = {Ch};
    return m->horizontalAdvance(QString::fromUcs4(ucs, 1));
  }

 private:
  QFont FFont;
  QPaintDevice* FDevice;
  mutable std::array<std::unique_ptr<QFontMetrics>, 4> FMetrics;
};

// The layout both the printout and the page count use.
void BeginViewJob(TPrintObject& Job, const std::string& Caption, bool MeasureOnly) {
  // The name has to be set before BeginJob starts the painter.
  if (!MeasureOnly) Job.Printer().setDocName(QStringLiteral("VEMBA IRC LOG"));
  Job.BeginJob(MeasureOnly);
  // The font comes before SetBodyArea, which uses its line height.
  Job.SelectFont("Arial", 9, 0);
  Job.SetMargins(0.5, 0.5, 0.5, 0.5);
  // On 11-inch paper the body runs from 1.0 to 10.0, clear of the headers at 0.5 and 0.7 and the
  // page number at 10.5.
  Job.SetBodyArea(1.0, Job.PageHeightInches() - 1.0);
  const std::string date =
      QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
  Job.SetHeaderLine(1, "VEMBA IRC LOG - " + date, 0.5, TPrintObject::AlignCentre, "Arial", 10, fsBold);
  Job.SetHeaderLine(2, Caption, 0.7, TPrintObject::AlignCentre, "Arial", 8, 0);
  Job.SetPageNumberLine("Page: %d", TPrintObject::AlignRight, Job.PageHeightInches() - 0.5, "Arial", 9,
                        fsBold);
  Job.SetAutoPageBreak(true);
}

// Every printed line of display lines First..Last.
std::vector<std::string> PrintedLines(const TLineModel& Model, int First, int Last, TPrintObject& Job) {
  TPrinterMeasurer measurer(Job.Font(), &Job.Printer());
  std::vector<std::string> printed;
  // Display lines are joined into logical ones first and then wrapped to the paper, so the
  // window's width does not shape the printout.
  for (const TDisplayLine& line : JoinLogicalLines(Model.Lines(), First, Last))
    for (std::string& piece : WrapForPrinter(line.Text, line.Utf8, Job.BodyWidthDots(), measurer))
      printed.push_back(std::move(piece));
  return printed;
}

}  // namespace

void TTextScroller::Print(const std::string& Caption, const TPrintRange& Range, QPrinter& Printer) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on each way out, also when BeginJob throws.
  struct TRestoreCursor {
    ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  int first = 0, last = TextCount() - 1;
  if (Range.Kind == TPrintRange::Selection && FSelection.Active()) {
    first = std::min(FSelection.StartLine, FSelection.EndLine);
    last = std::max(FSelection.StartLine, FSelection.EndLine);
  }
  TPrintObject job(Printer);
  BeginViewJob(job, Caption, false);
  const int perPage = std::max(job.LinesOnPage(), 1);
  const std::vector<std::string> printed = PrintedLines(FModel, first, last, job);
  auto [begin, end] = Range.Kind == TPrintRange::Pages
                          ? PageLineRange(Range.From, Range.To, perPage, static_cast<int>(printed.size()))
                          : std::pair<int, int>{0, static_cast<int>(printed.size())};
  TPrinterMeasurer measurer(job.Font(), &Printer);
  for (int i = begin; i < end; ++i) {
    const std::string text = PrintedText(printed[static_cast<std::size_t>(i)]);
    // PrintedText's result is wrapped again to the body width. A leading ccContinue byte is
    // removed before writing, and WriteText with -1 takes care of line steps and page breaks.
    for (const std::string& piece : WrapForPrinter(text, IsValidUtf8(text), job.BodyWidthDots(), measurer))
      job.WriteText(!piece.empty() && piece[0] == ccContinue ? piece.substr(1) : piece, -1, -1);
  }
  job.EndJob();
}

int TTextScroller::GetPrintPageCount(QPrinter& Printer) const {
  TPrintObject job(Printer);
  BeginViewJob(job, {}, true);
  const int perPage = std::max(job.LinesOnPage(), 1);
  const int lines = static_cast<int>(PrintedLines(FModel, 0, TextCount() - 1, job).size());
  // Ends the job without decorations; with no painter, nothing has been drawn on the printer.
  job.CancelJob();
  return PrintPageCount(lines, perPage);
}

}  // namespace vemba
