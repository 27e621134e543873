#pragma once
// Our own playing-card drawing, shared by every card panel: acquired when a
// panel is created, released with the last one. Cards 0 to 51 are the ranks
// ace to king of clubs, diamonds, hearts and spades in turn; any other value
// draws the back.

#include <QPainter>

namespace vemba {

class TCardLibrary {
 public:
  static void Acquire();
  static void Release();
  static bool Loaded();
  // Draws the card at X, Y in the painter's size; Inverted inverts its colours.
  static void DrawCard(QPainter& Painter, const QRect& Area, int Card, bool Inverted);
};

}  // namespace vemba
