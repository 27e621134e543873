// The window tab bar and the window management of the main window. Tabs
// and windows are found by identity, never by caption, so windows with the
// same caption keep tabs of their own.

#include "platform/text.h"
#include "platform/ui/mdi.h"
#include "platform/ui/tab_batch.h"
#include "shell/ui/components/animate.h"
#include "shell/ui/main.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace vemba {

// --- The list of torn-off windows -------------------------------------------

TFormList::TFormList() : FContext(std::make_unique<QObject>()) {}

TFormList::~TFormList() = default;

// Drops the entries whose window is gone, and also the entry of Gone when one is passed. The
// others keep their order but move down, so an index taken before a prune may name another window
// after it.
void TFormList::Prune(const QObject* Gone) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [Gone](const TItem& i) { return i.Form.isNull() || i.Form.data() == Gone; }),
               FItems.end());
}

// A null Form gives -1, so it cannot match an entry whose own pointer has become null.
int TFormList::IndexOfObject(const QWidget* Form) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (Form && FItems[i].Form == Form) return static_cast<int>(i);
  return -1;
}

// Prunes first, so that the returned index counts living windows. It does not look for an existing
// entry of the same window; TearOff tests IsTornOff before it calls this.
int TFormList::AddObject(const std::string& Text, QWidget* Form) {
  Prune();
  FItems.push_back({Text, Form});
  // FContext is the receiver, so the connection ends when the list goes and the lambda cannot run
  // on a list that no longer exists.
  QObject::connect(Form, &QObject::destroyed, FContext.get(), [this](QObject* Gone) { Prune(Gone); });
  return Count() - 1;
}

// Takes out the entry and leaves the window itself alone. An index out of range is ignored.
void TFormList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  Prune();
}

// --- The tab bar -------------------------------------------------------------

TTabTextStyle WindowTabTextStyle(bool Selected, bool Activity) {
  // A selected tab returns the defaults even when its window has activity; red and underline are
  // for tabs in the background.
  TTabTextStyle style;
  if (Selected) return style;
  if (Activity) {
    style.Red = true;
    style.Underline = true;
  } else {
    style.WindowText = true;
  }
  return style;
}

// The bar keeps two sets of books. FObjects, FTabSizes and FIndexes know a window as soon as
// AddTab returns, while its caption waits in FPending until FlushTabs makes the real QTabBar tabs.
// All are numbered alike, so code that uses an index on the QTabBar side must flush first.
// FTabIndex is the selection the program asked for, apart from the current tab that QTabBar picks
// by itself.
TWindowTabBar::TWindowTabBar(TMainForm* Owner) : QTabBar(Owner), FOwner(Owner) {
  setShape(QTabBar::RoundedSouth);
  setDrawBase(true);
  setExpanding(false);
  setUsesScrollButtons(true);
  setFocusPolicy(Qt::NoFocus);
}

// Reads FObjects and not the bar, so a window whose tab is still pending is found too. An index of
// -1, meaning no selection, gives null.
QWidget* TWindowTabBar::TabObject(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FObjects.size())) return nullptr;
  return FObjects[static_cast<std::size_t>(Index)];
}

// FIndexes spares a search through FObjects; it stays right only because AddTab and DeleteTab
// change both together.
int TWindowTabBar::IndexOfObject(const QWidget* Form) const {
  if (!Form) return -1;
  auto it = FIndexes.find(Form);
  return it == FIndexes.end() ? -1 : it->second;
}

void TWindowTabBar::AddTab(QWidget* Form, const QString& Caption) {
  // A window has one tab; a second add leaves the first where it is.
  if (!Form || !FIndexes.emplace(Form, static_cast<int>(FObjects.size())).second) return;
  // The index entered in FIndexes above is the size before this push, so the first window gets 0
  // and the second 1.
  FObjects.emplace_back(Form);
  FTabSizes.emplace_back();
  // QTabBar makes its first tab current unasked. FTabIndex stays at -1, so no tab is drawn as
  // selected until SetTabIndex is called.
  if (FObjects.size() == 1) FTabIndex = -1;
  FPending.push_back(Caption);
  // Only the caption that starts the list posts a flush; later ones ride along. Three windows
  // added in one go cause one queued call that adds three tabs. If something flushed earlier, the
  // queued call finds nothing pending and returns.
  if (FPending.size() == 1)
    QMetaObject::invokeMethod(
        this, [this] { FlushTabs(); }, Qt::QueuedConnection);
  // A window that goes without removing its tab loses it all the same, so no
  // tab ever names a window that is gone.
  connect(Form, &QObject::destroyed, this, [this](QObject* Gone) {
    // Gone serves only as a key here, since its widget part is already destroyed. After a normal
    // DeleteTab the key is missing and nothing happens.
    auto it = FIndexes.find(Gone);
    if (it != FIndexes.end()) DeleteTab(it->second);
  });
  update();
}

