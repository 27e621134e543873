/*
 * Adds lines to the pane, keeps its scroll position in pixels and decides how little of the screen
 * to repaint. Each bar object owns its range and position, and Qt's bars mirror them under
 * FSyncing, so scrollContentsBy reacts only to moves made elsewhere and passes those to
 * SetPosition. Where pixels on screen can be reused they are shifted, but only while
 * FUpdatePending is clear and the frame timer is idle; otherwise the screen lags the model and a
 * full repaint is asked for. Changes that renumber rows must drop or shift the selection too.
 */
#include "textview/ui/txtscrol.h"

#include "platform/messages.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace vemba {

// --- Scroll bars ----------------------------------------------------------

int TTextScrollerScrollBar::Maximum() const { return std::max(0, FRange - FOwner.ClientExtent(FKind)); }

// Only the display changes: a hidden bar keeps its range and position, so scrolling from code
// still works.
void TTextScrollerScrollBar::SetVisible(bool Value) {
  FVisible = Value;
  Qt::ScrollBarPolicy policy = Value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  if (FKind == Qt::Vertical)
    FOwner.setVerticalScrollBarPolicy(policy);
  else
    FOwner.setHorizontalScrollBarPolicy(policy);
}

// The delta is old minus new: going from 100 to 130 gives -30, which moves the pixels up by 30.
void TTextScrollerScrollBar::SetPosition(int Value) {
  Value = std::clamp(Value, 0, Maximum());
  const int delta = FPosition - Value;
  if (delta == 0) return;
  FPosition = Value;
  Sync();
  FOwner.ScrollContent(FKind, delta);
}

void TTextScrollerScrollBar::SetRange(int Value) {
  FRange = std::max(0, Value);
  Sync();
  // A shorter range can leave the old position past the new maximum; this clamps it and scrolls
  // the content by the difference.
  SetPosition(FPosition);
}

// Leaves the screen to the caller. AddLine works out its own pixel shift afterwards, so scrolling
// here as well would move the rows twice.
void TTextScrollerScrollBar::SetParams(int Range, int Position) {
  FRange = std::max(0, Range);
  FPosition = std::clamp(Position, 0, Maximum());
  Sync();
}

// Steps may run past either end, since SetPosition clamps them.
void TTextScrollerScrollBar::ScrollMessage(int Code, int Thumb) {
  const int page = FOwner.ClientExtent(FKind);
  switch (Code) {
    case SB_LINEUP:
      SetPosition(FPosition - Increment);
      break;
    case SB_LINEDOWN:
      SetPosition(FPosition + Increment);
      break;
    case SB_PAGEUP:
      SetPosition(FPosition - page);
      break;
    case SB_PAGEDOWN:
      SetPosition(FPosition + page);
      break;
    case SB_THUMBPOSITION:
      SetPosition(Thumb);
      break;
    case SB_TOP:
      SetPosition(0);
      break;
    case SB_BOTTOM:
      SetPosition(Maximum());
      break;
    default:
      break;  // thumb tracking: the view moves when the thumb is let go
  }
}

void TTextScrollerScrollBar::Sync() {
  QScrollBar* bar = FKind == Qt::Vertical ? FOwner.verticalScrollBar() : FOwner.horizontalScrollBar();
  // Setting the range can show or hide a bar, resize the viewport and re-enter here through
  // resizeEvent. Restoring the earlier value keeps the outer call guarded until it finishes.
  const bool was = FOwner.FSyncing;
  FOwner.FSyncing = true;
  bar->setRange(0, Maximum());
  bar->setPageStep(std::max(1, FOwner.ClientExtent(FKind)));
  bar->setSingleStep(std::max(1, Increment));
  bar->setValue(FPosition);
  FOwner.FSyncing = was;
}

// --- The view -------------------------------------------------------------

TTextScroller::TTextScroller(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The view moves when the thumb is let go, not while it is dragged.
  verticalScrollBar()->setTracking(false);
  horizontalScrollBar()->setTracking(false);
  // Without tracking, moves arrive only with a button down, and the hand cursor over web addresses
  // needs them at all times.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the background first, so painting must cover each pixel of the update
  // rectangle itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  FModel.Measurer = &FMeasurer;
  FFrameTimer.setSingleShot(true);
  FFrameTimer.setTimerType(Qt::PreciseTimer);
  connect(&FFrameTimer, &QTimer::timeout, this, [this] { UpdateAll(); });
  resize(185, 41);
  SetTextFont(font());
}

