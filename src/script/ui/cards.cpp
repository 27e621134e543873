/*
 * Paints playing cards for the card panels from fonts that are shared by all of them. Acquire and
 * Release count the users: the first Acquire builds the fonts and the Release that brings the
 * count back to zero frees them, so the calls must pair up. DrawCard paints a face or a back off
 * screen, inverts it if asked and copies it to the caller's painter.
 */
#include "script/ui/cards.h"

#include <QFont>
#include <QImage>

#include <memory>

namespace vemba {
namespace {

// What a loaded library holds: the faces' fonts, built once.
struct TCardFaces {
  QFont Corner{"Sans", 9, QFont::Bold};
  QFont Pip{"Sans", 22};
};

int UseCount = 0;
std::unique_ptr<TCardFaces> Faces;

const char* const Ranks[13] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
// Club, diamond, heart, spade.
const char16_t Suits[4] = {u'\u2663', u'\u2666', u'\u2665', u'\u2660'};

void DrawFace(QPainter& P, const QRect& R, int Card) {
  // Card 40 gives suit 3 and rank 1, the two of spades.
  const int suit = Card / 13, rank = Card % 13;
  P.fillRect(R, Qt::white);
  P.setPen(Qt::black);
  P.drawRoundedRect(R.adjusted(0, 0, -1, -1), 4, 4);
  const QColor ink = suit == 1 || suit == 2 ? QColor(200, 0, 0) : QColor(Qt::black);
  P.setPen(ink);
  P.setFont(Faces->Corner);
  const QString corner = QString::fromLatin1(Ranks[rank]) + QChar(Suits[suit]);
  P.drawText(R.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop, corner);
  P.drawText(R.adjusted(3, 2, -3, -2), Qt::AlignRight | Qt::AlignBottom, corner);
  P.setFont(Faces->Pip);
  P.drawText(R, Qt::AlignCenter, QString(QChar(Suits[suit])));
}

void DrawBack(QPainter& P, const QRect& R) {
  P.fillRect(R, Qt::white);
  P.fillRect(R.adjusted(3, 3, -3, -3), QBrush(QColor(0, 0, 160), Qt::DiagCrossPattern));
  P.setPen(Qt::black);
  P.drawRoundedRect(R.adjusted(0, 0, -1, -1), 4, 4);
}

}  // namespace

void TCardLibrary::Acquire() {
  if (UseCount++ == 0) Faces = std::make_unique<TCardFaces>();
}

void TCardLibrary::Release() {
  // A Release without an Acquire leaves the count at zero.
  if (UseCount > 0 && --UseCount == 0) Faces.reset();
}

bool TCardLibrary::Loaded() { return Faces != nullptr; }

void TCardLibrary::DrawCard(QPainter& Painter, const QRect& Area, int Card, bool Inverted) {
  // DrawFace dereferences Faces, so nothing is drawn before the first Acquire.
  if (!Faces || Area.isEmpty()) return;
  // Drawn on an image of its own so that inverting touches the card only.
  QImage card(Area.size(), QImage::Format_RGB32);
  {
    // This painter must end before the pixels are inverted, hence its own block.
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(QPoint(0, 0), Area.size());
    if (Card >= 0 && Card < 52)
      DrawFace(p, r, Card);
    else
      DrawBack(p, r);
  }
  if (Inverted) card.invertPixels();
  Painter.drawImage(Area.topLeft(), card);
}

}  // namespace vemba
