// The frame's use of QMdiArea through real widgets offscreen: with many
// sub-windows open, the newest is the active one and no other shows active,
// a click or a focus change into an older one still activates it, the
// maximised state carries over as QMdiArea has it, minimised windows lie
// under the others, and no sub-window listens to every focus change itself.

#include "platform/ui/mdi.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vemba {
namespace {

class TunedMdiArea : public ::testing::Test {
 protected:
  // The area is tuned before it holds any sub-window. The frame has to be shown and made the
  // active window first, because keyboard focus, on which the tests rely, goes only to widgets of
  // the active window.
  void SetUp() override {
    Main = std::make_unique<QMainWindow>();
    Area = new QMdiArea;
    TuneMdiArea(Area);
    Main->setCentralWidget(Area);
    Main->resize(800, 600);
    Main->show();
    QApplication::setActiveWindow(Main.get());
    QApplication::processEvents();
  }
  // Deleting the frame deletes the area and the sub-windows with it, so the pointers in Area and
  // Subs are dead from here on.
  void TearDown() override {
    Main.reset();
    QApplication::processEvents();
  }

  // Adds, adopts and then shows, so that a window is already adopted when showing activates it.
  // The events are run before returning, so callers can check activation and focus at once.
  QMdiSubWindow* Open(const QString& Title) {
    auto* edit = new QLineEdit;
    edit->setWindowTitle(Title);
    QMdiSubWindow* sub = Area->addSubWindow(edit, MdiSubWindowFlags);
    AdoptMdiSubWindow(Area, sub);
    sub->show();
    QApplication::processEvents();
    Subs.push_back(sub);
    return sub;
  }
  // The sub-windows that show themselves active.
  std::vector<QMdiSubWindow*> ShownActive() const {
    // Asks each window for its own state rather than the area for its active one, so a window that
    // was left looking active by mistake turns up as a second entry.
    std::vector<QMdiSubWindow*> out;
    for (QMdiSubWindow* s : Area->subWindowList())
      if (s->windowState() & Qt::WindowActive) out.push_back(s);
    return out;
  }
  // The sub-window drawn over all others.
  QMdiSubWindow* TopMost() const {
    // Qt draws later children over earlier siblings, so the search runs from the back. The cast
    // passes over children of the viewport that are not sub-windows.
    const QObjectList& children = Area->viewport()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (auto* s = qobject_cast<QMdiSubWindow*>(*it); s && s->isVisible()) return s;
    return nullptr;
  }
  // Sub lies under Other.
  bool Under(QMdiSubWindow* Sub, QMdiSubWindow* Other) const {
    const QObjectList& children = Area->viewport()->children();
    return children.indexOf(Sub) < children.indexOf(Other);
  }
  // Sub listens to the application's focus changes itself (a check that
  // undoes what it finds).
  static bool ListensToEveryFocusChange(QMdiSubWindow* Sub) {
    // disconnect returns true only if there was a connection to remove, which answers the
    // question. The slot is a private one of QMdiSubWindow and is therefore named as text.
    return QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*, QWidget*)), Sub,
                               SLOT(_q_processFocusChanged(QWidget*, QWidget*)));
  }

  std::unique_ptr<QMainWindow> Main;
  // Owned by Main once it is the central widget, hence the bare pointer.
  QMdiArea* Area = nullptr;
  // In the order Open made them, so an index here is the number of the window in a test. Windows a
  // test adds without Open are not in it.
  std::vector<QMdiSubWindow*> Subs;
};

