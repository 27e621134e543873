#include "platform/ui/tab_batch.h"

#include <QTabBar>
#include <QtWidgets/private/qtabbar_p.h>

namespace vemba {

void AddTabsInOneLayout(QTabBar* Bar, const std::vector<QString>& Captions) {
  const bool batch = Captions.size() > 1 && Bar->isVisible();
  if (!batch) {
    for (const QString& caption : Captions) Bar->addTab(caption);
    return;
  }
  // Hidden, the bar only marks its layout due on each insert.
  Bar->setVisible(false);
  auto* d = static_cast<QTabBarPrivate*>(QObjectPrivate::get(Bar));
  for (const QString& caption : Captions) {
    d->layoutDirty = false;
    Bar->addTab(caption);
  }
  d->layoutDirty = true;
  Bar->setVisible(true);
}

}  // namespace vemba
