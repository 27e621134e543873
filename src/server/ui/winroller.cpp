#include "server/ui/winroller.h"

#include <QEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolButton>

namespace vemba {

TWinRoller::TWinRoller(QWidget* Owner) : FOwner(Owner) {
  if (!Owner || !(Owner->isWindow() || qobject_cast<QMdiSubWindow*>(Owner)))
    throw EOwnerError("Class of the owner is not a TForm!");
  FButton = new QToolButton(Owner);
  FButton->setAutoRaise(false);
  FButton->setFocusPolicy(Qt::NoFocus);
  FButton->setToolTip(QStringLiteral("Roll up"));
  QObject::connect(FButton, &QToolButton::clicked, this, [this] { SetRoller(!FRoller); });
  Owner->installEventFilter(this);
  Redraw();
  Place();
}

TWinRoller::~TWinRoller() {
  if (!FOwner) return;
  FOwner->removeEventFilter(this);
  delete FButton;
}

int TWinRoller::CaptionHeight() const {
  // An MDI child draws its own caption. A top-level window's caption is the
  // window manager's, where the button cannot go: rolled up it keeps the
  // strip that holds the button, the user's way back down.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(FOwner.data()))
    return sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) +
           sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
  return FButton->height() + 4;
}

void TWinRoller::ShrinkToCaption() {
  // A top-level window's layout holds it at the contents' minimum height.
  if (FOwner->isWindow()) FOwner->setMinimumHeight(CaptionHeight());
  FOwner->resize(FOwner->width(), CaptionHeight());
  FRolledHeight = FOwner->height();
}

void TWinRoller::RestoreMinimumSize() {
  if (!FOwner->isWindow()) return;
  // Back to the layout's minimum when that is what the window had; a
  // minimum of the window's own is given back as it was.
  FOwner->setMinimumSize(0, 0);
  if (QLayout* layout = FOwner->layout()) {
    layout->invalidate();
    layout->activate();
  }
  if (FOwner->minimumSize() != FKeptMinimum) FOwner->setMinimumSize(FKeptMinimum);
}

void TWinRoller::SetEnabled(bool On) {
  FEnabled = On;
  Redraw();
}

void TWinRoller::SetVisible(bool On) {
  FVisible = On;
  Redraw();
}

void TWinRoller::SetRoller(bool Rolled) {
  if (!FEnabled || !FOwner || Rolled == FRoller) return;
  FResizing = true;
  if (Rolled) {
    FKeptHeight = FOwner->height();
    FKeptMinimum = FOwner->minimumSize();
    ShrinkToCaption();
  } else {
    RestoreMinimumSize();
    if (FKeptHeight > FRolledHeight) FOwner->resize(FOwner->width(), FKeptHeight);
  }
  FResizing = false;
  FRoller = Rolled;
  Redraw();
  if (auto handler = OnRoller) handler(*this, Rolled ? 1 : 0);
}

void TWinRoller::Place() {
  if (!FOwner || !FButton) return;
  const int size = FButton->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, FButton) + 4;
  FButton->setFixedSize(size, size);
  FButton->move(FOwner->width() - size - 2, 2);
  FButton->raise();
}

void TWinRoller::Redraw() {
  if (!FButton) return;
  // Pointing up while unrolled, down while rolled; greyed when disabled.
  FButton->setArrowType(FRoller ? Qt::DownArrow : Qt::UpArrow);
  FButton->setEnabled(FEnabled);
  FButton->setVisible(FVisible);
}

bool TWinRoller::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FOwner && Event->type() == QEvent::Resize) {
    Place();
    // A rolled window resized by anything else is rolled up again.
    if (FRoller && !FResizing && FOwner->height() != FRolledHeight) {
      FResizing = true;
      FKeptHeight = FOwner->height();
      ShrinkToCaption();
      FResizing = false;
    }
  }
  return false;
}

}  // namespace vemba
