#include "platform/ui/mdi.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtWidgets/private/qmdisubwindow_p.h>

#include <algorithm>
#include <vector>

namespace vemba {
namespace {

// Set on an area that forwards focus changes, and on each sub-window that
// gets them from it instead of from the application.
constexpr char ForwardsFocus[] = "vembaForwardsFocus";
constexpr char Adopted[] = "vembaAdopted";

// The sub-window's own reaction to a focus change: it activates itself when
// the focus went to it or into it, and does nothing otherwise.
constexpr char FocusSlot[] = "_q_processFocusChanged";

void ForwardFocusChange(QWidget* Old, QWidget* Now) {
  for (QWidget* w = Now; w; w = w->parentWidget()) {
    auto* sub = qobject_cast<QMdiSubWindow*>(w);
    if (sub && sub->property(ForwardsFocus).toBool())
      QMetaObject::invokeMethod(sub, FocusSlot, Qt::DirectConnection, Q_ARG(QWidget*, Old),
                                Q_ARG(QWidget*, Now));
  }
}

QMdiSubWindowPrivate* PrivateOf(QMdiSubWindow* Sub) {
  return static_cast<QMdiSubWindowPrivate*>(QObjectPrivate::get(Sub));
}

// Every adopted sub-window with its area, in one array, so that a walk over
// them reads no widget but the few bytes of state it looks at.
struct TAdoptee {
  const QMdiArea* Area;
  const QObject* Sub;
  QMdiSubWindowPrivate* D;
};
std::vector<TAdoptee> Adoptees;

// The sub-windows held out of the area's deactivation walk now running, one
// list per walk (a walk may start another). A sub-window that goes while
// held leaves its list.
std::vector<std::vector<TAdoptee>> HeldWalks;

// Before the area deactivates all sub-windows for Next: hold back those the
// walk has nothing to do for (neither active nor maximised), so that it
// neither lays out nor repaints their title bars. A held sub-window ignores
// activation changes until the walk is over.
void HoldInactive(const QMdiArea* Area, const QMdiSubWindow* Next) {
  std::vector<TAdoptee>& held = HeldWalks.emplace_back();
  for (const TAdoptee& a : Adoptees) {
    if (a.Area != Area || a.Sub == Next) continue;
    QMdiSubWindowPrivate* d = a.D;
    if (!d->activationEnabled || d->isActive || d->isMaximizeMode ||
        (d->data.window_state & Qt::WindowMaximized))
      continue;
    d->activationEnabled = false;
    held.push_back(a);
  }
}

void ReleaseInactive() {
  if (HeldWalks.empty()) return;
  for (const TAdoptee& a : HeldWalks.back()) a.D->activationEnabled = true;
  HeldWalks.pop_back();
}

void Forget(QObject* Gone) {
  auto gone = [Gone](const TAdoptee& a) { return a.Sub == Gone; };
  std::erase_if(Adoptees, gone);
  for (std::vector<TAdoptee>& held : HeldWalks) std::erase_if(held, gone);
}

// A menu bar watches every widget above it up to its window. Inside a
// sub-window it keeps its watch on its form and the sub-window; on the area
// and the main window, where every menu bar of every sub-window would see
// each event, it lets go.
void UnwatchAboveSubWindow(QMdiSubWindow* Sub) {
  for (QMenuBar* bar : Sub->findChildren<QMenuBar*>())
    for (QWidget* w = Sub->parentWidget(); w; w = w->parentWidget()) {
      w->removeEventFilter(bar);
      if (w->isWindow()) break;
    }
}

}  // namespace

void TuneMdiArea(QMdiArea* Area) {
  QFont title = QApplication::font("QMdiSubWindowTitleBar");
  if (!(title.styleStrategy() & QFont::PreferNoShaping)) {
    title.setStyleStrategy(QFont::StyleStrategy(title.styleStrategy() | QFont::PreferNoShaping));
    QApplication::setFont(title, "QMdiSubWindowTitleBar");
  }
  if (Area->property(ForwardsFocus).toBool()) return;
  Area->setProperty(ForwardsFocus, true);
  QObject::connect(qApp, &QApplication::focusChanged, Area, &ForwardFocusChange);
}

void AdoptMdiSubWindow(QMdiArea* Area, QMdiSubWindow* Sub) {
  if (Sub->property(Adopted).toBool()) return;
  Sub->setProperty(Adopted, true);
  if (Sub->windowFlags() & Qt::WindowStaysOnTopHint) {
    if (QMenu* menu = Sub->systemMenu())
      for (QAction* item : menu->actions())
        if (item->isCheckable()) menu->removeAction(item);  // "Stay on Top", the one with a check
    QObject::connect(Sub, &QMdiSubWindow::windowStateChanged, Sub,
                     [Sub](Qt::WindowStates Old, Qt::WindowStates New) {
                       if ((Old & Qt::WindowActive) && !(New & Qt::WindowActive) &&
                           (New & Qt::WindowMinimized) && !Sub->isShaded())
                         Sub->lower();
                     });
  }
  // The area's walk runs between the hold and the release, in the order of
  // the connections.
  if (QObject::disconnect(Sub, SIGNAL(aboutToActivate()), Area, SLOT(_q_deactivateAllWindows()))) {
    Adoptees.push_back({Area, Sub, PrivateOf(Sub)});
    QObject::connect(Sub, &QObject::destroyed, &Forget);
    QObject::connect(Sub, &QMdiSubWindow::aboutToActivate, Area, [Area, Sub] { HoldInactive(Area, Sub); });
    QObject::connect(Sub, SIGNAL(aboutToActivate()), Area, SLOT(_q_deactivateAllWindows()));
    QObject::connect(Sub, &QMdiSubWindow::aboutToActivate, Area, &ReleaseInactive);
  }
  UnwatchAboveSubWindow(Sub);
  // Only a hook that was there is replaced; a Qt without it keeps its own.
  if (Area->property(ForwardsFocus).toBool() &&
      QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*, QWidget*)), Sub,
                          SLOT(_q_processFocusChanged(QWidget*, QWidget*))))
    Sub->setProperty(ForwardsFocus, true);
}

}  // namespace vemba