void TWindowTabBar::FlushTabs(bool Painting) {
  if (FPending.empty()) return;
  std::vector<QString> captions;
  // Emptied before any tab is added: count, tabRect and the other readers call FlushTabs
  // themselves, and a call made during the adding must find nothing pending, or the same captions
  // would join twice.
  captions.swap(FPending);
  // In one layout; while painting, the bar is not hidden.
  if (Painting)
    for (const QString& caption : captions) addTab(caption);
  else
    AddTabsInOneLayout(this, captions);
  // Catches up on a SetTabIndex that came while tabs were pending, and overrules the current tab
  // QTabBar chose while they joined.
  if (FTabIndex >= 0 && currentIndex() != FTabIndex) setCurrentIndex(FTabIndex);
  update();
}

// This and the next three hide QTabBar's functions of the same name, which are not virtual. A
// caller holding a plain QTabBar pointer gets the base versions and does not see pending tabs. The
// const_cast is needed because a read may first have to add tabs.
int TWindowTabBar::count() const {
  const_cast<TWindowTabBar*>(this)->FlushTabs();
  return QTabBar::count();
}

QString TWindowTabBar::tabText(int Index) const {
  const_cast<TWindowTabBar*>(this)->FlushTabs();
  return QTabBar::tabText(Index);
}

QRect TWindowTabBar::tabRect(int Index) const {
  const_cast<TWindowTabBar*>(this)->FlushTabs();
  return QTabBar::tabRect(Index);
}

int TWindowTabBar::tabAt(const QPoint& At) const {
  const_cast<TWindowTabBar*>(this)->FlushTabs();
  return QTabBar::tabAt(At);
}

void TWindowTabBar::DeleteTab(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FObjects.size())) return;
  // Index counts pending tabs as well, so they must be on the bar before removeTab gets that
  // number.
  FlushTabs();
  // Closing renumbers the tabs after it; opening never does.
  for (auto it = FIndexes.begin(); it != FIndexes.end();) {
    if (it->second == Index) {
      it = FIndexes.erase(it);
      continue;
    }
    if (it->second > Index) --it->second;
    ++it;
  }
  FObjects.erase(FObjects.begin() + Index);
  // The cached size goes before removeTab, because the bar lays out again there and asks
  // tabSizeHint with the new numbering.
  FTabSizes.erase(FTabSizes.begin() + Index);
  removeTab(Index);
  // Keeps the selection on the same window. With tab 2 selected, deleting tab 1 makes it 1,
  // deleting tab 3 leaves it at 2, and deleting tab 2 itself sets -1, even though QTabBar makes a
  // neighbour current.
  if (Index == FTabIndex)
    FTabIndex = -1;
  else if (Index < FTabIndex)
    --FTabIndex;
  update();
}

// An index of -1 clears the selection as painted, while the current tab inside QTabBar stays as it
// was. Other indexes out of range are ignored.
void TWindowTabBar::SetTabIndex(int Index) {
  if (Index < -1 || Index >= static_cast<int>(FObjects.size())) return;
  FTabIndex = Index;
  // A tab still to join the bar is made current when it joins.
  if (FPending.empty() && Index >= 0 && currentIndex() != Index) setCurrentIndex(Index);
  update();
}

void TWindowTabBar::SetTabCaption(int Index, const QString& Caption) {
  FlushTabs();
  if (Index < 0 || Index >= count()) return;
  // The cached size is dropped before the text changes, since setTabText makes the bar lay out and
  // would otherwise get the width of the old caption.
  if (Index < static_cast<int>(FTabSizes.size())) FTabSizes[static_cast<std::size_t>(Index)] = QSize();
  setTabText(Index, Caption);
}

