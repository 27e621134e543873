#include "shell/ui/main.h"

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui/widget_prompts.h"

#include <QApplication>
#include <QMdiArea>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vemba {
namespace {

int signalPipe[2] = {-1, -1};

void onTerminateSignal(int) {
  char c = 1;
  // Only async-signal-safe work here; the loop does the rest.
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT close the main window as the user would, so that every
// window saves its state on the way out.
void InstallTerminateHandler(QMainWindow* Form) {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, Form);
  QObject::connect(notifier, &QSocketNotifier::activated, Form, [Form] {
    char buf[16];
    while (::read(signalPipe[0], buf, sizeof buf) > 0) {
    }
    Form->close();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

TMainForm::TMainForm(QWidget* Parent) : QMainWindow(Parent), FMdiArea(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("VEMBA32"));
  setObjectName(QStringLiteral("MainForm"));
  setCentralWidget(FMdiArea);
  resize(800, 600);
}

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VEMBA32"));
  InstallWidgetServices();
  ProgramFolder();  // creates the folder on first start

  TMainForm form;
  InstallTerminateHandler(&form);
  form.show();
  int rc = QApplication::exec();
  SetApplicationTerminated(true);
  return rc;
}

}  // namespace vemba