TEST_F(TunedMdiArea, TheNewestOfManyIsActiveAndNoOtherShowsActive) {
  for (int i = 0; i < 120; ++i) {
    QMdiSubWindow* sub = Open(QString("#chan%1").arg(i));
    // Checked after every single window and with ASSERT, so the run stops at the first count at
    // which activation goes wrong.
    ASSERT_EQ(Area->activeSubWindow(), sub) << i;
    ASSERT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{sub}) << i;
    if (i > 0) {
      EXPECT_FALSE(Subs[size_t(i) - 1]->windowState() & Qt::WindowActive) << i;
    }
    EXPECT_TRUE(sub->widget()->hasFocus()) << i;
    EXPECT_EQ(TopMost(), sub) << i;
  }
  // Left until the loop is over, because asking removes the connection if there is one and could
  // change how the windows behave.
  for (QMdiSubWindow* sub : Subs) EXPECT_FALSE(ListensToEveryFocusChange(sub));
  EXPECT_EQ(Area->subWindowList(QMdiArea::ActivationHistoryOrder).last(), Subs.back());
}

TEST_F(TunedMdiArea, FocusIntoAnOlderWindowActivatesItAndOnlyIt) {
  for (int i = 0; i < 30; ++i) Open(QString("w%1").arg(i));
  struct Row {
    int Index;
  } rows[] = {{0}, {17}, {29}, {3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Index);
    // Stands for a click into the window: focus moves to its edit field and the area has to follow
    // by itself, without a call to setActiveSubWindow.
    Subs[size_t(r.Index)]->widget()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(Area->activeSubWindow(), Subs[size_t(r.Index)]);
    EXPECT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{Subs[size_t(r.Index)]});
  }
  // The order of activation follows.
  const QList<QMdiSubWindow*> history = Area->subWindowList(QMdiArea::ActivationHistoryOrder);
  // This order lists the most recently activated window last. The rows ended with 29 and then 3,
  // so those two close the list.
  EXPECT_EQ(history.last(), Subs[3]);
  EXPECT_EQ(history.at(history.size() - 2), Subs[29]);
}

// The window in the middle is added with plain Qt calls and never adopted. "later" takes the
// activation away from it first, so that the focus change has something to do.
TEST_F(TunedMdiArea, ASubWindowNotAdoptedKeepsItsOwnFocusHook) {
  Open("adopted");
  auto* edit = new QLineEdit;
  QMdiSubWindow* own = Area->addSubWindow(edit);
  own->show();
  Open("later");
  edit->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(Area->activeSubWindow(), own);
  EXPECT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{own});
}

// Opening "next" beside the maximised "big" restores "big" and maximises "next". "small" was
// minimised before that and must not be restored on the way.
TEST_F(TunedMdiArea, AMaximisedActiveWindowHandsTheStateToTheNextAndMinimisedStayMinimised) {
  QMdiSubWindow* small = Open("small");
  small->showMinimized();
  QMdiSubWindow* big = Open("big");
  big->showMaximized();
  QApplication::processEvents();
  QMdiSubWindow* next = Open("next");
  EXPECT_EQ(Area->activeSubWindow(), next);
  EXPECT_TRUE(next->isMaximized()) << "as QMdiArea carries the maximised state to the new window";
  EXPECT_FALSE(big->isMaximized());
  EXPECT_TRUE(small->isMinimized());
  EXPECT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{next});
}

TEST_F(TunedMdiArea, AnOlderWindowActivatedComesOnTopAndAMinimisedOneGoesUnderWhenLeft) {
  for (int i = 0; i < 20; ++i) Open(QString("w%1").arg(i));
  Area->setActiveSubWindow(Subs[4]);
  QApplication::processEvents();
  EXPECT_EQ(TopMost(), Subs[4]);
  // Minimised while active it stays on top; once another window is active
  // it lies under every window that is not minimised.
  Subs[4]->showMinimized();
  QApplication::processEvents();
  Area->setActiveSubWindow(Subs[9]);
  QApplication::processEvents();
  EXPECT_EQ(TopMost(), Subs[9]);
  // Window 0 was opened before 4 and the other two after it, so the order of opening alone would
  // not give this result; 4 really has to be lowered.
  for (int i : {0, 5, 19}) EXPECT_TRUE(Under(Subs[4], Subs[size_t(i)])) << i;
  EXPECT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{Subs[9]});
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    // Hands the event on to the base class, whose filter returns false, so the watched widget
    // still paints as usual.
    return QObject::eventFilter(Watched, Event);
  }
};

