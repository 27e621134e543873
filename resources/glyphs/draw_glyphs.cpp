// Draws glyphs.png, the strip of message-type glyphs of the text view:
// 13 columns of 32 x 10 pixels (one pictogram per column) by 8 rows (the
// same pictograms in eight colours). Build and run by hand:
//   g++ -std=c++20 -fPIC draw_glyphs.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_glyphs
//   QT_QPA_PLATFORM=offscreen /tmp/draw_glyphs glyphs.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>
#include <vector>

namespace {

using Pictogram = std::function<void(QPainter&)>;  // drawn in a 32 x 10 cell

// Many edges lie on half coordinates: with the 1.2 pen a line at x = 9.5 covers 8.9 to 10.1, which
// fills pixel column 9 and barely tints its neighbours. On a whole number it would smear evenly
// over two columns.
void Envelope(QPainter& p) {
  p.drawRect(QRectF(9.5, 1.5, 13, 7));
  p.drawPolyline(QPolygonF({{9.5, 1.5}, {16, 5.5}, {22.5, 1.5}}));
}
void ArrowIn(QPainter& p) {
  p.drawLine(QPointF(6, 5), QPointF(20, 5));
  p.drawPolyline(QPolygonF({{16, 1.5}, {20, 5}, {16, 8.5}}));
  p.drawLine(QPointF(24.5, 0.5), QPointF(24.5, 9.5));
}
// Points right just as ArrowIn does; the two differ in the bar, which stands behind the shaft here
// and ahead of the tip there.
void ArrowOut(QPainter& p) {
  p.drawLine(QPointF(7.5, 0.5), QPointF(7.5, 9.5));
  p.drawLine(QPointF(12, 5), QPointF(26, 5));
  p.drawPolyline(QPolygonF({{22, 1.5}, {26, 5}, {22, 8.5}}));
}
void Diamond(QPainter& p) { p.drawPolygon(QPolygonF({{16, 0.5}, {21, 5}, {16, 9.5}, {11, 5}})); }
void Cross(QPainter& p) {
  p.drawLine(QPointF(12, 1), QPointF(20, 9));
  p.drawLine(QPointF(20, 1), QPointF(12, 9));
}
void Warning(QPainter& p) {
  p.drawPolygon(QPolygonF({{16, 0.5}, {21.5, 9.5}, {10.5, 9.5}}));
  p.drawLine(QPointF(16, 3.5), QPointF(16, 6.5));
  p.drawPoint(QPointF(16, 8));
}
void Note(QPainter& p) {
  p.drawEllipse(QRectF(11.5, 6, 4, 3));
  p.drawLine(QPointF(15.5, 7.5), QPointF(15.5, 0.5));
  p.drawLine(QPointF(15.5, 0.5), QPointF(20, 2.5));
}
// The lower head reaches y = 10, the very edge of the cell, where the clip set in main trims the
// stroke.
void Exchange(QPainter& p) {
  p.drawLine(QPointF(9, 3), QPointF(23, 3));
  p.drawPolyline(QPolygonF({{20, 0.5}, {23, 3}, {20, 5.5}}));
  p.drawLine(QPointF(9, 7.5), QPointF(23, 7.5));
  p.drawPolyline(QPolygonF({{12, 5}, {9, 7.5}, {12, 10}}));
}
void Star(QPainter& p) {
  p.drawLine(QPointF(16, 0.5), QPointF(16, 9.5));
  p.drawLine(QPointF(11.5, 2.5), QPointF(20.5, 7.5));
  p.drawLine(QPointF(20.5, 2.5), QPointF(11.5, 7.5));
}
void Stop(QPainter& p) {
  p.drawEllipse(QRectF(11.5, 0.5, 9, 9));
  p.drawLine(QPointF(16, 2.5), QPointF(16, 5.5));
  p.drawPoint(QPointF(16, 7.5));
}
// Subtracting the paths leaves one crescent outline, open to the upper right, since the inner
// circle is centred at (18.5, 3.5) against (16, 5). Drawing the two ellipses would show both in
// full.
void Moon(QPainter& p) {
  QPainterPath outer, inner;
  outer.addEllipse(QRectF(11.5, 0.5, 9, 9));
  inner.addEllipse(QRectF(14.5, -0.5, 8, 8));
  p.drawPath(outer.subtracted(inner));
}
void Shield(QPainter& p) {
  p.drawPolygon(QPolygonF({{11.5, 1}, {20.5, 1}, {20.5, 5}, {16, 9.5}, {11.5, 5}}));
  p.drawLine(QPointF(16, 3), QPointF(16, 7));
}
// Keeps the last column transparent. An empty std::function in its place would throw when called.
void Blank(QPainter&) {}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // The position here is the column in the strip, so reordering moves the pictograms for whoever
  // reads the image by column. The count must stay in step with the 13 in the image width and in
  // the loop.
  const std::vector<Pictogram> columns = {Envelope, ArrowIn, ArrowOut, Diamond, Cross, Warning, Note,
                                          Exchange, Star,    Stop,     Moon,    Shield, Blank};
  // The eight colours of the rows.
  const QColor rows[8] = {QColor(0, 0, 0),     QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
                          QColor(0, 0, 128),   QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128)};
  QImage img(13 * 32, 8 * 10, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, and the pictograms touch few of them.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 13; ++c) {
      // Save and restore undo the shift and the clip for each cell; without them the translations
      // would add up.
      p.save();
      // Row 2, column 3 starts at (96, 20). The clip comes after the shift, so it is given in the
      // cell's own coordinates and keeps strokes out of neighbouring cells.
      p.translate(c * 32, r * 10);
      p.setClipRect(0, 0, 32, 10);
      p.setPen(QPen(rows[r], 1.2));
      p.setBrush(Qt::NoBrush);
      columns[static_cast<std::size_t>(c)](p);
      p.restore();
    }
  // Ends painting before the image is saved, while the painter is still in scope.
  p.end();
  // The format follows from the file name's suffix; a failed save gives exit code 1.
  return img.save(argc > 1 ? argv[1] : "glyphs.png") ? 0 : 1;
}
