// Files dropped on a widget with a file drag, as the desktop delivers them.

#include "shell/ui/components/filedrag.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace vemba::test {
namespace {

// Sends the two events in the order Qt does and stops when the enter is refused, as no drop would
// follow. The events only point to data, which stays alive because sendEvent returns after they
// are handled.
bool Drop(QWidget& Target, const QList<QUrl>& Urls) {
  QMimeData data;
  data.setUrls(Urls);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&Target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&Target, &drop);
  return drop.isAccepted();
}

TEST(FileDrag, ADropListsPathsNamesAndExtensionsInOrder) {
  QWidget owner;
  TFileDrag drag(&owner);
  int drops = 0;
  drag.OnDrop = [&](TFileDrag&) { ++drops; };
  const QList<QUrl> files{QUrl::fromLocalFile("/tmp/in/archive.tar.gz"), QUrl::fromLocalFile("/tmp/README")};
  EXPECT_FALSE(Drop(owner, files));  // off until enabled
  EXPECT_FALSE(owner.acceptDrops());
  drag.SetEnableDrop(true);
  EXPECT_TRUE(owner.acceptDrops());
  ASSERT_TRUE(Drop(owner, files));
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(drag.FileCount(), 2);
  EXPECT_EQ(drag.NameWithPath(), (std::vector<std::string>{"/tmp/in/archive.tar.gz", "/tmp/README"}));
  EXPECT_EQ(drag.NameOnly(), (std::vector<std::string>{"archive.tar.gz", "README"}));
  // The extension starts after the first dot, so "archive.tar.gz" gives "tar.gz"; a name without a
  // dot gives an empty entry, which keeps the three lists in step.
  EXPECT_EQ(drag.Extension(), (std::vector<std::string>{"tar.gz", ""}));
  ASSERT_TRUE(Drop(owner, {QUrl::fromLocalFile("/x/one.txt")}));  // the lists start afresh
  EXPECT_EQ(drag.NameOnly(), (std::vector<std::string>{"one.txt"}));
  EXPECT_FALSE(Drop(owner, {QUrl("https://example.org/a.txt")}));  // not a file
  // Only the two accepted drops count; the one before enabling and the web address never reach
  // OnDrop.
  EXPECT_EQ(drops, 2);
}

// The drag outlives its owner here, so both the later switch-off and its own destructor must leave
// the deleted widget alone.
TEST(FileDrag, AnOwnerThatGoesFirstIsLetGo) {
  auto owner = std::make_unique<QWidget>();
  TFileDrag drag(owner.get());
  drag.SetEnableDrop(true);
  owner.reset();
  drag.SetEnableDrop(false);  // under the sanitizer a stale owner would show
}

}  // namespace
}  // namespace vemba::test
