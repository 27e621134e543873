#pragma once
// The widgets of the server window's channel list panel: a model over the
// window's ChannelListItems and the delegate that draws an entry in its
// three columns. One list view row per entry and no widget per item, so a
// listing of tens of thousands of channels stays cheap.

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

namespace vemba {

// The drag format that carries a whole channel list entry (name, count and
// topic) beside its channel name as text.
inline constexpr const char* ChannelListEntryMime = "application/x-vemba32-channel-entry";

class TChannelListModel final : public QAbstractListModel {
 public:
  TChannelListModel(const std::vector<std::string>& Items, QObject* Parent)
      : QAbstractListModel(Parent), FItems(Items) {}
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  // An entry dragged out carries its channel name as text, and the whole
  // entry as ChannelListEntryMime.
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QMimeData* mimeData(const QModelIndexList& Indexes) const override;
  // The items changed as a whole.
  void Reload();
  // The entry at Row, a blank when Row is out of range.
  const std::string& Entry(int Row) const;

 private:
  const std::vector<std::string>& FItems;
};

// ChannelListDrawItem: the name at left + 2, the count right-aligned at
// left + 182, the topic from left + 222 drawn run by run
// (DrawChannelListText); marked entries in maroon.
class TChannelListDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int NameLeft = 2, CountRight = 182, TopicLeft = 222;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};

}  // namespace vemba
