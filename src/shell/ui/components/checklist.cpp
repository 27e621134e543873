/*
 * Adds a check box to the items of a list widget. The state lives in each item's data under
 * CheckRole, where the delegate reads it for painting and TCheckListBox reads and writes it. A
 * left click inside the box goes through SetChecked, the same path that program code uses, so both
 * store the state, repaint the item and fire the events alike.
 */
#include "shell/ui/components/checklist.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vemba {

namespace {

// A role of its own instead of Qt::CheckStateRole, for which the standard item drawing would add a
// second box.
constexpr int CheckRole = Qt::UserRole + 71;

// Background, a 12 x 12 box at 1, 2 and the text at 13, 1.
class TCheckDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem item(Option);
    initStyleOption(&item, Index);
    const QWidget* widget = Option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (!style) return;
    // With text and icon emptied, the style draws just the item's background and selection; the
    // box and the text follow by hand.
    item.text.clear();
    item.icon = {};
    style->drawControl(QStyle::CE_ItemViewItem, &item, Painter, widget);
    QStyleOptionButton box;
    box.rect = QRect(Option.rect.left() + 1, Option.rect.top() + 2, 12, 12);
    box.state =
        QStyle::State_Enabled | (Index.data(CheckRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, Painter, widget);
    // The text starts 15 pixels in, clear of the box, and sizeHint widens the item by the same 15.
    const QRect text = Option.rect.adjusted(13 + 2, 1, 0, 0);
    Painter->setPen(Option.palette.color(Option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
    Painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, Index.data(Qt::DisplayRole).toString());
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    // At least 16 high, so the box, which covers rows 2 to 13, fits.
    return {size.width() + 15, std::max(size.height(), 16)};
  }
};

}  // namespace

TCheckListBox::TCheckListBox(QWidget* Parent) : QListWidget(Parent) {
  setItemDelegate(new TCheckDelegate(this));
  setUniformItemSizes(true);  // fixed item height
}

TCheck TCheckListBox::Check(int Index) const {
  const QListWidgetItem* it = item(Index);
  // An index without an item reads as unchecked, like an item whose state was never set.
  return TCheck{it && it->data(CheckRole).toBool()};
}

void TCheckListBox::SetChecked(int Index, bool On) {
  QListWidgetItem* it = item(Index);
  // Setting the present state again does nothing, so the events report real changes only.
  if (!it || Check(Index).Checked == On) return;
  it->setData(CheckRole, On);
  viewport()->update(visualItemRect(it));
  // Fired after the state is stored, so a handler that asks Checked gets the new value. An unset
  // handler is skipped.
  if (const TCheckEvent& event = On ? OnCheck : OnUncheck) event(*this, Index);
}

QRect TCheckListBox::CheckBoxRect(const QRect& ItemRect) {
  return {ItemRect.left() + 1, ItemRect.top() + 1, 11, 11};
}

void TCheckListBox::mousePressEvent(QMouseEvent* Event) {
  // The base class goes first, so selection works as in a plain list; a click outside the box does
  // no more than that.
  QListWidget::mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  const QPoint at = Event->position().toPoint();
  QListWidgetItem* it = itemAt(at);
  if (!it) return;
  const int index = row(it);
  if (!CheckBoxRect(visualItemRect(it)).contains(at)) return;
  setCurrentRow(index);  // the focus rectangle
  SetChecked(index, !Checked(index));
}

}  // namespace vemba
