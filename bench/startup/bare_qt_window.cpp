// The yardstick of bench_startup_window: a bare Qt main window of the same
// size, shown and closed.

#include "shown_watch.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bench::WatchForShownMainWindow();
  QMainWindow window;
  window.resize(800, 600);
  window.show();
  return QApplication::exec();
}
