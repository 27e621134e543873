/*
 * Rebuilds the user-defined part of a menu in three passes: drop the earlier user items, hide or
 * restore the fixed ones, then append the new items. A dynamic property on each hidden fixed
 * action carries its visibility from one build to the next.
 */
#include "server/ui/user_popup_menu.h"

#include "platform/text.h"

#include <QAction>
#include <QMenu>

namespace vemba {

namespace {

// Set on a fixed item while a clear menu hides it: its visibility before.
constexpr char HiddenByClearMenu[] = "vembaHiddenByClearMenu";

bool IsUserItem(const QAction* Action) { return Action->objectName().startsWith("UserPopup"); }

void AddItems(QMenu* Menu, const std::vector<TPopupItem>& Items, const std::function<void(int)>& OnClick) {
  for (const TPopupItem& item : Items) {
    QAction* action = nullptr;
    if (item.Submenu) {
      QMenu* sub = Menu->addMenu(DisplayText(item.Caption));
      sub->setObjectName(QString::fromStdString(item.Name) + "Menu");
      AddItems(sub, item.Items, OnClick);
      // The submenu's own action gets the item name below, so the next build finds and removes the
      // whole branch by it.
      action = sub->menuAction();
    } else if (item.Caption == "-") {
      action = Menu->addSeparator();
    } else {
      action = Menu->addAction(DisplayText(item.Caption));
      const int tag = item.Tag;
      QObject::connect(action, &QAction::triggered, Menu, [OnClick, tag] { OnClick(tag); });
    }
    action->setObjectName(QString::fromStdString(item.Name));
  }
}

}  // namespace

void ApplyUserPopup(QMenu* Menu, const TPopupMenuItems& Items, const std::function<void(int Tag)>& OnClick) {
  if (!Menu) return;
  // actions() returns a list by value, so removing from the menu does not disturb the loop.
  for (QAction* action : Menu->actions()) {
    if (!IsUserItem(action)) continue;
    Menu->removeAction(action);
    if (QMenu* sub = action->menu())
      sub->deleteLater();  // its action goes with it
    else
      action->deleteLater();
  }
  for (QAction* action : Menu->actions()) {
    const QVariant before = action->property(HiddenByClearMenu);
    // Only the first clear build records visibility; a second one would otherwise store false and
    // the item would stay hidden.
    if (Items.ClearMenu && !before.isValid()) {
      action->setProperty(HiddenByClearMenu, action->isVisible());
      action->setVisible(false);
    } else if (!Items.ClearMenu && before.isValid()) {
      action->setVisible(before.toBool());
      // An invalid QVariant removes the property, which marks the item as no longer hidden here.
      action->setProperty(HiddenByClearMenu, QVariant());
    }
  }
  // Added last, so the hiding pass above does not touch the new items.
  AddItems(Menu, Items.Items, OnClick);
}

void SetFixedItemVisible(QAction* Item, bool Visible) {
  if (!Item) return;
  if (Item->property(HiddenByClearMenu).isValid())
    Item->setProperty(HiddenByClearMenu, Visible);
  else
    Item->setVisible(Visible);
}

}  // namespace vemba
