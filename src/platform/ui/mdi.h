#pragma once
// The MDI frame's use of QMdiArea, kept to work whose cost does not grow with
// the number of sub-windows where Qt leaves a choice:
// - every activation recomputes the title bar of every sub-window, eliding
//   its caption; the captions are measured without text shaping, which Latin
//   captions do not need;
// - every sub-window listens to every focus change of the program; one
//   listener hands each change to the sub-window holding the new focus, the
//   only one that acts on it.
// - every raise of a sub-window (on adding, activating, restoring) searches
//   the area's list once per child, unless the window stays on top; every
//   sub-window is made "on top", so all are on one level and a raise is a
//   plain raise. The system menu loses its "Stay on Top" item (it would sink
//   the window below all others), and a minimised window goes under the
//   others when it stops being the active one, as QMdiArea puts it.
// - every activation walks all sub-windows and deactivates each, laying out
//   and repainting the title bar of every inactive one; while the walk runs,
//   the sub-windows it has nothing to do for (neither active nor maximised)
//   are held out of activation changes, so it passes them by. (This reaches
//   into QMdiSubWindow's private state, from Qt's private headers.)
// - a menu bar inside a sub-window filters the events of every widget up to
//   the main window; each one lets go of the area and the main window.
// - a new sub-window is placed where it overlaps the others least, which
//   looks at every sub-window; the area keeps the places its sub-windows
//   stand on, and a new one is placed by those (AddMdiSubWindow).
// - the program's table of shortcuts is searched whenever an item with keys
//   is shown, hidden, enabled or disabled, as each new sub-window does with
//   its system menu's "Close"; the sub-windows' system menus show the keys,
//   and one action of the area answers them for the sub-window that holds
//   the focus.

#include <Qt>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace vemba {

// The flags a sub-window of a tuned area is made with.
constexpr Qt::WindowFlags MdiSubWindowFlags = Qt::SubWindow | Qt::WindowStaysOnTopHint;

// Once per area, before its first sub-window.
void TuneMdiArea(QMdiArea* Area);
// Each sub-window once it is in Area (after addSubWindow, made with
// MdiSubWindowFlags).
void AdoptMdiSubWindow(QMdiArea* Area, QMdiSubWindow* Sub);
// As Area->addSubWindow(Widget, Flags) followed by AdoptMdiSubWindow: the
// window goes where QMdiArea would place it, found without looking at
// every window of the area.
QMdiSubWindow* AddMdiSubWindow(QMdiArea* Area, QWidget* Widget, Qt::WindowFlags Flags = MdiSubWindowFlags);

}  // namespace vemba
