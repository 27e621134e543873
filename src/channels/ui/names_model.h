#pragma once
// The list model over a channel window's names list: the list tells it of
// every insert, removal, move and change, and it passes each on to its
// views as that one change, so a list of any length is never shown anew.

#include "channels/childwin.h"

#include <QAbstractListModel>

namespace vemba {

class TNamesModel final : public QAbstractListModel, public TNamesListener {
 public:
  TNamesModel(TNamesList& List, QObject* Parent);
  ~TNamesModel() override;
  // The list goes before the model: from now on the model is empty.
  void Detach();

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;

  // --- TNamesListener
  void BeginInsert(int Row) override;
  void EndInsert() override;
  void BeginRemove(int Row) override;
  void EndRemove() override;
  void BeginMove(int From, int To) override;
  void EndMove() override;
  void Changed(int Row) override;
  void BeginReset() override;
  void EndReset() override;

 private:
  TNamesList* FList;
};

}  // namespace vemba
