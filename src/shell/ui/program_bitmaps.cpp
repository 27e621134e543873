/*
 * Paints each bitmap anew whenever its name is asked for; nothing is cached. DrawBitmap either
 * finds a draw function in its table and runs it through Glyph, or calls LogoStrip or MenuLogo
 * with fixed sizes. The draw functions share one signature and get a painter on a transparent 24
 * by 24 pixmap, so they hold only shapes and colours. They paint back to front, and a new glyph
 * needs just a function and a table entry.
 */
#include "shell/ui/program_bitmaps.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <string>

namespace vemba {
namespace {

using TDraw = void (*)(QPainter& P);

const QColor Outline(40, 40, 40);

void DrawLogin(QPainter& P) {
  // A monitor with a plug going in.
  P.setPen(QPen(Outline, 1));
  P.setBrush(QColor(200, 200, 200));
  P.drawRect(2, 3, 15, 12);
  P.setBrush(QColor(0, 64, 160));
  P.drawRect(4, 5, 11, 8);
  P.setBrush(QColor(160, 160, 160));
  P.drawRect(7, 15, 5, 2);
  P.drawRect(4, 17, 11, 2);
  P.setPen(QPen(QColor(0, 128, 0), 2));
  P.drawLine(17, 9, 22, 9);
  P.setBrush(QColor(220, 180, 0));
  P.setPen(QPen(Outline, 1));
  // The plug is painted after the cable and covers its first 3 units, so the green line shows only
  // from about x 20 on.
  P.drawRect(17, 6, 3, 6);
}

void DrawWww(QPainter& P) {
  // A globe with its meridians and parallels.
  P.setPen(QPen(Outline, 1));
  P.setBrush(QColor(40, 110, 220));
  // Coordinates ending in .5 put a one-wide line on the middle of a pixel, which keeps it sharp
  // under antialiasing.
  P.drawEllipse(QRectF(2.5, 2.5, 19, 19));
  P.setBrush(Qt::NoBrush);
  P.setPen(QPen(QColor(120, 220, 120), 1));
  P.drawEllipse(QRectF(7.5, 2.5, 9, 19));
  P.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
  P.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
  P.drawLine(QPointF(4.5, 7.5), QPointF(19.5, 7.5));
  P.drawLine(QPointF(4.5, 16.5), QPointF(19.5, 16.5));
}

void DrawMedia(QPainter& P) {
  // Two notes under one beam.
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(120, 0, 120));
  P.drawEllipse(QRectF(3, 15, 6, 5));
  P.drawEllipse(QRectF(14, 13, 6, 5));
  // Each stem ends at the middle of its note head, 5 + 12.5 = 17.5 here and 3 + 12.5 = 15.5 for
  // the other; the beam drawn last covers both tops.
  P.drawRect(QRectF(7.5, 5, 1.8, 12.5));
  P.drawRect(QRectF(18.5, 3, 1.8, 12.5));
  QPolygonF beam({QPointF(7.5, 5), QPointF(20.3, 3), QPointF(20.3, 6), QPointF(7.5, 8)});
  P.drawPolygon(beam);
}

void DrawFavorite(QPainter& P) {
  // A five-pointed star.
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    // Even points lie on the outer circle and odd ones on the inner, 36 degrees apart. The start
    // angle of -90 degrees points up because y grows downwards: point 0 is (12, 2) and point 5 is
    // (12, 17).
    const double r = i % 2 ? 4.5 : 10.5;
    const double a = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
  }
  P.setPen(QPen(QColor(140, 90, 0), 1));
  P.setBrush(QColor(255, 210, 0));
  P.drawPolygon(star);
}

// A sheet of paper with its corner turned down.
void DrawSheet(QPainter& P) {
  QPolygonF sheet(
      {QPointF(4.5, 1.5), QPointF(15.5, 1.5), QPointF(19.5, 5.5), QPointF(19.5, 22.5), QPointF(4.5, 22.5)});
  P.setPen(QPen(Outline, 1));
  P.setBrush(Qt::white);
  P.drawPolygon(sheet);
  P.drawPolyline(QPolygonF({QPointF(15.5, 1.5), QPointF(15.5, 5.5), QPointF(19.5, 5.5)}));
}