TTextScroller::~TTextScroller() = default;

int TTextScroller::ClientExtent(Qt::Orientation Kind) const {
  return Kind == Qt::Vertical ? viewport()->height() : viewport()->width();
}

// Room for the vertical bar is set aside whether or not it shows, so its appearance does not
// change the wrapping. A width of 185 with a 16-pixel bar and a 1-pixel frame leaves 167.
void TTextScroller::UpdateWrapWidth() {
  if (FScrollBarExtent < 0)
    FScrollBarExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  FModel.WrapWidth = width() - FScrollBarExtent - 2 * frameWidth();
}

void TTextScroller::UpdateVertRange() { FVert.SetParams(TextCount() * LineHeight(), FVert.Position()); }

void TTextScroller::Add(const std::string& S) {
  std::string p = S;
  CutToLimit(p, MaxLineBytes);
  AddLine(std::move(p));
}

void TTextScroller::AddLine(std::string P) {
  // A hidden widget gets its resize event only when shown: take the width
  // as it stands now.
  UpdateWrapWidth();
  const int lh = LineHeight();
  // Both are read before SetParams changes the range; afterwards there is no telling whether the
  // view stood at the end.
  const int oldPos = FVert.Position();
  const bool atEnd = oldPos >= FVert.Maximum();
  const int added = FModel.FormatLine(std::move(P));
  const int deleted = FModel.TrimForAdd();
  if (deleted && FSelection.Active()) {
    // The selection moves up with the rows.
    FSelection.StartLine -= deleted;
    FSelection.EndLine -= deleted;
    // With 4 rows deleted, a selection over rows 2 to 6 becomes -2 to 2 and is cut to begin at row
    // 0, column 1. One that ends above row 0 is gone altogether.
    if (FSelection.EndLine < 0) {
      FSelection = TSelection{};
      FSelecting = false;
    } else if (FSelection.StartLine < 0) {
      FSelection.StartLine = 0;
      FSelection.StartCol = 1;
    }
  }
  const int range = TextCount() * lh;
  if (!atEnd) {
    // Scrolled back: the rows on the screen keep showing the same text.
    const int pos = oldPos - deleted * lh;
    FVert.SetParams(range, pos);
    // A negative position means rows on the screen were deleted, so the picture must change.
    // Otherwise the same text stays in place and only the bar moves.
    if (pos < 0 && !HoldForFrame()) UpdateAll();
    return;
  }
  // The new rows scroll in from the bottom; only they are painted, unless
  // a repaint is already on its way or held for the frame's end.
  FVert.SetParams(range, range);
  if (HoldForFrame()) return;
  const int newPos = FVert.Position();
  // Deleted rows count as movement too. With 15-pixel rows, two added and none deleted take the
  // position from 300 to 330; with two deleted as well it stays at 300. Both give -30.
  const int dy = oldPos - newPos - deleted * lh;
  // A pending repaint means the pixels are already stale, and a shift of a full view height leaves
  // none to reuse.
  if (FUpdatePending || std::abs(dy) >= ClientExtent(Qt::Vertical)) {
    viewport()->update();
  } else {
    if (dy != 0) viewport()->scroll(0, dy);
    const int count = TextCount();
    UpdateRows(std::max(0, count - added), count - 1);
  }
  FUpdatePending = true;
}

// True when the change waits for the held paint at the frame's end: one is
// held already, or the last paint was less than a frame ago.
bool TTextScroller::HoldForFrame() {
  if (FFrameTimer.isActive()) return true;
  // A repaint already requested will show the new lines as well, and before the first paint there
  // is no frame to wait for.
  if (FUpdatePending || !FLastPaint.isValid()) return false;
  const qint64 since = FLastPaint.elapsed();
  if (since >= TextFrameMs) return false;
  // Waits out the rest of the frame: 5 ms after the last paint, the timer runs for 11.
  FFrameTimer.start(int(TextFrameMs - since));
  return true;
}

// Also the frame timer's handler. Stopping the timer drops a held paint that this full one makes
// needless.
void TTextScroller::UpdateAll() {
  FFrameTimer.stop();
  viewport()->update();
  FUpdatePending = true;
}

void TTextScroller::Clear() {
  FModel.Clear();
  FSelection = TSelection{};
  FSelecting = false;
  FVert.SetParams(0, 0);
  viewport()->update();
}

