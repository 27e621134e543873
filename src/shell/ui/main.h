#pragma once
// The MDI main window. For now the frame alone: title, MDI area and an
// orderly close; the menus, tabs and start-up work join it later.

#include <QMainWindow>

class QMdiArea;

namespace vemba {

class TMainForm : public QMainWindow {
 public:
  explicit TMainForm(QWidget* Parent = nullptr);
  QMdiArea* MdiArea() const { return FMdiArea; }

 private:
  QMdiArea* FMdiArea;
};

// Runs the program: the application object, the start-up forms, the loop.
int RunApplication(int argc, char** argv);

}  // namespace vemba
