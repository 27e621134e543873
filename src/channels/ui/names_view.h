#pragma once
// The names pane's view: rows of one height from top to bottom, drawn by
// the item delegate as a list view draws them, with the item view's own
// selection and keys. Where a row lies follows from its number alone, so an
// inserted, removed or moved row costs the rows in sight and never a layout
// of the whole list, which a list view makes after every such change.

#include <QAbstractItemView>

namespace vemba {

class TNamesView final : public QAbstractItemView {
 public:
  explicit TNamesView(QWidget* Parent = nullptr);

  void setModel(QAbstractItemModel* Model) override;
  QRect visualRect(const QModelIndex& Index) const override;
  void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& Point) const override;
  int RowHeight() const;
  // Rows need no layout: only the scroll range follows the rows.
  void doItemsLayout() override;

 protected:
  QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& Rect, QItemSelectionModel::SelectionFlags Flags) override;
  QRegion visualRegionForSelection(const QItemSelection& Selection) const override;
  void paintEvent(QPaintEvent* Event) override;
  void updateGeometries() override;
  void rowsInserted(const QModelIndex& Parent, int Start, int End) override;
  void reset() override;
  void changeEvent(QEvent* Event) override;

 private:
  int RowCount() const;
  int RowAt(int Y) const;  // viewport coordinates; may lie outside the rows
  // Rows from First on changed their place: the scroll range follows, and
  // the rows in sight are drawn again when any of them moved.
  void RowsChanged(int First = 0);
  mutable int FRowHeight = 0;  // 0: to be measured
};

}  // namespace vemba
