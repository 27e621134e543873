#pragma once
// List and tree widgets whose drags and drops their form handles: the form
// decides what a drag may bring and what a drop does (reordering entries,
// moving a channel to another folder), in place of the views' own moves.

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QTreeWidget>

#include <functional>

namespace vemba {

template <typename View>
class TDropTarget : public View {
 public:
  using View::View;
  // Whether the drag over the view is taken; a drop then goes to OnDrop with
  // the row under the drop point (-1: none).
  std::function<bool(QDropEvent* Event)> OnDragOver;
  std::function<void(QDropEvent* Event, int Row)> OnDrop;
  // A row of the view's model at a point of its viewport.
  int RowAt(const QPoint& At) const {
    const QModelIndex index = this->indexAt(At);
    return index.isValid() ? index.row() : -1;
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override { Take(Event); }
  void dragMoveEvent(QDragMoveEvent* Event) override { Take(Event); }
  void dropEvent(QDropEvent* Event) override {
    if (!Taken(Event)) {
      Event->ignore();
      return;
    }
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    if (OnDrop) OnDrop(Event, RowAt(Event->position().toPoint()));
  }

 private:
  bool Taken(QDropEvent* Event) const { return OnDragOver && OnDragOver(Event); }
  void Take(QDropEvent* Event) {
    if (Taken(Event)) {
      Event->setDropAction(Qt::CopyAction);
      Event->accept();
    } else {
      Event->ignore();
    }
  }
};

using TDropListWidget = TDropTarget<QListWidget>;
using TDropTreeWidget = TDropTarget<QTreeWidget>;

}  // namespace vemba
