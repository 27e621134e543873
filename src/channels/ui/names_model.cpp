/*
 * Presents a names list to Qt views as a flat, read-only model, turning each Begin and End pair
 * from the list into the matching Qt call, so the list must change between the two.
 */
#include "channels/ui/names_model.h"

#include "platform/text.h"

namespace vemba {

TNamesModel::TNamesModel(TNamesList& List, QObject* Parent) : QAbstractListModel(Parent), FList(&List) {
  FList->SetListener(this);
}

TNamesModel::~TNamesModel() { Detach(); }

// FList is cleared inside the reset, so views asking again at its end find no rows. A second call
// does nothing, which lets the destructor follow an earlier Detach.
void TNamesModel::Detach() {
  if (!FList) return;
  beginResetModel();
  FList->SetListener(nullptr);
  FList = nullptr;
  endResetModel();
}

int TNamesModel::rowCount(const QModelIndex& Parent) const {
  return FList && !Parent.isValid() ? FList->Count() : 0;
}

QVariant TNamesModel::data(const QModelIndex& Index, int Role) const {
  if (!FList || !Index.isValid() || Index.row() >= FList->Count()) return {};
  if (Role == Qt::DisplayRole) return DisplayText(FList->Item(Index.row()).Text);
  return {};
}

void TNamesModel::BeginInsert(int Row) { beginInsertRows(QModelIndex(), Row, Row); }
void TNamesModel::EndInsert() { endInsertRows(); }
void TNamesModel::BeginRemove(int Row) { beginRemoveRows(QModelIndex(), Row, Row); }
void TNamesModel::EndRemove() { endRemoveRows(); }

// To is the row after the move: from 2 to 5 Qt is given 6, from 5 to 2 it is given 2.
void TNamesModel::BeginMove(int From, int To) {
  // Qt names the row the item goes before, counted before the move.
  beginMoveRows(QModelIndex(), From, From, QModelIndex(), To > From ? To + 1 : To);
}
void TNamesModel::EndMove() { endMoveRows(); }

void TNamesModel::Changed(int Row) {
  const QModelIndex at = index(Row);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

void TNamesModel::BeginReset() { beginResetModel(); }
void TNamesModel::EndReset() { endResetModel(); }

}  // namespace vemba