QSize TWindowTabBar::tabSizeHint(int Index) const {
  // Measured by the bar itself, which asks while it lays out, when no tab
  // may join.
  if (Index < 0 || Index >= static_cast<int>(FTabSizes.size())) return QTabBar::tabSizeHint(Index);
  // An invalid size means not measured yet. Once measured it is reused until the caption, the font
  // or the style changes, which spares measuring each caption at every layout.
  QSize& size = FTabSizes[static_cast<std::size_t>(Index)];
  if (!size.isValid()) size = QTabBar::tabSizeHint(Index);
  return size;
}

// With the minimum equal to the full size, a crowded bar scrolls and does not squeeze its
// captions.
QSize TWindowTabBar::minimumTabSizeHint(int Index) const { return tabSizeHint(Index); }

void TWindowTabBar::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
    std::fill(FTabSizes.begin(), FTabSizes.end(), QSize());
  // The base class comes last because it lays the tabs out again on these changes and must find
  // the old sizes gone.
  QTabBar::changeEvent(Event);
}

void TWindowTabBar::paintEvent(QPaintEvent* Event) {
  // Painting never opens a box; a failure here only skips the tab.
  FlushTabs(true);
  // Each tab is drawn in two steps: the style paints the shape with text and icon emptied, then
  // the caption is drawn here, so its colour and underline can show activity.
  QStylePainter p(this);
  for (int i = 0; i < count(); ++i) {
    if (!tabRect(i).intersects(Event->rect())) continue;
    try {
      QStyleOptionTab opt;
      initStyleOption(&opt, i);
      // The selected look follows FTabIndex, not the current tab of QTabBar; the two differ while
      // nothing is selected.
      if (i == FTabIndex)
        opt.state |= QStyle::State_Selected;
      else
        opt.state &= ~QStyle::State_Selected;
      QString caption = opt.text;
      opt.text.clear();
      opt.icon = QIcon();
      p.drawControl(QStyle::CE_TabBarTabShape, opt);
      QWidget* form = TabObject(i);
      TTabTextStyle style = WindowTabTextStyle(i == FTabIndex, form && FOwner->HasNewActivity(form));
      QFont f = font();
      f.setUnderline(style.Underline);
      p.setFont(f);
      if (style.Red)
        p.setPen(QColor(255, 0, 0));
      else if (style.WindowText)
        p.setPen(palette().color(QPalette::WindowText));
      else
        p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(opt.rect, Qt::AlignCenter, caption);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "VEMBA32: tab drawing: %s\n", e.what());
    } catch (...) {
    }
  }
}

void TWindowTabBar::mousePressEvent(QMouseEvent* Event) {
  // The base class is not called, so QTabBar does not switch tabs on a press by itself; the
  // selection changes through WindowTabsClick.
  if (Event->button() != Qt::LeftButton) return;
  int index = tabAt(Event->position().toPoint());
  // A click on the selected tab of a minimised window brings it back.
  if (index >= 0 && index == FTabIndex) {
    QWidget* form = TabObject(index);
    if (form && FOwner->IsWindowMinimized(form)) FOwner->RestoreWindow(form);
  }
  // A click beside the tabs gives -1 and does nothing.
  if (index >= 0) FOwner->WindowTabsClick(index);
}

// Ignored, so the wheel does not change tabs and the event passes on to the parent widget.
void TWindowTabBar::wheelEvent(QWheelEvent* Event) { Event->ignore(); }

// --- Tab operations ------------------------------------------------------------

void TMainForm::AddWindowTab(QWidget* Form, const std::string& Caption) {
  if (!Form || FDestroyed || !WindowTabs) return;
  // Windows with a tab are recorded as the main window's own, whether or not they sit in the
  // frame.
  KeepOwnWindow(Form);
  WindowTabs->AddTab(Form, DisplayText(Caption));
}

void TMainForm::RemoveWindowTab(QWidget* Form) {
  if (FDestroyed || !WindowTabs) return;
  // A window without a tab gives -1, which DeleteTab ignores.
  WindowTabs->DeleteTab(WindowTabs->IndexOfObject(Form));
}