// The three windows are placed so that none overlaps another. A paint of "aside" could then not be
// put down to something being uncovered, only to a needless update of its state.
TEST_F(TunedMdiArea, OpeningAWindowRepaintsOnlyTheOneItDeactivates) {
  QMdiSubWindow* aside = Open("aside");
  aside->setGeometry(0, 0, 160, 100);
  QMdiSubWindow* previous = Open("previous");
  previous->setGeometry(0, 200, 160, 100);
  QApplication::processEvents();
  // Made after the events have run, so the paints caused by opening and moving the first two
  // windows are not counted.
  PaintCounter asidePaints, previousPaints;
  aside->installEventFilter(&asidePaints);
  previous->installEventFilter(&previousPaints);

  // Done step by step instead of through Open because the geometry has to be set before the window
  // is shown; otherwise it might first appear over one of the others.
  auto* edit = new QLineEdit;
  QMdiSubWindow* next = Area->addSubWindow(edit, MdiSubWindowFlags);
  AdoptMdiSubWindow(Area, next);
  next->setGeometry(400, 300, 160, 100);
  next->show();
  QApplication::processEvents();
  ASSERT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{next});
  EXPECT_GT(previousPaints.Paints, 0) << "its title bar shows it inactive";
  EXPECT_EQ(asidePaints.Paints, 0) << "it was inactive before and after";
  // Held out of the walk only while it runs: the window still activates.
  aside->widget()->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(ShownActive(), std::vector<QMdiSubWindow*>{aside});
}

// A menu bar that counts the events it is shown of each object.
class WatchingMenuBar : public QMenuBar {
 public:
  using QMenuBar::QMenuBar;
  std::map<const QObject*, int> Seen;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // QEvent::User is the type the test sends itself, so ordinary events such as paints and focus
    // changes do not add to the numbers.
    if (Event->type() == QEvent::User) ++Seen[Watched];
    return QMenuBar::eventFilter(Watched, Event);
  }
};

// An event sent to an object first passes the filters installed on that object. A bar's count for
// it therefore tells whether the bar watches it: 1 for its own form, 0 for the viewport, the area
// and the frame.
TEST_F(TunedMdiArea, AMenuBarInASubWindowWatchesItsFormButNotTheFrame) {
  std::vector<WatchingMenuBar*> bars;
  std::vector<QWidget*> forms;
  for (int i = 0; i < 3; ++i) {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* bar = new WatchingMenuBar(form);
    bar->addMenu("&Channel");
    layout->setMenuBar(bar);
    layout->addWidget(new QLineEdit);
    QMdiSubWindow* sub = Area->addSubWindow(form, MdiSubWindowFlags);
    AdoptMdiSubWindow(Area, sub);
    sub->show();
    QApplication::processEvents();
    bars.push_back(bar);
    forms.push_back(form);
  }
  for (QObject* o :
       std::initializer_list<QObject*>{forms[0], forms[1], forms[2], Area->viewport(), Area, Main.get()}) {
    QEvent event(QEvent::User);
    QApplication::sendEvent(o, &event);
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bars[i]->Seen[forms[i]], 1) << "its own form";
    for (const QObject* frame : std::initializer_list<const QObject*>{Area->viewport(), Area, Main.get()})
      EXPECT_EQ(bars[i]->Seen[frame], 0);
  }
}

TEST_F(TunedMdiArea, TheSystemMenuHasNoStayOnTopItem) {
  QMdiSubWindow* sub = Open("w");
  ASSERT_NE(sub->systemMenu(), nullptr);
  QStringList items;
  for (QAction* a : sub->systemMenu()->actions()) {
    // In the system menu of QMdiSubWindow the stay-on-top item is the one with a check mark, so no
    // checkable item means it is gone, whatever the language.
    EXPECT_FALSE(a->isCheckable()) << a->text().toStdString();
    // "&Close\tCtrl+F4" becomes "Close": the mnemonic sign is removed and the text is cut at the
    // tab.
    if (!a->isSeparator()) items << a->text().remove('&').section('\t', 0, 0);  // the keys after a tab
  }
  EXPECT_TRUE(items.contains("Close")) << items.join(", ").toStdString();
  EXPECT_TRUE(items.contains("Minimize")) << items.join(", ").toStdString();
}

