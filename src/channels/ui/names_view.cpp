/*
 * Draws and navigates a flat list whose rows all have one height, so positions come from
 * arithmetic on the row number and the scroll value, with no stored layout. The scroll bar counts
 * in pixels. Model changes lead to RowsChanged, which sets the scroll range first and then
 * repaints only if the change reaches the rows in sight. The row height is measured once and kept
 * until a reset or a change of font or style.
 */
#include "channels/ui/names_view.h"

#include <QEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace vemba {

namespace {

// A scroll bar that draws itself again on a change of its range or steps
// only when its handle moved or changed size: a join or part in a long list
// changes the range by one row, which seldom moves the handle a pixel, and
// drawing the bar for each costs more than the change itself.
class TSteadyScrollBar final : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  // A change of value always passes. Others are compared with what was last painted, not with the
  // last change, so shifts too small to see add up until the handle really moves.
  void sliderChange(SliderChange Change) override {
    if (Change == SliderValueChange) {
      QScrollBar::sliderChange(Change);
      return;
    }
    if (FDrawn && HandleRect() == FHandle && Ends() == FEnds) return;
    QScrollBar::sliderChange(Change);
  }
  void paintEvent(QPaintEvent* Event) override {
    QScrollBar::paintEvent(Event);
    FHandle = HandleRect();
    FEnds = Ends();
    FDrawn = true;
  }
  // A new size makes the remembered handle useless, so the next change is passed on without
  // comparing; changeEvent does the same.
  void resizeEvent(QResizeEvent* Event) override {
    FDrawn = false;
    QScrollBar::resizeEvent(Event);
  }
  void changeEvent(QEvent* Event) override {
    FDrawn = false;
    QScrollBar::changeEvent(Event);
  }

 private:
  QRect HandleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  }
  // What the arrows show: at the top, at the bottom, anything to scroll.
  int Ends() const {
    // A list that fits gives 1 + 2 = 3; a longer one gives 5 at the top, 4 in the middle and 6 at
    // the bottom.
    return (value() <= minimum() ? 1 : 0) | (value() >= maximum() ? 2 : 0) | (maximum() > minimum() ? 4 : 0);
  }
  QRect FHandle;
  int FEnds = 0;
  bool FDrawn = false;
};

}  // namespace

TNamesView::TNamesView(QWidget* Parent) : QAbstractItemView(Parent) {
  auto* bar = new TSteadyScrollBar(Qt::Vertical, this);
  setVerticalScrollBar(bar);
  // What the item view hears from its own bar, it hears from this one.
  connect(bar, &QScrollBar::actionTriggered, this, &TNamesView::verticalScrollbarAction,
          Qt::UniqueConnection);
  connect(bar, &QScrollBar::valueChanged, this, &TNamesView::verticalScrollbarValueChanged,
          Qt::UniqueConnection);
  // Rows are exactly as wide as the viewport, so there is nothing to scroll sideways and long
  // names are elided.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
}

void TNamesView::setModel(QAbstractItemModel* Model) {
  QAbstractItemView::setModel(Model);
  if (!Model) return;
  // Connected after the base class has made its own connections, so its handling of the change
  // runs first. Insertions are not connected here because they come through the rowsInserted
  // override.
  connect(Model, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int First, int) { RowsChanged(First); });
  connect(Model, &QAbstractItemModel::layoutChanged, this, [this] { RowsChanged(); });
  connect(Model, &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int From, int, const QModelIndex&, int To) {
            // Rows between the two places shift as well, so the repaint check starts at the lower
            // one: a move from 8 to 3 counts from 3.
            RowsChanged(std::min(From, To));
          });
  RowsChanged();
}

int TNamesView::RowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int TNamesView::RowHeight() const {
  if (FRowHeight > 0) return FRowHeight;
  // Every row is as high as the first: the delegate's height for it, as a
  // list view with uniform item sizes measures.
  int h = fontMetrics().height();
  // The height is kept only once a row exists. An empty list answers with the font height, and the
  // first real row is still measured. The minimum of 1 protects the divisions by this height.
  if (RowCount() > 0) {
    QStyleOptionViewItem option;
    const_cast<TNamesView*>(this)->initViewItemOption(&option);
    h = std::max(1, itemDelegate()->sizeHint(option, model()->index(0, 0, rootIndex())).height());
    FRowHeight = h;
  }
  return h;
}

int TNamesView::verticalOffset() const { return verticalScrollBar()->value(); }

// With rows of 16 and a scroll value of 40, Y = 10 gives 50 / 16 = row 3. The result can lie past
// the last row, so callers limit it.
int TNamesView::RowAt(int Y) const { return (Y + verticalOffset()) / RowHeight(); }

QRect TNamesView::visualRect(const QModelIndex& Index) const {
  if (!Index.isValid() || Index.parent() != rootIndex()) return {};
  const int h = RowHeight();
  return QRect(0, Index.row() * h - verticalOffset(), viewport()->width(), h);
}