void TMainForm::RenameWindowTab(QWidget* Form, const std::string& Caption) {
  if (FDestroyed || !WindowTabs) return;
  int i = WindowTabs->IndexOfObject(Form);
  // A window without a tab keeps its old title as well, since the title is set after this test.
  if (i < 0) return;
  QString text = DisplayText(Caption);
  Form->setWindowTitle(text);
  WindowTabs->SetTabCaption(i, text);
}

// Marks the tab only; it neither raises the window nor calls OnCurrentWindowChanged, as
// WindowTabsClick does.
void TMainForm::SelectWindowTab(QWidget* Form) {
  if (FDestroyed || !WindowTabs) return;
  int i = WindowTabs->IndexOfObject(Form);
  if (i >= 0 && i != WindowTabs->TabIndex()) WindowTabs->SetTabIndex(i);
}

QWidget* TMainForm::CurrentTabWindow() const {
  if (FDestroyed || !WindowTabs) return nullptr;
  return WindowTabs->TabObject(WindowTabs->TabIndex());
}

void TMainForm::RefreshWindowTab(QWidget* Form) {
  if (FDestroyed || !WindowTabs) return;
  int i = WindowTabs->IndexOfObject(Form);
  // Repaints one tab, so paintEvent asks HasNewActivity for it again.
  if (i >= 0) WindowTabs->update(WindowTabs->tabRect(i));
}

bool TMainForm::HasNewActivity(QWidget* Form) const {
  if (!Form) return false;
  if (ServerWindowHasActivity(Form)) return true;
  return WindowHasActivity && WindowHasActivity(Form);
}

void TMainForm::WindowTabsClick(int Index) {
  try {
    WindowTabs->SetTabIndex(Index);
    // Reads the index back from the bar. If Index was out of range, SetTabIndex ignored it and the
    // window selected before comes to the front.
    if (QWidget* form = WindowTabs->TabObject(WindowTabs->TabIndex())) BringWindowToFront(form);
    if (OnCurrentWindowChanged) OnCurrentWindowChanged();
  } catch (...) {
    Prompts().ShowMessage("exception");
  }
}

// --- Windows and the frame -----------------------------------------------------

QWidget* TMainForm::NewMessageWindow(QWidget* Server, const std::string& Target, TWindowKind Kind, bool Tile,
                                     Qt::WindowState State) {
  if (!MessageWindowFactory) return nullptr;
  QWidget* window = MessageWindowFactory(Server, Target, Kind, State);
  // Tiled after the factory has run, so a new window in the frame gets its share of the space.
  if (Tile) TileClick();
  return window;
}

void TMainForm::SetWindowCaption(const std::string& Text) {
  setWindowTitle(DisplayText(MainWindowCaption(Text)));
}

void TMainForm::SetBusy(bool Busy) { Animated1->SetPlay(Busy); }

// The logo holds the busy state; there is no separate flag that could disagree with it.
bool TMainForm::Busy() const { return Animated1->Play(); }

QMdiSubWindow* TMainForm::AddMdiChild(QWidget* Form) {
  QMdiSubWindow* sub = NewServerSubWindow(Form);
  // When no special sub-window is made for the form, the form itself is handed over and the area
  // wraps it.
  sub = AddMdiSubWindow(FMdiArea, sub ? static_cast<QWidget*>(sub) : Form, MdiSubWindowFlags);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  KeepOwnWindow(Form);
  // Queued: while the frame is still taking the window down it is listed.
  connect(
      sub, &QObject::destroyed, this, [this] { UpdateMenuItems(); }, Qt::QueuedConnection);
  UpdateMenuItems();
  return sub;
}

void TMainForm::KeepOwnWindow(QWidget* Form) {
  // The insert tells whether the window is new, so the connection is made once however often this
  // is called. The captured pointer is used as a key only.
  if (FOwnWindows.insert(Form).second)
    connect(Form, &QObject::destroyed, this, [this, Form] { FOwnWindows.erase(Form); });
}