void DrawAlias(QPainter& P) {
  DrawSheet(P);
  // A command line: the slash and its words.
  P.setPen(QPen(QColor(0, 0, 170), 2));
  P.drawLine(8, 16, 11, 8);
  P.setPen(QPen(QColor(90, 90, 90), 1));
  for (int y : {10, 13, 16, 19}) P.drawLine(13, y, 17, y);
}

void DrawEvent(QPainter& P) {
  // A lightning bolt.
  QPolygonF bolt({QPointF(14, 1), QPointF(5, 13), QPointF(11, 13), QPointF(8, 23), QPointF(19, 9),
                  QPointF(13, 9), QPointF(17, 1)});
  P.setPen(QPen(QColor(150, 90, 0), 1));
  P.setBrush(QColor(255, 200, 0));
  P.drawPolygon(bolt);
}

void DrawPopup(QPainter& P) {
  // A drop-down menu with its highlighted item.
  P.setPen(QPen(Outline, 1));
  P.setBrush(QColor(230, 230, 230));
  P.drawRect(4, 2, 16, 20);
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(0, 0, 128));
  P.drawRect(5, 9, 15, 5);
  P.setPen(QPen(QColor(80, 80, 80), 1));
  P.drawLine(7, 6, 16, 6);
  P.drawLine(7, 17, 15, 17);
  P.setPen(QPen(Qt::white, 1));
  P.drawLine(7, 11, 17, 11);
}

void DrawFinger(QPainter& P) {
  // A hand pointing to the right.
  P.setPen(QPen(Outline, 1));
  P.setBrush(QColor(250, 210, 170));
  P.drawRoundedRect(QRectF(10.5, 7.5, 12, 4), 2, 2);
  P.drawRoundedRect(QRectF(2.5, 8.5, 11, 12), 3, 3);
  P.setBrush(Qt::NoBrush);
  P.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 12.5));
  P.drawLine(QPointF(6.5, 16.5), QPointF(12.5, 16.5));
  P.setPen(QPen(QColor(60, 60, 160), 2));
  P.drawLine(1, 8, 1, 21);
}

void DrawDccSend(QPainter& P) {
  DrawSheet(P);
  // An arrow leaving the sheet.
  P.setPen(QPen(QColor(0, 130, 0), 1));
  P.setBrush(QColor(0, 190, 0));
  QPolygonF arrow({QPointF(8, 12), QPointF(15, 12), QPointF(15, 8), QPointF(22, 15), QPointF(15, 22),
                   QPointF(15, 18), QPointF(8, 18)});
  P.drawPolygon(arrow);
}

// A speech bubble in Rect with its tail at Tail.
void DrawBubble(QPainter& P, const QRectF& Rect, const QPointF& Tail, const QColor& Fill) {
  QPainterPath bubble;
  bubble.addRoundedRect(Rect, 4, 4);
  QPainterPath tail;
  // The tail's base is 4 wide and sits near the side its tip points to. The first bubble of
  // DrawChat has its centre at x 8.5 and the tip at 3.5, so the base runs from 5.5 to 9.5.
  const double x = Tail.x() < Rect.center().x() ? Rect.left() + 4 : Rect.right() - 8;
  // The base lies one unit inside the bubble, so the two shapes overlap and united() gives one
  // outline with no line across the tail.
  tail.addPolygon(QPolygonF({QPointF(x, Rect.bottom() - 1), QPointF(x + 4, Rect.bottom() - 1), Tail}));
  P.setPen(QPen(Outline, 1));
  P.setBrush(Fill);
  P.drawPath(bubble.united(tail));
}

void DrawChat(QPainter& P) {
  DrawBubble(P, QRectF(1.5, 2.5, 14, 10), QPointF(3.5, 16.5), QColor(255, 255, 200));
  DrawBubble(P, QRectF(8.5, 9.5, 14, 9), QPointF(20.5, 22.5), QColor(200, 230, 255));
}