QModelIndex TNamesView::indexAt(const QPoint& Point) const {
  // A negative sum is refused here because integer division rounds toward zero and would turn -5
  // into row 0.
  if (Point.x() < 0 || Point.x() >= viewport()->width() || Point.y() + verticalOffset() < 0) return {};
  const int row = RowAt(Point.y());
  return row < RowCount() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void TNamesView::scrollTo(const QModelIndex& Index, ScrollHint Hint) {
  if (!Index.isValid()) return;
  const int h = RowHeight(), top = Index.row() * h, page = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  switch (Hint) {
    case PositionAtTop:
      bar->setValue(top);
      break;
    case PositionAtBottom:
      bar->setValue(top + h - page);
      break;
    case PositionAtCenter:
      bar->setValue(top - (page - h) / 2);
      break;
    // Scrolls by the least needed: with rows of 16, a page of 100 and value 0, row 7 ends at 128,
    // so the value becomes 28. A row fully in sight moves nothing.
    case EnsureVisible:
      if (top < bar->value())
        bar->setValue(top);
      else if (top + h > bar->value() + page)
        bar->setValue(top + h - page);
      break;
  }
}

QModelIndex TNamesView::moveCursor(CursorAction Action, Qt::KeyboardModifiers) {
  const int count = RowCount();
  if (count == 0) return {};
  const QModelIndex current = currentIndex();
  // With no current row, -1 makes MoveDown land on row 0, and page down lands on the last row of
  // the first page. The clamp at the end keeps every target inside the list.
  const int row = current.isValid() ? current.row() : -1;
  const int page = std::max(1, viewport()->height() / RowHeight());
  int to = row;
  switch (Action) {
    case MoveUp:
    case MovePrevious:
      to = row < 0 ? 0 : row - 1;
      break;
    case MoveDown:
    case MoveNext:
      to = row + 1;
      break;
    case MovePageUp:
      to = row - page;
      break;
    case MovePageDown:
      to = row < 0 ? page - 1 : row + page;
      break;
    case MoveHome:
      to = 0;
      break;
    case MoveEnd:
      to = count - 1;
      break;
    case MoveLeft:
    case MoveRight:
      return current;
  }
  return model()->index(std::clamp(to, 0, count - 1), 0, rootIndex());
}

void TNamesView::setSelection(const QRect& Rect, QItemSelectionModel::SelectionFlags Flags) {
  const int count = RowCount();
  const QRect r = Rect.normalized();
  const int first = std::max(0, RowAt(r.top())), last = std::min(count - 1, RowAt(r.bottom()));
  QItemSelection selection;
  if (count > 0 && first <= last)
    selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
  // An empty selection is passed on too, so flags that clear the old selection still take effect.
  selectionModel()->select(selection, Flags);
}

QRegion TNamesView::visualRegionForSelection(const QItemSelection& Selection) const {
  QRegion region;
  const QRect shown = viewport()->rect();
  for (const QItemSelectionRange& range : Selection) {
    if (!range.isValid() || range.parent() != rootIndex()) continue;
    const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
    const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
    // A range is contiguous, so uniting its first and last row covers all between; the part out of
    // sight is cut off.
    region += (top | bottom) & shown;
  }
  return region;
}

void TNamesView::paintEvent(QPaintEvent* Event) {
  QPainter painter(viewport());
  const int count = RowCount();
  if (count == 0) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State state = option.state;
  const bool focus = (hasFocus() || viewport()->hasFocus()) && currentIndex().isValid();
  const QRect area = Event->rect();
  // Only rows touching the area to repaint are drawn, so the cost does not grow with the length of
  // the list.
  const int first = std::max(0, RowAt(area.top())), last = std::min(count - 1, RowAt(area.bottom()));
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, 0, rootIndex());
    option.rect = visualRect(index);
    // Starts each row from the common state, or the selection and focus flags of one row would
    // carry over to the next.
    option.state = state;
    if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (focus && index == currentIndex()) option.state |= QStyle::State_HasFocus;
    option.palette.setCurrentColorGroup(isEnabled() ? QPalette::Normal : QPalette::Disabled);
    itemDelegate()->paint(&painter, option, index);
  }
}

void TNamesView::updateGeometries() {
  const int h = RowHeight(), page = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(h);
  bar->setPageStep(std::max(h, page));
  // 50 rows of 16 in a page of 100 give a maximum of 700; a list that fits gives 0.
  bar->setRange(0, std::max(0, RowCount() * h - page));
  QAbstractItemView::updateGeometries();
}

void TNamesView::doItemsLayout() {
  // Moved rows come here too; those in sight are drawn again by RowsChanged.
  updateGeometries();
}

void TNamesView::RowsChanged(int First) {
  updateGeometries();
  // Rows from First on shift, so the whole viewport is repainted if First is in sight. With rows
  // of 16, a page of 100 and value 0 the limit is row 6; a change at row 40 only adjusts the
  // scroll bar.
  if (First <= RowAt(viewport()->height())) viewport()->update();
}

void TNamesView::rowsInserted(const QModelIndex& Parent, int Start, int End) {
  QAbstractItemView::rowsInserted(Parent, Start, End);
  RowsChanged(Start);
}

void TNamesView::reset() {
  QAbstractItemView::reset();
  // Must be cleared before RowsChanged, which measures the height again for the new contents.
  FRowHeight = 0;
  RowsChanged();
}

void TNamesView::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) {
    FRowHeight = 0;
    RowsChanged();
  }
  QAbstractItemView::changeEvent(Event);
}

}  // namespace vemba
