#pragma once
// The file server and bio pages, installed from the composition root: the
// FACCESS, WHEREIS, BIO and BIOVIEW words, the received bio page shown, the
// idle check on the main window's time-out tick, and the menu items
// "File &Server...", "&Bio Viewer..." (Tools) and "Personal &Bio..."
// (Options).

#include <functional>

class QMenu;
class QPrinter;
class QWidget;

namespace vemba {

struct TFileServerMounts {
  QMenu* Tools = nullptr;
  QMenu* Options = nullptr;
  QWidget* Main = nullptr;
  // The file server window into the frame and out of it.
  std::function<void(QWidget*Form)> Host, Remove, Show;
  // The main window's time-out tick, to chain the idle check into.
  std::function<void()>* OnTimeOut = nullptr;
  std::function<QPrinter&()> Printer;
};

void InstallFileServerSubsystem(const TFileServerMounts& Mounts);

}  // namespace vemba
