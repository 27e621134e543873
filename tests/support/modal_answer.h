#pragma once
// Answers a modal dialog that the code under test is about to open: the
// answer runs on the dialog as soon as its loop runs it, and a dialog that
// never comes ends the wait after about five seconds, so no test blocks.

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace vemba::test {

template <typename Dialog>
void AnswerModal(std::function<void(Dialog&)> Answer) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, Answer] {
    auto* d = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    if (!d && ++*tries < 250) return;
    timer->stop();
    timer->deleteLater();
    if (d) Answer(*d);
  });
  timer->start(20);
}

}  // namespace vemba::test
