/*
 * Shows a fresh main window and checks its title, its empty MDI area and that it closes.
 */
#include "shell/ui/main.h"

#include <QMdiArea>

#include <gtest/gtest.h>

TEST(MainForm, IsAnEmptyMdiFrameTitledVemba32) {
  vemba::TMainForm form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("VEMBA32"));
  ASSERT_NE(form.MdiArea(), nullptr);
  EXPECT_TRUE(form.MdiArea()->subWindowList().isEmpty());
  EXPECT_TRUE(form.close());
}
