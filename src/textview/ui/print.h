#pragma once
// TPrintObject: a page layout over the platform's printer that works in
// inches: margins, a body area with automatic page breaks, five header and
// five footer lines with their own fonts and alignment, optional frames
// around header and footer, and a page-number line. A view's printout
// (TTextScroller::Print) and the bio pages print through it.

#include "platform/fontstyle.h"

#include <QFont>

#include <array>
#include <memory>
#include <string>

class QImage;
class QPainter;
class QPrinter;

namespace vemba {

class TPrintObject {
 public:
  enum TAlignment { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };
  static constexpr std::size_t MaxLineText = 240;
  static constexpr std::size_t MaxFontName = 80;

  explicit TPrintObject(QPrinter& Printer);
  ~TPrintObject();
  TPrintObject(const TPrintObject&) = delete;
  TPrintObject& operator=(const TPrintObject&) = delete;

  // Starts the document (or, with MeasureOnly, only reads the metrics: no
  // page is produced); margins at the unprintable edges, headers, footers
  // and page number cleared, frames off, indent 0, automatic page break on.
  void BeginJob(bool MeasureOnly = false);
  // Prints the last page's headers, footers and page number and ends the document.
  void EndJob();
  void CancelJob();
  bool Active() const { return FActive; }

  void SetMargins(double Top, double Bottom, double Left, double Right);
  void SetBodyArea(double Top, double Bottom);
  void RewindToBodyTop();
  void SetAutoPageBreak(bool On) { FAutoPageBreak = On; }
  void SetIndent(double Inches) { FIndent = Inches; }
  void SelectFont(const std::string& Name, int Size, TFontStyles Style);
  const QFont& Font() const { return FFont; }
  double LineHeightInches() const;
  int LinesOnPage() const;
  // Y above -0.01: absolute inches; -1: the next line; -2: the current
  // line again. X at or above 0: inches from the paper's left edge, else
  // the left margin.
  void WriteText(const std::string& Text, double Y, double X = -1);
  void WriteTextRight(const std::string& Text, double Y);
  void WriteTextCentred(const std::string& Text, double Y);
  void StartNewPage();
  // Index 1..5; others are ignored.
  void SetHeaderLine(int Index, const std::string& Text, double Y, int Alignment, const std::string& FontName,
                     int FontSize, TFontStyles FontStyle);
  void SetFooterLine(int Index, const std::string& Text, double Y, int Alignment, const std::string& FontName,
                     int FontSize, TFontStyles FontStyle);
  void SetHeaderFrame(bool Enabled, int LineWidth, int Shade, double Top, double Left, double Bottom,
                      double Right);
  void SetFooterFrame(bool Enabled, int LineWidth, int Shade, double Top, double Left, double Bottom,
                      double Right);
  // Format holds one "%d" for the page number.
  void SetPageNumberLine(const std::string& Format, int Alignment, double Y, const std::string& FontName,
                         int FontSize, TFontStyles FontStyle);
  void DrawFrame(int LineWidth, double Top, double Left, double Bottom, double Right);
  void DrawShadedFrame(int LineWidth, double Top, double Left, double Bottom, double Right, int Shade);
  // Image stretched into the box of Width by Height inches at Left, Top.
  void DrawImage(const QImage& Image, double Top, double Left, double Width, double Height);

  // Dots per inch across and down; the physical page in dots; the
  // unprintable edges (left, top, right, bottom) in dots.
  void GetResolution(int& X, int& Y) const;
  void GetPrintableSize(int& Width, int& Height) const;
  void GetUnprintableEdges(int& Left, int& Top, int& Right, int& Bottom) const;
  double PageHeightInches() const;
  // The width between the margins, in dots.
  int BodyWidthDots() const;
  int PageNumber() const { return FPage; }
  QPrinter& Printer() { return FPrinter; }

 private:
  struct TTextLine {
    std::string Text;
    double Y = 0;
    int Alignment = AlignLeft;
    std::string FontName;
    int FontSize = 10;
    TFontStyles FontStyle = 0;
  };
  struct TFrame {
    bool Enabled = false;
    int LineWidth = 1, Shade = 0;
    double Top = 0, Left = 0, Bottom = 0, Right = 0;
  };
  void ReadMetrics();
  int XDots(double Inches) const { return static_cast<int>(Inches * FDpiX); }
  int YDots(double Inches) const { return static_cast<int>(Inches * FDpiY); }
  int LineHeightDots() const;
  void DrawAt(const std::string& Text, int X, int Y);
  void WriteAligned(const TTextLine& Line);
  void PrintPageDecorations();

  QPrinter& FPrinter;
  std::unique_ptr<QPainter> FPainter;
  bool FActive = false;
  bool FMeasureOnly = false;
  int FDpiX = 72, FDpiY = 72;
  int FPageWidth = 0, FPageHeight = 0;
  int FEdgeLeft = 0, FEdgeTop = 0, FEdgeRight = 0, FEdgeBottom = 0;
  int FMarginTop = 0, FMarginBottom = 0, FMarginLeft = 0, FMarginRight = 0;
  double FBodyTop = 0, FBodyBottom = 0;
  int FLinePos = 0;  // dots from the paper's top edge
  bool FAutoPageBreak = true;
  double FIndent = 0;
  std::array<TTextLine, 5> FHeaders, FFooters;
  TFrame FHeaderFrame, FFooterFrame;
  TTextLine FPageNumberLine;
  QFont FFont;
  int FPage = 1;
};

}  // namespace vemba
