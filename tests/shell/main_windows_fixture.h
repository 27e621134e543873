#pragma once
// Plain windows standing in for the server and conversation windows, hosted
// in a real main window, and the main window's settings file.

#include "platform/paths.h"
#include "platform/profile.h"
#include "shell/ui/main.h"

#include "support/test_support.h"
#include "support/utility_ini_file.h"

#include <QCloseEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vemba::test {

class TestWindow : public QWidget {
 public:
  bool Activity = false;
  bool Chat = false;
  bool Refuse = false;
  int CloseAsked = 0;

 protected:
  void closeEvent(QCloseEvent* Event) override {
    ++CloseAsked;
    if (Refuse)
      Event->ignore();
    else
      Event->accept();
  }
};

// Pixels of pure-ish red inside a tab of Form's tab bar as it is drawn now.
inline int RedPixelsInTab(TMainForm& Form, int Index) {
  QImage img = Form.WindowTabs->grab().toImage();
  QRect r = Form.WindowTabs->tabRect(Index);
  qreal dpr = img.devicePixelRatio();
  int red = 0;
  for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y)
    for (int x = int(r.left() * dpr); x < int(r.right() * dpr); ++x) {
      QColor c = img.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
  return red;
}

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { RemoveUtilityIni(); }
  void TearDown() override {
    Form.reset();
    RemoveUtilityIni();
  }

  void CreateForm() {
    Form = std::make_unique<TMainForm>();
    InstallMainWindow(*Form);
    Form->WindowHasActivity = [](QWidget* W) {
      auto* t = dynamic_cast<TestWindow*>(W);
      return t && t->Activity;
    };
    Form->IsDccChatWindow = [](QWidget* W) {
      auto* t = dynamic_cast<TestWindow*>(W);
      return t && t->Chat;
    };
    Form->show();
  }

  // A window in the frame, with its tab, as the windows open themselves.
  TestWindow* Open(const std::string& Caption, bool Tab = true) {
    auto* w = new TestWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QString::fromStdString(Caption));
    w->resize(240, 160);
    QMdiSubWindow* sub = Form->AddMdiChild(w);
    sub->show();
    if (Tab) Form->AddWindowTab(w, Caption);
    return w;
  }

  std::unique_ptr<TMainForm> Form;
};

}  // namespace vemba::test
