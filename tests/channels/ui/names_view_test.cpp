// The names pane's view offscreen over a long list: rows joining and leaving
// one at a time leave its scroll bar alone until the handle has to move, and
// then the bar is drawn again.

#include "channels/ui/names_view.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

class TPaintCounter final : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

void Turn() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(NamesView, ScrollBarIsDrawnAgainOnlyWhenItsHandleMoves) {
  QStringList names;
  for (int i = 0; i < 20000; ++i) names << QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'));
  QStringListModel model(names);
  TNamesView view;
  view.setModel(&model);
  view.resize(120, 300);
  view.show();
  Turn();
  QScrollBar* bar = view.verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  TPaintCounter counter;
  bar->installEventFilter(&counter);

  // A row more or less in 20,000 moves the handle by less than a pixel.
  for (int i = 0; i < 8; ++i) {
    model.insertRows(model.rowCount(), 1);
    Turn();
    model.removeRows(0, 1);
    Turn();
  }
  EXPECT_EQ(counter.Paints, 0);
  EXPECT_EQ(bar->maximum(), 20000 * view.RowHeight() - view.viewport()->height());

  // Most rows gone: the handle grows, and the bar shows it.
  model.removeRows(0, 19900);
  Turn();
  EXPECT_GT(counter.Paints, 0);
  EXPECT_EQ(bar->maximum(), 100 * view.RowHeight() - view.viewport()->height());

  // Scrolling draws it as always.
  counter.Paints = 0;
  ASSERT_GT(bar->value(), 0);
  bar->setValue(0);
  Turn();
  EXPECT_GT(counter.Paints, 0);
}

}  // namespace
}  // namespace vemba::test
