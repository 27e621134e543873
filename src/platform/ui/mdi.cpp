#include "platform/ui/mdi.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QtWidgets/private/qlayoutengine_p.h>
#include <QtWidgets/private/qmdiarea_p.h>
#include <QtWidgets/private/qmdisubwindow_p.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vemba {
namespace {

// Set on an area that forwards focus changes, and on each sub-window that
// gets them from it instead of from the application.
constexpr char ForwardsFocus[] = "vembaForwardsFocus";
constexpr char Adopted[] = "vembaAdopted";
// On a system menu's item whose keys the area's one action answers.
constexpr char KeysByArea[] = "vembaKeysByArea";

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

// The places of the windows in an area: each rectangle a window stands on,
// with the number of windows on it.
using TPlaceKey = std::tuple<int, int, int, int>;
using TPlaces = std::map<TPlaceKey, long long>;

TPlaceKey KeyOf(const QRect& R) { return {R.left(), R.top(), R.right(), R.bottom()}; }
QRect RectOf(const TPlaceKey& K) {
  return QRect(QPoint(std::get<0>(K), std::get<1>(K)), QPoint(std::get<2>(K), std::get<3>(K)));
}

// Where QMdiArea's own placer puts a window of Size among Places in Domain:
// among the candidates wholly inside the area (or, without any, those the
// most inside it) the first of least overlap with the windows there. The
// windows that share a rectangle are weighed together: however many are
// open, they stand on few places.
QPoint LeastOverlap(const QSize& Size, const TPlaces& Places, const QRect& Domain) {
  if (Size.isEmpty() || !Domain.isValid()) return {};
  std::vector<int> xs{Domain.left(), Domain.right() - Size.width() + 1};
  std::vector<int> ys{Domain.top()};
  if (Domain.bottom() - Size.height() + 1 >= 0) ys.push_back(Domain.bottom() - Size.height() + 1);
  for (const auto& [r, count] : Places) {
    xs.push_back(std::get<2>(r) + 1);
    ys.push_back(std::get<3>(r) + 1);
  }
  for (std::vector<int>* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  auto area = [](const QRect& R) { return (long long)(R.width()) * R.height(); };
  bool anyInside = false;
  long long mostInside = -1;
  for (int y : ys)
    for (int x : xs) {
      const QRect c(QPoint(x, y), Size);
      anyInside = anyInside || Domain.contains(c);
      mostInside = std::max(mostInside, area(Domain.intersected(c)));
    }
  long long least = -1;
  QPoint best;
  for (int y : ys)
    for (int x : xs) {
      const QRect c(QPoint(x, y), Size);
      if (anyInside ? !Domain.contains(c) : area(Domain.intersected(c)) != mostInside) continue;
      long long overlap = 0;
      for (const auto& [r, count] : Places) overlap += count * area(c.intersected(RectOf(r)));
      if (least == -1 || overlap < least) {
        least = overlap;
        best = c.topLeft();
      }
    }
  return best;
}

// QMdiArea's placer for the windows it places itself (those added while the
// area is hidden, and any added past AddMdiSubWindow).
class TOverlapPlacer final : public QMdi::Placer {
 public:
  QPoint place(const QSize& Size, const QList<QRect>& Rects, const QRect& Domain) const override {
    TPlaces places;
    for (const QRect& r : Rects) {
      if (!r.isValid()) return {};
      ++places[KeyOf(r)];
    }
    return LeastOverlap(Size, places, Domain);
  }
};

// The places of an area's sub-windows, kept as they move, so that placing a
// new one looks at places, not at every window. A sub-window counts where
// QMdiArea's placer counts it: shown in the area and moved there once, by
// its normal bounds while maximised. A change marks it; the marked ones are
// looked at again before the next placement.
class TPlaceIndex final : public QObject {
 public:
  explicit TPlaceIndex(QMdiArea* Area) : QObject(Area), FArea(Area) { Indexes()[Area] = this; }
  ~TPlaceIndex() override { Indexes().erase(FArea); }
  static std::unordered_map<const QMdiArea*, TPlaceIndex*>& Indexes() {
    static std::unordered_map<const QMdiArea*, TPlaceIndex*> indexes;
    return indexes;
  }

  void Add(QMdiSubWindow* Sub) {
    if (!FEntries.emplace(Sub, std::nullopt).second) return;
    FChanged.insert(Sub);
    Sub->installEventFilter(this);
    connect(Sub, &QObject::destroyed, this, [this](QObject* Gone) {
      auto it = FEntries.find(Gone);
      if (it == FEntries.end()) return;
      if (it->second) Drop(*it->second);
      FEntries.erase(it);
      FChanged.erase(Gone);
    });
  }
  bool Holds(const QObject* Sub) const { return FEntries.count(Sub) > 0; }
  std::size_t Size() const { return FEntries.size(); }

  QPoint Place(const QSize& Size) {
    for (QObject* changed : FChanged) Update(static_cast<QMdiSubWindow*>(changed));
    FChanged.clear();
    if (FArea->viewport()->isHidden()) return LeastOverlap(Size, {}, FArea->rect());
    return LeastOverlap(Size, FPlaces, FArea->rect());
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
      case QEvent::WindowStateChange:
      case QEvent::ParentChange:
        FChanged.insert(Watched);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Drop(const TPlaceKey& Key) {
    auto it = FPlaces.find(Key);
    if (it != FPlaces.end() && --it->second <= 0) FPlaces.erase(it);
  }
  void Update(QMdiSubWindow* Sub) {
    auto entry = FEntries.find(Sub);
    if (entry == FEntries.end()) return;
    if (entry->second) Drop(*entry->second);
    entry->second.reset();
    if (Sub->parentWidget() != FArea->viewport() || Sub->isHidden() || !Sub->testAttribute(Qt::WA_Moved))
      return;
    QRect occupied = Sub->geometry();
    if (Sub->isMaximized()) {
      const QMdiSubWindowPrivate* d = PrivateOf(Sub);
      occupied = QRect(d->oldGeometry.topLeft(), d->restoreSize);
    }
    occupied = QStyle::visualRect(Sub->layoutDirection(), FArea->rect(), occupied);
    entry->second = KeyOf(occupied);
    ++FPlaces[*entry->second];
  }

  QMdiArea* FArea;
  TPlaces FPlaces;
  std::unordered_map<const QObject*, std::optional<TPlaceKey>> FEntries;
  std::unordered_set<QObject*> FChanged;
};

TPlaceIndex* PlaceIndexOf(const QMdiArea* Area) {
  auto it = TPlaceIndex::Indexes().find(Area);
  return it == TPlaceIndex::Indexes().end() ? nullptr : it->second;
}

// The system menu's items with keys (its "Close") keep them in their text
// only: every sub-window's own keys would lengthen the program's table of
// shortcuts, which is searched whenever an item with keys is shown, hidden,
// enabled or disabled, as each new sub-window does. The area's one action
// answers them for the sub-window that holds the focus.
void MoveKeysToArea(QMdiSubWindow* Sub) {
  QMenu* menu = Sub->systemMenu();
  if (!menu) return;
  for (QAction* item : menu->actions()) {
    if (item->shortcut().isEmpty()) continue;
    item->setText(item->text() + QLatin1Char('\t') + item->shortcut().toString(QKeySequence::NativeText));
    item->setShortcuts(QList<QKeySequence>());
    item->setProperty(KeysByArea, true);
  }
}

void CloseFocusedSubWindow(QMdiArea* Area) {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    auto* sub = qobject_cast<QMdiSubWindow*>(w);
    if (!sub) continue;
    if (sub->mdiArea() != Area) return;
    if (QMenu* menu = sub->systemMenu())
      for (QAction* item : menu->actions())
        if (item->property(KeysByArea).toBool() && item->isEnabled() && item->isVisible()) item->trigger();
    return;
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
  auto* d = static_cast<QMdiAreaPrivate*>(QObjectPrivate::get(Area));
  delete d->placer;
  d->placer = new TOverlapPlacer;
  new TPlaceIndex(Area);
  // The keys of a sub-window's "Close", as QMdiSubWindow gives them, while
  // the focus is in a sub-window.
  auto* close = new QAction(Area);
  close->setShortcuts(QKeySequence::Close);
  close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(close, &QAction::triggered, Area, [Area] { CloseFocusedSubWindow(Area); });
  Area->addAction(close);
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
  if (Area->property(ForwardsFocus).toBool()) MoveKeysToArea(Sub);
  if (TPlaceIndex* index = PlaceIndexOf(Area)) index->Add(Sub);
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

QMdiSubWindow* AddMdiSubWindow(QMdiArea* Area, QWidget* Widget, Qt::WindowFlags Flags) {
  auto* d = static_cast<QMdiAreaPrivate*>(QObjectPrivate::get(Area));
  auto* given = qobject_cast<QMdiSubWindow*>(Widget);
  TPlaceIndex* index = PlaceIndexOf(Area);
  // QMdiArea's own way where its places are not all known here, or where a
  // new window does not simply go on top.
  if (!index || index->Size() != std::size_t(d->childWindows.size()) || d->tabBar ||
      !(Flags & Qt::WindowStaysOnTopHint) || (given && index->Holds(given))) {
    QMdiSubWindow* sub = Area->addSubWindow(Widget, Flags);
    AdoptMdiSubWindow(Area, sub);
    return sub;
  }
  // As QMdiArea::addSubWindow, with the place from the index.
  QWidget* focus = Widget->focusWidget();
  QMdiSubWindow* sub = given;
  if (sub) {
    sub->setParent(Area->viewport(), Flags);
  } else {
    sub = new QMdiSubWindow(Area->viewport(), Flags);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(Widget);
  }
  d->childWindows.append(QPointer<QMdiSubWindow>(sub));
  if (!sub->testAttribute(Qt::WA_Resized) && Area->isVisible()) {
    const QSize size = sub->sizeHint().boundedTo(Area->viewport()->size());
    sub->resize(size.expandedTo(qSmartMinSize(sub)));
  }
  if (Area->isVisible()) {
    const QRect bounds = Area->rect();
    const QRect placed(index->Place(sub->size()), sub->size());
    sub->setGeometry(QStyle::visualRect(sub->layoutDirection(), bounds, placed));
  } else {
    d->pendingPlacements.append(QPointer<QMdiSubWindow>(sub));
  }
  sub->setOption(QMdiSubWindow::AllowOutsideAreaHorizontally,
                 Area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
  sub->setOption(QMdiSubWindow::AllowOutsideAreaVertically,
                 Area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
  // On top of all, as every window of the area stays on top.
  if (d->childWindows.size() > 1) sub->raise();
  d->indicesToActivatedChildren.prepend(int(d->childWindows.size()) - 1);
  sub->installEventFilter(Area);
  QObject::connect(sub, SIGNAL(aboutToActivate()), Area, SLOT(_q_deactivateAllWindows()));
  QObject::connect(sub, SIGNAL(windowStateChanged(Qt::WindowStates, Qt::WindowStates)), Area,
                   SLOT(_q_processWindowStateChanged(Qt::WindowStates, Qt::WindowStates)));
  if (focus) focus->setFocus();
  AdoptMdiSubWindow(Area, sub);
  return sub;
}

}  // namespace vemba