std::vector<QWidget*> TMainForm::MdiChildren() const {
  std::vector<QWidget*> forms;
  if (FDestroyed) return forms;
  // A sub-window without a form is left out, such as the empty one TearOff leaves behind until it
  // is deleted.
  for (QMdiSubWindow* sub : FMdiArea->subWindowList(QMdiArea::CreationOrder))
    if (sub->widget()) forms.push_back(sub->widget());
  return forms;
}

QMdiSubWindow* TMainForm::SubWindowOf(const QWidget* Form) const {
  // Climbs from any widget inside a form to the sub-window around it. The climb ends at the first
  // top-level window, so a torn-off form gives null although its parent is the main window. A
  // sub-window of another area also gives null.
  for (auto* w = const_cast<QWidget*>(Form); w; w = w->parentWidget()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub->mdiArea() == FMdiArea ? sub : nullptr;
    if (w->isWindow()) break;
  }
  return nullptr;
}

void TMainForm::TearOff(QWidget* Form, const std::string& Text) {
  QMdiSubWindow* sub = SubWindowOf(Form);
  // Only the form that fills a sub-window can be torn off, not a widget inside it, and not twice.
  if (!sub || sub->widget() != Form || IsTornOff(Form)) return;
  QRect bounds = sub->geometry();
  // Kept for ReturnToFrame, which puts the sub-window back at this place and size.
  FSavedBounds[Form] = bounds;
  QPoint origin = FMdiArea->viewport()->mapToGlobal(QPoint(0, 0));
  QSize size = Form->size();
  // The form is taken out before its sub-window is deleted, or it would be deleted along with it.
  sub->setWidget(nullptr);
  sub->hide();
  sub->deleteLater();
  Form->setParent(this, Qt::Window | Qt::WindowStaysOnTopHint);
  // Out of the frame nothing else frees it: closed, it goes.
  Form->setAttribute(Qt::WA_DeleteOnClose, true);
  Form->resize(size);
  // Turns a place in the frame into one on the screen: bounds at (30, 40) with the viewport at
  // (100, 200) give (130, 240).
  Form->move(bounds.topLeft() + origin);
  TornOffWindows.AddObject(Text, Form);
  // Needed because setParent hides a widget.
  Form->show();
}

void TMainForm::ReturnToFrame(QWidget* Form) {
  int i = TornOffWindows.IndexOfObject(Form);
  if (i < 0) return;
  Form->hide();
  TornOffWindows.Delete(i);
  // Without saved bounds the rectangle is invalid, and the frame places the window itself.
  QRect bounds = FSavedBounds.count(Form) ? FSavedBounds[Form] : QRect();
  FSavedBounds.erase(Form);
  // Straight from its own window into the sub-window: a stop as a parentless
  // window in between leaves the frame's backing store a window that is gone.
  QMdiSubWindow* sub = AddMdiChild(Form);
  if (bounds.isValid()) sub->setGeometry(bounds);
  Form->show();
  sub->show();
  // Set a second time, so the saved bounds hold even if showing changed the geometry.
  if (bounds.isValid()) sub->setGeometry(bounds);
}

void TMainForm::BringWindowToFront(QWidget* Form) {
  // A form in the frame is activated through the area, which emits subWindowActivated and so runs
  // its activate handler. A torn-off form is a window of its own and takes the other way.
  if (QMdiSubWindow* sub = SubWindowOf(Form)) {
    FMdiArea->setActiveSubWindow(sub);
    sub->raise();
    return;
  }
  QWidget* w = Form->window();
  w->raise();
  w->activateWindow();
}

bool TMainForm::IsWindowMinimized(const QWidget* Form) const {
  if (QMdiSubWindow* sub = SubWindowOf(Form)) return sub->isMinimized();
  return Form->window()->isMinimized();
}

void TMainForm::RestoreWindow(QWidget* Form) {
  if (QMdiSubWindow* sub = SubWindowOf(Form))
    sub->showNormal();
  else
    Form->window()->showNormal();
}

void TMainForm::CloseWindow(QWidget* Form) {
  if (QMdiSubWindow* sub = SubWindowOf(Form))
    sub->close();
  else
    Form->window()->close();
}

// --- The Window menu -------------------------------------------------------------

void TMainForm::CascadeClick() { FMdiArea->cascadeSubWindows(); }

