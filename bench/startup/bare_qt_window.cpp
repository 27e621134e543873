// The yardstick of bench_startup_window: a bare Qt main window of the same
// size, shown and closed. With "--menu" it has a menu bar with the three
// menus of the program's main window (context for the figures, not the
// target).

#include "shown_watch.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bench::WatchForShownMainWindow();
  QMainWindow window;
  window.resize(800, 600);
  if (argc > 1 && std::strcmp(argv[1], "--menu") == 0) {
    window.menuBar()->addMenu(QStringLiteral("&IRC"))->addAction(QStringLiteral("E&xit"));
    window.menuBar()->addMenu(QStringLiteral("&Options"))->addAction(QStringLiteral("&Preferences..."));
    window.menuBar()->addMenu(QStringLiteral("&Window"))->addAction(QStringLiteral("&Cascade"));
  }
  window.show();
  return QApplication::exec();
}
