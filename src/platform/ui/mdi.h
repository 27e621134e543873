#pragma once
// The MDI frame's use of QMdiArea, kept to work whose cost does not grow with
// the number of sub-windows where Qt leaves a choice:
// - every activation recomputes the title bar of every sub-window, eliding
//   its caption; the captions are measured without text shaping, which Latin
//   captions do not need;
// - every sub-window listens to every focus change of the program; one
//   listener hands each change to the sub-window holding the new focus, the
//   only one that acts on it.
// What is left is QMdiArea's own: the deactivation walk over all sub-windows
// and the raise that searches its list once per child on every activation.

class QMdiArea;
class QMdiSubWindow;

namespace vemba {

// Once per area, before its first sub-window.
void TuneMdiArea(QMdiArea* Area);
// Each sub-window once it is in Area (after addSubWindow).
void AdoptMdiSubWindow(QMdiArea* Area, QMdiSubWindow* Sub);

}  // namespace vemba