TEST_F(TunedMdiArea, TitleBarsMeasureTheirCaptionsWithoutShaping) {
  EXPECT_TRUE(QApplication::font("QMdiSubWindowTitleBar").styleStrategy() & QFont::PreferNoShaping);
  // The font is set for the whole application by class name, not for one area, so a second call
  // meets its own result and must not change it further.
  const QFont before = QApplication::font("QMdiSubWindowTitleBar");
  TuneMdiArea(Area);  // twice: the same
  EXPECT_EQ(QApplication::font("QMdiSubWindowTitleBar"), before);
}

// Two frames side by side: one with QMdiArea's own placement, one tuned;
// the same windows opened, moved, minimised, maximised, hidden and closed
// in both go to the same places.
TEST(TunedMdiAreaPlacement, NewWindowsGoWhereQMdiAreaItselfPutsThem) {
  QMainWindow plainMain, tunedMain;
  auto* plain = new QMdiArea;
  auto* tuned = new QMdiArea;
  TuneMdiArea(tuned);
  plainMain.setCentralWidget(plain);
  tunedMain.setCentralWidget(tuned);
  for (QMainWindow* m : {&plainMain, &tunedMain}) {
    m->resize(900, 620);
    m->show();
  }
  QApplication::processEvents();
  // Placement depends on the room in the area, so the comparison means nothing unless both areas
  // have the same size.
  ASSERT_EQ(plain->size(), tuned->size());
  std::vector<QMdiSubWindow*> plainSubs, tunedSubs;
  // Opens one window of the given size in each frame. The two lists grow together, so the same
  // index in both names a pair of twins.
  auto open = [&](QSize Size) {
    for (bool isTuned : {false, true}) {
      auto* edit = new QLineEdit;
      edit->resize(Size);
      QMdiSubWindow* sub =
          isTuned ? AddMdiSubWindow(tuned, edit) : plain->addSubWindow(edit, MdiSubWindowFlags);
      sub->show();
      (isTuned ? tunedSubs : plainSubs).push_back(sub);
    }
    QApplication::processEvents();
  };
  auto both = [&](size_t Index, const std::function<void(QMdiSubWindow*)>& Act) {
    Act(plainSubs.at(Index));
    Act(tunedSubs.at(Index));
    QApplication::processEvents();
  };
  // The steps are one story and run in this order: each works on the windows the earlier ones
  // left, and the indexes count the windows opened up to then. "moved by the user" takes the
  // first, "minimised" the third.
  struct Step {
    const char* What;
    std::function<void()> Run;
  } steps[] = {
      {"first",
       [&] {
         open({300, 200});
       }},
      {"second",
       [&] {
         open({300, 200});
       }},
      {"wide",
       [&] {
         open({500, 150});
       }},
      {"moved by the user", [&] { both(0, [](QMdiSubWindow* s) { s->move(250, 180); }); }},
      {"after the move",
       [&] {
         open({300, 200});
       }},
      {"resized", [&] { both(1, [](QMdiSubWindow* s) { s->resize(420, 330); }); }},
      {"minimised", [&] { both(2, [](QMdiSubWindow* s) { s->showMinimized(); }); }},
      {"after minimising",
       [&] {
         open({260, 180});
       }},
      {"maximised", [&] { both(3, [](QMdiSubWindow* s) { s->showMaximized(); }); }},
      {"beside a maximised one",
       [&] {
         open({260, 180});
       }},
      {"restored", [&] { both(3, [](QMdiSubWindow* s) { s->showNormal(); }); }},
      {"hidden", [&] { both(4, [](QMdiSubWindow* s) { s->hide(); }); }},
      {"closed", [&] { both(0, [](QMdiSubWindow* s) { delete s; }); }},
      {"after the close",
       [&] {
         open({300, 200});
       }},
      {"bigger than the frame",
       [&] {
         open({1200, 900});
       }},
      {"many more",
       [&] {
         // The sizes vary in twelve combinations, from 220 by 160 to 250 by 174; window 5, for
         // example, is 230 by 174.
         for (int i = 0; i < 40; ++i) open({220 + 10 * (i % 4), 160 + 7 * (i % 3)});
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    step.Run();
    // The step deleted the first window of each frame, so both pointers are dropped before the
    // loop below uses them. The indexes move down by one from here, and the later steps only open
    // windows.
    if (std::string(step.What) == "closed") {
      plainSubs.erase(plainSubs.begin());
      tunedSubs.erase(tunedSubs.begin());
    }
    ASSERT_EQ(plainSubs.size(), tunedSubs.size());
    for (size_t i = 0; i < plainSubs.size(); ++i) {
      // Pairs are compared only while the plain window has its normal size. A window restored
      // later is compared again from then on.
      if (plainSubs[i]->isMinimized() || plainSubs[i]->isMaximized()) continue;
      EXPECT_EQ(tunedSubs[i]->geometry(), plainSubs[i]->geometry()) << i;
    }
  }
  // Not all on one spot: the placement spreads them.
  EXPECT_NE(tunedSubs[1]->pos(), tunedSubs[2]->pos());
}

// The keys of "Close" (Ctrl+F4 among them) close the sub-window holding the
// focus, answered by the area; the sub-windows' system menus show the keys
// but hold none, so that a new sub-window adds no shortcut of its own.
TEST_F(TunedMdiArea, CloseKeysCloseTheFocusedWindowAndTheSystemMenusHoldNone) {
  // The list depends on the platform, so the test takes its keys from Qt and does not fix them
  // itself. It must not be empty, as first() is used below.
  const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
  ASSERT_FALSE(keys.isEmpty());
  for (int i = 0; i < 6; ++i) Open(QString("w%1").arg(i));
  for (QMdiSubWindow* sub : Subs)
    for (QAction* item : sub->systemMenu()->actions()) {
      EXPECT_TRUE(item->shortcuts().isEmpty()) << item->text().toStdString();
      if (item->text().startsWith("&Close")) {
        EXPECT_TRUE(item->text().endsWith("\t" + keys.first().toString(QKeySequence::NativeText)))
            << item->text().toStdString();
      }
    }
  // These pointers turn null when their window is deleted, so they can be asked after the close,
  // which the bare pointers in Subs cannot.
  QPointer<QMdiSubWindow> third = Subs[2], last = Subs[5];
  third->widget()->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  ASSERT_EQ(Area->activeSubWindow(), third.data());
  QTest::keySequence(QApplication::focusWidget(), keys.first());
  QApplication::processEvents();
  // Deletions put off with deleteLater are not carried out by processEvents when no event loop is
  // running, so they are sent out here before the windows are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(third.isNull() || !third->isVisible()) << "the focused window closes";
  EXPECT_EQ(Area->subWindowList().size(), 5);
  EXPECT_FALSE(last.isNull());
  // Each key of the list; the window that has the focus next goes next.
  for (const QKeySequence& key : keys) {
    SCOPED_TRACE(key.toString().toStdString());
    // Each key uses up one window, so one has to be left for every key; the ASSERT ends the test
    // if there is none.
    QPointer<QMdiSubWindow> focused = Area->activeSubWindow();
    ASSERT_TRUE(focused);
    focused->widget()->setFocus(Qt::MouseFocusReason);
    const qsizetype before = Area->subWindowList().size();
    QTest::keySequence(QApplication::focusWidget(), key);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Area->subWindowList().size(), before - 1);
  }
}

}  // namespace
}  // namespace vemba
