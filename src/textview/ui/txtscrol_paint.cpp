// Painting: each row that meets the update rectangle is laid out by the
// line model and drawn run by run at the x positions the layout gives, so
// what is painted is exactly what wrapping and hit-testing measured. Qt's
// backing store composes the rows off screen, so a row never flickers.

#include "platform/messages.h"
#include "textview/ui/colors.h"
#include "textview/ui/txtscrol.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void InitTextViewResources() { Q_INIT_RESOURCE(textview); }

namespace vemba {

namespace {

// Loaded on first use, because a QPixmap needs the application object to exist; the resource must
// be registered before the load.
const QPixmap& GlyphBitmap() {
  static const QPixmap pixmap = [] {
    InitTextViewResources();
    return QPixmap(QStringLiteral(":/BMP_GLYPHS"));
  }();
  return pixmap;
}

// QString holds UTF-16, so a character above 0xFFFF takes two units: 0x1F600 becomes 0xD83D and
// 0xDE00.
void AppendChar(QString& S, char32_t Ch) {
  if (Ch > 0xFFFF) {
    S += QChar(QChar::highSurrogate(Ch));
    S += QChar(QChar::lowSurrogate(Ch));
  } else {
    S += QChar(static_cast<char16_t>(Ch));
  }
}

}  // namespace

void TTextScroller::paintEvent(QPaintEvent* Event) {
  // Cleared before drawing, and the clock restarted, so that HoldForFrame measures the next frame
  // from this paint.
  FUpdatePending = false;
  FLastPaint.start();
  GuardedCall([&] {
    QPainter p(viewport());
    PaintLines(p, Event->rect());
  });
}

// Paints the rows that meet the rectangle, then the space below them. At position 100 with
// 15-pixel rows, a rectangle from y 0 to 40 needs rows 6 to 9, and row 6 starts at y -10.
void TTextScroller::PaintLines(QPainter& P, const QRect& Rect) {
  const int lh = LineHeight();
  const int pos = FVert.Position();
  const QColor background = ColorToQColor(FModel.Scheme.Background);
  int below = Rect.top();
  if (TextCount() > 0) {
    const int first = std::max(0, (pos + std::max(0, Rect.top())) / lh);
    const int last = std::min(TextCount() - 1, (pos + std::max(0, Rect.bottom())) / lh);
    for (int row = first; row <= last; ++row) PaintRow(P, row, row * lh - pos);
    below = std::max(below, (last + 1) * lh - pos);
  }
  // Nothing else clears this space, as the viewport is marked opaque.
  if (below <= Rect.bottom())
    P.fillRect(QRect(Rect.left(), below, Rect.width(), Rect.bottom() - below + 1), background);
  if (UseTimeStamps()) {
    P.setPen(ColorToQColor(FModel.Scheme.TypeColors[mtNormal]));
    const int x = TimeStampWidth() - 2 - FHorz.Position();
    P.drawLine(x, Rect.top(), x, Rect.bottom());
  }
}

void TTextScroller::PaintRow(QPainter& P, int Row, int Y) {
  const int lh = LineHeight();
  const TColorScheme& scheme = FModel.Scheme;
  const TColor viewBackground = scheme.Background;
  TRowLayout l;
  FModel.LayoutRow(Row, l);
  P.save();
  // From here x counts in content pixels, as in the layout, while Y is already a viewport
  // coordinate.
  P.translate(-FHorz.Position(), 0);
  // The extra width makes up for the translation: at position 50 in a view 400 wide, 450 pixels
  // are filled to reach the right edge.
  P.fillRect(QRect(0, Y, viewport()->width() + FHorz.Position(), lh), ColorToQColor(viewBackground));
  const int baseline = Y + FMeasurer.Ascent();
  if (l.First && UseTimeStamps()) {
    P.setFont(FMeasurer.Font(FModel.ViewStyle, faceView));
    P.setPen(ColorToQColor(scheme.TypeColors[mtNormal]));
    P.drawText(QPoint(2, baseline),
               QString::fromLatin1(l.Stamp.data(), static_cast<qsizetype>(l.Stamp.size())));
  }
  if (l.GlyphX >= 0) {
    const int gy = Y + lh / 2 - GlyphCellHeight / 2 + (FMeasurer.Height() % 2);
    P.drawPixmap(l.GlyphX, gy, GlyphBitmap(), l.GlyphCellX, l.GlyphCellY, GlyphCellWidth, GlyphCellHeight);
  }

  // Runs of characters that share colours, style and face.
  QString run;
  std::size_t i = 0;
  const std::size_t n = l.Items.size();
  while (i < n) {
    const TLayoutItem& head = l.Items[i];
    // An item that is not printable draws nothing and ends the run before it.
    if (!head.Printable()) {
      ++i;
      continue;
    }
    run.clear();
    std::size_t j = i;
    int width = 0;
    // The first item always matches itself, so each run takes at least one item and the outer loop
    // moves on.
    while (j < n && l.Items[j].Printable() && l.Items[j].Fg == head.Fg && l.Items[j].Bg == head.Bg &&
           l.Items[j].Style == head.Style && l.Items[j].Face == head.Face) {
      AppendChar(run, l.Items[j].Ch);
      width += l.Items[j].Width;
      ++j;
    }
    if (head.Bg != viewBackground) P.fillRect(QRect(head.X, Y, width, lh), ColorToQColor(head.Bg));
    P.setFont(FMeasurer.Font(head.Style, head.Face));
    P.setPen(ColorToQColor(head.Fg));
    P.drawText(QPoint(head.X, baseline), run);
    i = j;
  }

  // The selection band, inverted.
  const TSelection& s = FSelection;
  if (s.Active() && Row >= s.StartLine && Row <= s.EndLine) {
    // Finds the x of a column, counting printable items from 1. A column below 1 gives the start
    // of the text, one past the last gives its end.
    auto edge = [&l](int Col, bool Left) {
      int col = 0;
      for (const TLayoutItem& it : l.Items)
        if (it.Printable() && ++col == Col) return Left ? it.X : it.X + it.Width;
      return Col < 1 ? l.TextX : l.EndX;
    };
    int x0 = Row == s.StartLine ? edge(s.StartCol, true) : 0;
    int x1 = Row == s.EndLine ? edge(s.EndCol, false) : l.EndX;
    // An end column below 1 means that nothing on the last row is selected.
    if (Row == s.EndLine && s.EndCol < 1) x1 = 0;
    // Rows after the first start at x 0, so the band is kept out of the time stamps here.
    if (UseTimeStamps()) x0 = std::max(x0, TimeStampWidth());
    if (x1 > x0) {
      // Difference with white turns each channel into 255 minus itself, so 200 becomes 55 and text
      // stays readable in any colours that invert to distinct ones.
      P.setCompositionMode(QPainter::CompositionMode_Difference);
      P.fillRect(QRect(x0, Y, x1 - x0, lh), Qt::white);
      P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
  if (UseTimeStamps()) {
    P.setPen(ColorToQColor(scheme.TypeColors[mtNormal]));
    P.drawLine(TimeStampWidth() - 2, Y, TimeStampWidth() - 2, Y + lh - 1);
  }
  P.restore();
}

}  // namespace vemba
