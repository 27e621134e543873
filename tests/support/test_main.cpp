// The main of every test program: an offscreen application object and a
// private settings folder, so no test touches the user's own settings.

#include "support/test_support.h"

#include "platform/paths.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QTemporaryDir home;
  setenv("VEMBA32_HOME", home.path().toLocal8Bit().constData(), 1);
  vemba::ResetProgramFolder();
  return RUN_ALL_TESTS();
}