void TMainForm::TileClick() { FMdiArea->tileSubWindows(); }

// Minimised windows line up along the bottom of the frame, left to right.
void TMainForm::ArrangeIconsClick() {
  int x = 0;
  QRect area = FMdiArea->viewport()->rect();
  for (QMdiSubWindow* sub : FMdiArea->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized() || !sub->widget()) continue;
    QSize s = sub->size();
    if (x > 0 && x + s.width() > area.width()) x = 0;
    // Each window stands on the bottom edge by its own height: 30 high in an area of 400 gives a
    // top of 370.
    sub->move(x, area.height() - s.height());
    x += s.width();
  }
}

void TMainForm::MinimizeAllClick() {
  auto subs = FMdiArea->subWindowList(QMdiArea::CreationOrder);
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    if ((*it)->widget()) (*it)->showMinimized();
}

void TMainForm::ExitClick() { close(); }

void TMainForm::SetActivateHandler(QWidget* Form, std::function<void()> Activate) {
  // One connection serves all forms and is made with the first handler.
  if (!FActivateHooked) {
    FActivateHooked = true;
    connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Active) {
      // Active is null when no sub-window is active any more; then no handler runs.
      auto it = Active ? FActivateHandlers.find(Active->widget()) : FActivateHandlers.end();
      if (it == FActivateHandlers.end()) return;
      const std::function<void()> activate = it->second;  // the handler may close the window
      GuardedCall(activate);
    });
  }
  // Only a form's first handler adds the clean-up; a later one just replaces the stored function.
  if (FActivateHandlers.count(Form) == 0)
    connect(Form, &QObject::destroyed, this, [this, Form] { FActivateHandlers.erase(Form); });
  FActivateHandlers[Form] = std::move(Activate);
}

void TMainForm::UpdateMenuItems() {
  if (FDestroyed) return;
  // The first sub-window with a form settles it: no list of them all.
  bool any = false;
  for (QObject* child : FMdiArea->viewport()->children()) {
    auto* sub = qobject_cast<QMdiSubWindow*>(child);
    // The assignment is meant: any keeps the result of the last child looked at. Torn-off windows
    // are not children of the viewport, so with nothing left in the frame these items go grey.
    if ((any = sub && sub->widget() && sub->mdiArea() == FMdiArea)) break;
  }
  for (QAction* a : {Close1, Cascade1, Tile1, ArrangeIcons1, MinimizeAll1, Preferences1, AutoexecCommands1})
    if (a) a->setEnabled(any);
}

// DCC chats end before the program does. A closed window frees itself while
// messages run, so the scan starts again from the first window after every
// close; a window that stays is asked once only.
void TMainForm::CloseChatWindowsIn(const std::function<std::vector<QWidget*>()>& Windows) {
  // Guarded pointers, because a new window may get the address of a freed one. The freed entry has
  // become null and does not match, so the new window is still asked.
  std::vector<QPointer<QWidget>> asked;
  auto wasAsked = [&](QWidget* w) {
    return std::any_of(asked.begin(), asked.end(), [w](const QPointer<QWidget>& p) { return p == w; });
  };
  try {
    // Each round asks one window that was not asked before, and the loop ends when none is left.
    // If chat A refuses to close and B agrees, round one asks A, round two B, and round three
    // finds nothing.
    for (;;) {
      QWidget* next = nullptr;
      for (QWidget* w : Windows()) {
        if (w && !wasAsked(w) && IsDccChatWindow && IsDccChatWindow(w)) {
          next = w;
          break;
        }
      }
      if (!next) break;
      asked.emplace_back(next);
      CloseWindow(next);
      ProcessMessages();
    }
  } catch (...) {
    // The scan ends quietly; the program is going down.
  }
}

void TMainForm::CloseChatWindows() {
  CloseChatWindowsIn([this] { return MdiChildren(); });
  CloseChatWindowsIn([this] {
    std::vector<QWidget*> forms;
    // The list is built afresh for every scan, as closing a window shortens TornOffWindows.
    for (int i = 0; i < TornOffWindows.Count(); ++i) forms.push_back(TornOffWindows.Objects(i));
    return forms;
  });
}

}  // namespace vemba
