// Selection with the left button, copying, and clicks on web addresses.

#include "platform/messages.h"
#include "platform/text.h"
#include "textview/ui/txtscrol.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

#include <algorithm>

namespace vemba {

// Gives the row under a viewport y, held within the rows: position 120 plus y 40 with 15-pixel
// rows is row 10. With no rows the result is -1, so callers test TextCount first.
int TTextScroller::LineAt(int Y) const {
  const long long y = static_cast<long long>(FVert.Position()) + Y;
  const long long line = y < 0 ? 0 : y / LineHeight();
  return static_cast<int>(std::min<long long>(line, TextCount() - 1));
}

void TTextScroller::SetCursorKind(TCursorKind Kind) {
  // Kept because ReleaseLeft reads it to tell a click on a web address from a drag.
  FCursor = Kind;
  switch (Kind) {
    case TCursorKind::Default:
      viewport()->unsetCursor();
      break;
    case TCursorKind::Hand:
      viewport()->setCursor(Qt::PointingHandCursor);
      break;
    case TCursorKind::IBeam:
      viewport()->setCursor(Qt::IBeamCursor);
      break;
    case TCursorKind::Wait:
      viewport()->setCursor(Qt::WaitCursor);
      break;
  }
}

// Anchors an empty selection at the pointer. The cursor is left alone, so a hand set by hovering
// survives until the release.
void TTextScroller::BeginSelection(int X, int Y) {
  if (FSelection.Active()) viewport()->update();
  FSelection = TSelection{};
  FSelecting = false;
  if (TextCount() == 0) return;
  const int line = LineAt(Y);
  TRowLayout l;
  FModel.LayoutRow(line, l);
  FSelection.StartLine = FSelection.EndLine = line;
  FSelection.StartCol = TLineModel::ColumnAt(l, X + FHorz.Position());
  FSelection.EndCol = FSelection.StartCol - 1;  // nothing selected yet
  FSelecting = true;
}

// The selection grows only down and to the right of its anchor; a pointer above or before it is
// held at the anchor. The I-beam also replaces the hand, so a drag that began on a web address
// does not open it.
void TTextScroller::ExtendSelection(int X, int Y) {
  SetCursorKind(TCursorKind::IBeam);
  if (!FSelection.Active() || TextCount() == 0) return;
  const int oldEnd = FSelection.EndLine;
  const int line = std::max(LineAt(Y), FSelection.StartLine);
  TRowLayout l;
  FModel.LayoutRow(line, l);
  int col = TLineModel::ColumnAt(l, X + FHorz.Position());
  if (line == FSelection.StartLine) col = std::max(col, FSelection.StartCol);
  FSelection.EndLine = line;
  FSelection.EndCol = col;
  // Covers the old end row as well as the new one, so the band is also erased when the selection
  // shrinks.
  UpdateRows(std::min(oldEnd, line), std::max(oldEnd, line));
}

void TTextScroller::EndSelection() {
  SetCursorKind(TCursorKind::Default);
  // The copy must come first, since it reads the selection cleared next.
  CopySelection();
  FSelection = TSelection{};
  viewport()->update();
}

QString TTextScroller::SelectionText() const {
  QString text;
  for (const TDisplayLine& line : FModel.SelectedLines(FSelection)) {
    // The break is added only once there is text, so empty rows at the start leave no blank lines.
    // Each row is decoded by its own Utf8 flag, as one selection may mix both encodings.
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += line.Utf8 ? QString::fromUtf8(line.Text.data(), static_cast<qsizetype>(line.Text.size()))
                      : DecodeWindows1252(line.Text);
  }
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}

void TTextScroller::CopySelection() {
  const QString text = SelectionText();
  // An empty selection leaves the clipboard as it was.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

std::string TTextScroller::WordAtPoint(int X, int Y) const {
  if (TextCount() == 0) return {};
  return FModel.WordAt(LineAt(Y), X + FHorz.Position());
}

// Ends a press as either a click on a web address or a finished selection. With Ctrl held the
// selection stays marked and is not copied.
void TTextScroller::ReleaseLeft(int X, int Y, bool Ctrl) {
  const bool wasSelecting = FSelecting;
  FSelecting = false;
  if (!wasSelecting || Ctrl) return;
  if (FCursor == TCursorKind::Hand) {
    // The press began on a web address and the pointer did not move.
    SetCursorKind(TCursorKind::Wait);
    // The handler may fail; the hourglass must not stay behind it.
    struct RestoreCursor {
      TTextScroller& View;
      ~RestoreCursor() { View.SetCursorKind(TCursorKind::Default); }
    } restore{*this};
    std::string word = WordAtPoint(X, Y);
    const TUrlPrefix* prefix = nullptr;
    if (IsUrlPrefix(word, &prefix) && OnURLClick) {
      if (prefix->AliasList) {
        // A copy, so the list passed on stays valid even if the handler changes the one it came
        // from.
        const std::vector<std::string> aliases = *prefix->AliasList;
        OnURLClick(this, word, &aliases);
      } else {
        OnURLClick(this, word, nullptr);
      }
    }
    return;
  }
  const TSelection& s = FSelection;
  // A press without a move leaves EndCol one below StartCol, say 4 against 5 on the same row. That
  // counts as empty, so a plain click copies nothing.
  if (s.Active() && (s.EndLine > s.StartLine || (s.EndLine == s.StartLine && s.EndCol >= s.StartCol)))
    EndSelection();
}

void TTextScroller::mousePressEvent(QMouseEvent* Event) {
  GuardedCall([&] {
    if (Event->button() == Qt::LeftButton)
      BeginSelection(Event->position().toPoint().x(), Event->position().toPoint().y());
  });
}

void TTextScroller::mouseMoveEvent(QMouseEvent* Event) {
  GuardedCall([&] {
    const QPoint pt = Event->position().toPoint();
    if (FSelecting) {
      ExtendSelection(pt.x(), pt.y());
      return;
    }
    // Sets the cursor that ReleaseLeft later relies on, so it must run only while no selection is
    // being dragged.
    SetCursorKind(IsUrlPrefix(WordAtPoint(pt.x(), pt.y())) ? TCursorKind::Hand : TCursorKind::Default);
  });
}

void TTextScroller::mouseReleaseEvent(QMouseEvent* Event) {
  GuardedCall([&] {
    if (Event->button() != Qt::LeftButton) return;
    const QPoint pt = Event->position().toPoint();
    ReleaseLeft(pt.x(), pt.y(), Event->modifiers() & Qt::ControlModifier);
  });
}

}  // namespace vemba