void TTextScroller::SetMaxLines(int N) {
  FSelection = TSelection{};
  FSelecting = false;
  FModel.SetMaxLines(N);
  UpdateVertRange();
  viewport()->update();
}

void TTextScroller::SetUseTimeStamps(bool Value) {
  FModel.UseTimeStamps = Value;
  viewport()->update();
}

void TTextScroller::SetShowGlyphs(bool Value) {
  if (FModel.ShowGlyphs == Value) return;
  FModel.ShowGlyphs = Value;
  viewport()->update();
}

// Does nothing below 100 pixels of width. The wrap width must be current before the model wraps,
// and the selection goes because its row numbers no longer fit.
void TTextScroller::Rewrap() {
  if (width() < 100) return;
  UpdateWrapWidth();
  FSelection = TSelection{};
  FSelecting = false;
  FModel.Rewrap();
  UpdateVertRange();
  ScrollToEnd();
  viewport()->update();
}

// The range lies at or past the maximum, so clamping lands on the last page: range 600 in a view
// 400 high gives 200.
void TTextScroller::ScrollToEnd() { FVert.SetPosition(FVert.Range()); }

// The measurer takes the font first, because the line height and stamp width are measured from it.
// Stored rows are not wrapped again here.
void TTextScroller::SetTextFont(const QFont& Font) {
  FMeasurer.SetFont(Font);
  FModel.ViewStyle = static_cast<std::uint8_t>((Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) |
                                               (Font.underline() ? fsUnderline : 0));
  // LineAt and PaintLines divide by this height, so it must not be zero.
  FModel.LineHeight = std::max(1, FMeasurer.Height());
  // Measured now, so lines added before the first paint wrap right.
  FModel.TimeStampWidth = FMeasurer.TextWidth("00:00  ", FModel.ViewStyle);
  FVert.Increment = FModel.LineHeight;
  UpdateVertRange();
  ScrollToEnd();
  viewport()->update();
}

void TTextScroller::SetColorScheme(const TColorScheme& Scheme) {
  FModel.Scheme = Scheme;
  ClampScheme(FModel.Scheme);
  viewport()->update();
}

void TTextScroller::SetBorderSingle(bool Value) {
  FBorderSingle = Value;
  setFrameStyle(Value ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
  // The frame width depends on the style just set, and the wrap width subtracts it.
  UpdateWrapWidth();
}

void TTextScroller::ScrollContent(Qt::Orientation Kind, int Delta) {
  // A held paint means the screen lags: moving its pixels would show old rows.
  if (FUpdatePending || FFrameTimer.isActive() || std::abs(Delta) >= ClientExtent(Kind)) {
    UpdateAll();
    return;
  }
  if (Kind == Qt::Vertical) {
    viewport()->scroll(0, Delta);
  } else {
    viewport()->scroll(Delta, 0);
  }
  // The strip uncovered by the shift is still unpainted, so another scroll before that paint must
  // repaint everything.
  FUpdatePending = true;
}

// Turns rows into viewport pixels: with 15-pixel rows at position 120, rows 10 to 11 cover 30
// pixels from y 30.
void TTextScroller::UpdateRows(int First, int Last) {
  if (Last < First) return;
  const int lh = LineHeight();
  viewport()->update(QRect(0, First * lh - FVert.Position(), viewport()->width(), (Last - First + 1) * lh));
}

void TTextScroller::resizeEvent(QResizeEvent* Event) {
  GuardedCall([&] {
    QAbstractScrollArea::resizeEvent(Event);
    UpdateWrapWidth();
    // The maximum depends on the view's size, so storing the same values again clamps the position
    // to the new one.
    FVert.SetParams(FVert.Range(), FVert.Position());
    FHorz.SetParams(FHorz.Range(), FHorz.Position());
    // A bar that appears or vanishes resizes the viewport alone; the handler hears only of changes
    // to the widget's own size.
    if (size() != FLastSize) {
      FLastSize = size();
      if (OnResize) OnResize(this);
    }
  });
}

void TTextScroller::scrollContentsBy(int, int) {
  if (FSyncing) return;
  GuardedCall([&] {
    // The user moved a bar: take its value as the position.
    FVert.SetPosition(verticalScrollBar()->value());
    FHorz.SetPosition(horizontalScrollBar()->value());
  });
}

}  // namespace vemba
