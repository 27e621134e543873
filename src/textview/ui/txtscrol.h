#pragma once
// TTextScroller: the owner-drawn chat text pane. The line model
// (textview/txtscrol.h) holds the rows; this widget feeds it the wrap width
// and the font, paints the rows that an update asks for, keeps its own
// scroll position, and turns the mouse into selections, copies and clicks
// on web addresses.

#include "textview/print.h"
#include "textview/txtscrol.h"
#include "textview/ui/fontmeasure.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

class QPrinter;

#include <functional>
#include <string>
#include <vector>

namespace vemba {

class TTextScroller;

// The scroll-bar messages of ScrollMessage.
enum : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8
};

// The shortest time between two paints of lines as they arrive (60 Hz).
constexpr int TextFrameMs = 16;

// One of the view's two scroll bars. Positions and ranges are pixels of
// the content; the widget's QScrollBar only shows them.
class TTextScrollerScrollBar {
 public:
  TTextScrollerScrollBar(TTextScroller& Owner, Qt::Orientation Kind) : FOwner(Owner), FKind(Kind) {}
  Qt::Orientation Kind() const { return FKind; }
  int Increment = 8;
  int Margin = 0;
  int Position() const { return FPosition; }
  int Range() const { return FRange; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // max(0, Range - the client extent along the bar).
  int Maximum() const;
  // Clamped to 0..Maximum; the content scrolls by the difference.
  void SetPosition(int Value);
  void SetRange(int Value);
  // Stores both without scrolling the content.
  void SetParams(int Range, int Position);
  void ScrollMessage(int Code, int Thumb);

 private:
  friend class TTextScroller;
  TTextScroller& FOwner;
  Qt::Orientation FKind;
  int FRange = 0, FPosition = 0;
  bool FVisible = true;
  void Sync();
};

// (Sender, Url, AliasList or none)
using TUrlNotifyEvent =
    std::function<void(TTextScroller* Sender, std::string& Url, const std::vector<std::string>* AliasList)>;

class TTextScroller : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TTextScroller(QWidget* Parent = nullptr);
  ~TTextScroller() override;

  // --- lines
  void Add(const std::string& S);
  void AddLine(std::string P);
  void Clear();
  int TextCount() const { return FModel.TextCount(); }
  const std::string& Text(int Index) const { return FModel.Text(Index); }
  const TLineModel& Model() const { return FModel; }
  int MaxLines() const { return FModel.MaxLines(); }
  void SetMaxLines(int N);
  bool UseTimeStamps() const { return FModel.UseTimeStamps; }
  void SetUseTimeStamps(bool Value);
  bool ShowGlyphs() const { return FModel.ShowGlyphs; }
  void SetShowGlyphs(bool Value);
  bool Rewrapping() const { return FModel.Rewrapping; }
  void Rewrap();
  void ScrollToEnd();
  // The clock of the time stamps (tests); local time when empty.
  void SetClock(std::function<std::pair<int, int>()> Clock) { FModel.Clock = std::move(Clock); }

  // --- looks
  void SetTextFont(const QFont& Font);
  const QFont& TextFont() const { return FMeasurer.BaseFont(); }
  int LineHeight() const { return FModel.LineHeight; }
  int TimeStampWidth() const { return FModel.TimeStampWidth; }
  void SetColorScheme(const TColorScheme& Scheme);
  TColorScheme GetColorScheme() const { return FModel.Scheme; }
  // Single draws the sunken client edge.
  bool BorderSingle() const { return FBorderSingle; }
  void SetBorderSingle(bool Value);

  // --- scrolling
  TTextScrollerScrollBar& VertScrollBar() { return FVert; }
  TTextScrollerScrollBar& HorzScrollBar() { return FHorz; }
  const TTextScrollerScrollBar& VertScrollBar() const { return FVert; }

  // --- selection and the mouse
  virtual void BeginSelection(int X, int Y);
  virtual void ExtendSelection(int X, int Y);
  virtual void EndSelection();
  void CopySelection();
  // The text CopySelection puts on the clipboard.
  QString SelectionText() const;
  std::string WordAtPoint(int X, int Y) const;
  bool Selecting() const { return FSelecting; }
  const TSelection& Selection() const { return FSelection; }

  // --- printing (print.cpp): the view's text laid out by TPrintObject,
  // titled with Caption; the printer as the print dialog left it.
  void Print(const std::string& Caption, const TPrintRange& Range, QPrinter& Printer);
  int GetPrintPageCount(QPrinter& Printer) const;

  TUrlNotifyEvent OnURLClick;
  std::function<void(TTextScroller* Sender)> OnResize;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;

 private:
  friend class TTextScrollerScrollBar;
  enum class TCursorKind { Default, Hand, IBeam, Wait };

  TLineModel FModel;
  TFontMeasurer FMeasurer;
  TTextScrollerScrollBar FVert{*this, Qt::Vertical};
  TTextScrollerScrollBar FHorz{*this, Qt::Horizontal};
  TSelection FSelection;
  bool FSelecting = false;
  bool FBorderSingle = true;
  bool FSyncing = false;        // scroll bars being set by us
  bool FUpdatePending = false;  // a repaint is on its way
  // Lines that arrive within a frame of the last paint are shown by one
  // paint at the frame's end, so a burst paints once per frame, not once
  // per read. While the timer runs the screen lags the model.
  QElapsedTimer FLastPaint;
  QTimer FFrameTimer;
  TCursorKind FCursor = TCursorKind::Default;
  QSize FLastSize;
  int FScrollBarExtent = -1;

  int ClientExtent(Qt::Orientation Kind) const;
  int LineAt(int Y) const;
  void UpdateWrapWidth();
  void UpdateVertRange();
  void ScrollContent(Qt::Orientation Kind, int Delta);
  void UpdateRows(int First, int Last);
  bool HoldForFrame();
  void UpdateAll();
  void SetCursorKind(TCursorKind Kind);
  void ReleaseLeft(int X, int Y, bool Ctrl);
  void PaintLines(QPainter& P, const QRect& Rect);
  void PaintRow(QPainter& P, int Row, int Y);
};

}  // namespace vemba