void DrawPref(QPainter& P) {
  // A cog wheel.
  P.setPen(QPen(Outline, 1));
  P.setBrush(QColor(150, 150, 170));
  QPainterPath wheel;
  wheel.addEllipse(QPointF(12, 12), 7, 7);
  for (int i = 0; i < 8; ++i) {
    QPainterPath tooth;
    // A tooth pointing up, placed around the origin. It reaches from radius 10.5 in to 5.5, well
    // inside the wheel's 7, so the union leaves no gap.
    tooth.addRect(QRectF(-2, -10.5, 4, 5));
    // Qt applies the later call first: the tooth turns about the origin and then moves to the
    // centre. The other order would swing it round the pixmap's corner.
    wheel = wheel.united(QTransform().translate(12, 12).rotate(i * 45).map(tooth));
  }
  QPainterPath hole;
  hole.addEllipse(QPointF(12, 12), 3, 3);
  P.drawPath(wheel.subtracted(hole));
}

QPixmap Glyph(TDraw Draw) {
  QPixmap glyph(GlyphSize, GlyphSize);
  // A new QPixmap holds undefined pixels, so it is cleared before painting.
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.setRenderHint(QPainter::Antialiasing, true);
  Draw(p);
  return glyph;
}

// The busy logo: a ring of dots whose bright dot goes round, one position
// per frame, on the silver that the logo shows transparent.
QPixmap LogoStrip(int Frames, int Width, int Height) {
  QPixmap strip(Frames * Width, Height);
  strip.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&strip);
  // Without smoothing a pixel is either plain silver or a dot's colour; blended edges would no
  // longer match the silver.
  p.setRenderHint(QPainter::Antialiasing, false);
  const double radius = std::min(Width, Height) * 0.35;
  // For a 19 by 20 frame the radius is 6.65 and the dot 19 / 6 = 3 across.
  const int dot = std::max(2, std::min(Width, Height) / 6);
  const int dots = 8;
  for (int f = 0; f < Frames; ++f) {
    QPointF centre(f * Width + Width / 2.0, Height / 2.0);
    int lit = f % dots;
    for (int d = 0; d < dots; ++d) {
      // Dot 0 is at the right and the numbers run clockwise; frame 8 lights dot 0 again.
      double a = 2 * M_PI * d / dots;
      QPointF at = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
      p.setPen(Qt::NoPen);
      p.setBrush(d == lit ? QColor(0, 0, 160) : QColor(64, 64, 64));
      p.drawEllipse(at, dot / 2.0, dot / 2.0);
    }
  }
  return strip;
}

// The program's name, bottom to top, on a band fading from dark blue.
QPixmap MenuLogo() {
  const int width = MenuLogoWidth, height = 120;
  QPixmap logo(width, height);
  QPainter p(&logo);
  QLinearGradient fade(0, 0, 0, height);
  fade.setColorAt(0, QColor(0, 0, 0));
  fade.setColorAt(1, QColor(0, 0, 160));
  p.fillRect(0, 0, width, height, fade);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(14);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.translate(0, height);
  // After the shift and the turn a point (x, y) lands on (y, 120 - x). The text therefore runs
  // upwards, and its rectangle from 6 to 114 leaves 6 pixels free at both ends.
  p.rotate(-90);
  p.drawText(QRect(6, 0, height - 12, width), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VEMBA32"));
  return logo;
}

QPixmap DrawBitmap(std::string_view Name) {
  static const std::map<std::string_view, TDraw> Glyphs = {
      {"BMP_LOGIN", DrawLogin},       {"BMP_WWW", DrawWww},       {"BMP_MMEDIA", DrawMedia},
      {"BMP_FAVORITE", DrawFavorite}, {"BMP_ALIAS", DrawAlias},   {"BMP_EVENT", DrawEvent},
      {"BMP_POPUP", DrawPopup},       {"BMP_FINGER", DrawFinger}, {"BMP_DCCSEND", DrawDccSend},
      {"BMP_CHAT", DrawChat},         {"BMP_PREF", DrawPref},
  };
  if (auto it = Glyphs.find(Name); it != Glyphs.end()) return Glyph(it->second);
  if (Name == "RAR_UZAZIV") return LogoStrip(14, 19, 20);
  if (Name == "BMP_VEMBAM") return LogoStrip(23, 32, 35);
  if (Name == "BMP_VEMBA") return LogoStrip(23, 32, 52);
  if (Name == "BMP_MENULOGO") return MenuLogo();
  return {};
}

}  // namespace

QPixmap ProgramBitmap(std::string_view Name) { return DrawBitmap(Name); }

}  // namespace vemba
